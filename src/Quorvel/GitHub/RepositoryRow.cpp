/*
 * Paints the repository rows and handles their mouse input without a widget for each row. A
 * repository row is laid out by geometry(): sizeHint() takes its height from there, paint() draws
 * into its rectangles, and the mouse and tool tip handlers test positions against them, so what is
 * seen and what is pressed agree. The linked project is looked up in the projects map whenever it
 * is needed, and decides whether the control is a button that selects the project or a menu that
 * links one.
 */
#include "Quorvel/GitHub/RepositoryRow.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/RepositoryListModel.h"
#include "Quorvel/GitHub/RepositoryProjects.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <QToolTip>
#include <cmath>

namespace quorvel {

namespace {

// In pixels: the padding lies above and below a row's content, the inset at its left and right,
// and the gap on both sides of the link control.
constexpr int repositoryRowPadding = 6;
constexpr int repositoryRowInset = 4;
constexpr int repositoryRowGap = 8;
constexpr int repositoryRowOpenSide = 24;
// Caps the title's text alone; the icon and the style's button margins come on top.
constexpr int repositoryRowMaxProjectWidth = 180;
// The menu arrow's room at the link control's end.
constexpr int repositoryRowArrowRoom = 16;

QFont repositoryRowNameFont()
{
    // The system's fixed-pitch font brings its own size, so it takes the body font's to match the
    // text around it. This needs a body font sized in pixels, since pixelSize() is -1 for one
    // sized in points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(roleFont(FontRole::body).pixelSize());
    return font;
}

QFont repositoryRowCaptionFont()
{
    QFont font = roleFont(FontRole::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Line breaks in a description show as spaces.
QString repositoryRowOneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (isLineBreak(c.unicode()))
            c = QLatin1Char(' ');
    }
    return line;
}

int repositoryRowButtonHeight()
{
    return QFontMetrics(roleFont(FontRole::body)).height() + 10;
}

} // namespace

// The view is the parent, which deletes the delegate, and also the source of the width, palette
// and style used for measuring, so one delegate serves one view.
RepositoryRow::RepositoryRow(AppState &state, RepositoryProjects &projects, QListView *view)
    : QStyledItemDelegate(view)
    , m_state(state)
    , m_projects(projects)
    , m_view(view)
{
}

QString RepositoryRow::lastPushed(
    const QDateTime &updatedAt, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    return QStringLiteral("Last pushed ") + relativeDate(updatedAt, now, zone, locale);
}

QString RepositoryRow::projectTitle(const Project &project)
{
    return project.name.isEmpty() ? QStringLiteral("Untitled Project") : project.name;
}

// Projects without a repository of their own come first, then those that have one, each group in
// the given order. With A and C unlinked and B linked to o/r, the list A, B, C gives A, C,
// divider, heading, "B (now o/r)". Links of extra folders don't count here.
QList<RepositoryRow::MenuEntry> RepositoryRow::linkMenu(const QList<Project> &projects)
{
    QList<MenuEntry> entries;
    if (projects.isEmpty()) {
        entries.append({MenuEntry::Kind::note, QStringLiteral("Add a project folder first"), {}});
        return entries;
    }
    for (const Project &project : projects) {
        if (!project.gitHubRepository)
            entries.append({MenuEntry::Kind::project, projectTitle(project), project.id});
    }
    bool headed = false;
    for (const Project &project : projects) {
        if (!project.gitHubRepository)
            continue;
        // Added at the first linked project, so the heading never stands over an empty group.
        if (!headed) {
            entries.append({MenuEntry::Kind::divider, {}, {}});
            entries.append({MenuEntry::Kind::heading, QStringLiteral("Replace an existing link"), {}});
            headed = true;
        }
        entries.append({MenuEntry::Kind::project,
            project.name + QStringLiteral(" (now ") + project.gitHubRepository->fullName() + QStringLiteral(")"),
            project.id});
    }
    return entries;
}

void RepositoryRow::fillLinkMenu(
    QMenu *menu, const QList<Project> &projects, const std::function<void(const QUuid &)> &link)
{
    // The menu is filled each time it is about to show; without this the entries would pile up.
    menu->clear();
    for (const MenuEntry &entry : linkMenu(projects)) {
        switch (entry.kind) {
        case MenuEntry::Kind::note:
            menu->addAction(mnemonicSafe(entry.title))->setEnabled(false);
            break;
        case MenuEntry::Kind::divider:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::heading:
            menu->addSection(entry.title);
            break;
        case MenuEntry::Kind::project: {
            // The id and the callback are captured by value, because the entry belongs to a
            // temporary list that is gone when the action fires.
            const QUuid id = entry.projectID;
            menu->addAction(mnemonicSafe(entry.title), menu, [link, id] { link(id); });
            break;
        }
        }
    }
}

const GitHubRemoteRepository *RepositoryRow::remoteAt(const QModelIndex &index) const
{
    // An invalid index has no model and an index of another model type fails the cast; both give
    // null.
    const auto *model = qobject_cast<const RepositoryListModel *>(index.model());
    return model ? model->remote(index.row()) : nullptr;
}

// Nothing is excluded, so when several projects link the repository the first in library order
// wins.
const Project *RepositoryRow::linkedProject(const QModelIndex &index) const
{
    const GitHubRemoteRepository *remote = remoteAt(index);
    return remote ? m_projects.linkedProject(remote->repository) : nullptr;
}

QString RepositoryRow::linkControlTitle(const QModelIndex &index) const
{
    if (const Project *project = linkedProject(index))
        return projectTitle(*project);
    return QStringLiteral("Link to Project");
}

// Both measuring and painting start from this option, so they share the elided text, the icon and
// the metrics. The rectangle is left for paint() to set.
QStyleOptionButton RepositoryRow::linkControlOption(const QModelIndex &index) const
{
    QStyleOptionButton button;
    button.initFrom(m_view);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.fontMetrics = QFontMetrics(roleFont(FontRole::body));
    const QFontMetricsF metrics(roleFont(FontRole::body));
    const QString title = linkControlTitle(index);
    // The fractional width is rounded up and given one pixel more, so that rounding doesn't elide
    // a title that fits: 120.3 becomes 122, while 250 is cut to 180.
    const int room = std::min(int(std::ceil(metrics.horizontalAdvance(title))) + 1, repositoryRowMaxProjectWidth);
    // Ampersands are doubled because a button label reads a single one as a mnemonic mark. Doing
    // it after eliding keeps the extra characters out of the measured width.
    button.text
        = button.fontMetrics.elidedText(title, Qt::ElideRight, room).replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (linkedProject(index)) {
        button.icon = symbolIcon(QStringLiteral("link"), m_view->palette().color(QPalette::ButtonText));
        button.iconSize = QSize(14, 14);
    }
    return button;
}

int RepositoryRow::linkControlWidth(const QModelIndex &index) const
{
    const QStyleOptionButton button = linkControlOption(index);
    const QFontMetricsF metrics(roleFont(FontRole::body));
    // Measures the text as it will show, with the doubling undone: "R && D" counts as "R & D".
    QSize content(int(std::ceil(metrics.horizontalAdvance(
                      QString(button.text).replace(QStringLiteral("&&"), QStringLiteral("&")))))
            + 1,
        button.fontMetrics.height());
    if (!button.icon.isNull())
        content.rwidth() += button.iconSize.width() + 4;
    // The menu's arrow isn't part of the style option, so its room is added after the style has
    // sized the button.
    const int arrow = linkedProject(index) ? 0 : repositoryRowArrowRoom;
    return m_view->style()->sizeFromContents(QStyle::CT_PushButton, &button, content, m_view).width() + arrow;
}

int RepositoryRow::textWidth(int rowWidth, const QModelIndex &index) const
{
    // Takes off both insets, the open button, the control and two gaps: a 400-pixel row with a
    // 130-pixel control leaves 400 - 8 - 24 - 130 - 16 = 222. The result never drops below 40,
    // however narrow the row.
    return std::max(
        40, rowWidth - 2 * repositoryRowInset - repositoryRowOpenSide - linkControlWidth(index) - 2 * repositoryRowGap);
}

// Returns one line when the text fits and two otherwise. geometry() reserves height by the number
// of lines and paint() draws them, so both must pass the same width.
QStringList RepositoryRow::summaryLines(const QString &summary, int width) const
{
    const QString text = repositoryRowOneLine(summary);
    const QFont font = roleFont(FontRole::body);
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    // The layout only finds where the first line breaks; all the remaining text becomes a single
    // elided line.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const QString head = text.mid(first.textStart(), first.textLength());
    const QString rest = text.mid(first.textStart() + first.textLength());
    // Spaces around the break are dropped, so the second line starts flush with the first.
    return {trimmedBy(head, isSpaceOrTab), metrics.elidedText(trimmedBy(rest, isSpaceOrTab), Qt::ElideRight, width)};
}

// A null rectangle means that the part is absent. A caption leaves all of them null, and a
// repository leaves out the lock, summary or push time it doesn't have.
RepositoryRow::Geometry RepositoryRow::geometry(const QModelIndex &index, const QRect &rect) const
{
    Geometry parts;
    const GitHubRemoteRepository *remote = remoteAt(index);
    if (!remote)
        return parts;
    const QRect room
        = rect.adjusted(repositoryRowInset, repositoryRowPadding, -repositoryRowInset, -repositoryRowPadding);
    // QRect::right() is the last pixel inside, hence the + 1: with the room ending at pixel 395,
    // the button covers 372 to 395.
    parts.open
        = QRect(room.right() + 1 - repositoryRowOpenSide, room.top(), repositoryRowOpenSide, repositoryRowOpenSide);
    const int controlWidth = linkControlWidth(index);
    parts.linkControl = QRect(
        parts.open.left() - repositoryRowGap - controlWidth, room.top(), controlWidth, repositoryRowButtonHeight());
    const int width = textWidth(rect.width(), index);
    const QFontMetrics nameMetrics(repositoryRowNameFont());
    int top = room.top();
    // The name is only as wide as its text, so that a lock follows it directly. In a 222-pixel
    // column a private repository's name gets at most 206, which leaves 16 for the lock.
    const int nameWidth = std::min(
        int(std::ceil(QFontMetricsF(repositoryRowNameFont()).horizontalAdvance(remote->repository.fullName()))) + 1,
        width - (remote->isPrivate ? 16 : 0));
    parts.name = QRect(room.left(), top, std::max(0, nameWidth), nameMetrics.height());
    if (remote->isPrivate) {
        const int side = QFontMetrics(roleFont(FontRole::caption)).height() - 2;
        // Leaves four pixels after the name and centres the lock on the name's line.
        parts.lock = QRect(parts.name.right() + 5, top + (nameMetrics.height() - side) / 2, side, side);
    }
    top += nameMetrics.height() + 2;
    // The top moves down only past parts that exist, so without a summary the push time sits right
    // under the name.
    if (!remote->summary.isEmpty()) {
        const int lines = int(summaryLines(remote->summary, width).size());
        const int height = lines * QFontMetrics(roleFont(FontRole::body)).lineSpacing();
        parts.summary = QRect(room.left(), top, width, height);
        top += height + 2;
    }
    if (remote->updatedAt)
        parts.pushed = QRect(room.left(), top, width, QFontMetrics(roleFont(FontRole::caption)).height());
    return parts;
}

QSize RepositoryRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.data(RepositoryListModel::isCaptionRole).toBool())
        return {0, QFontMetrics(repositoryRowCaptionFont()).height() + 10};
    // The option isn't read: the viewport gives the width that decides how the summary breaks.
    // Parts are placed from the top down, so the 1000 has no effect on the result.
    const int width = m_view->viewport()->width();
    const Geometry parts = geometry(index, QRect(0, 0, width, 1000));
    // The buttons count too, since they can reach lower than a name that stands alone.
    int bottom = std::max(parts.open.bottom(), parts.linkControl.bottom());
    for (const QRect &part : {parts.name, parts.summary, parts.pushed}) {
        if (!part.isNull())
            bottom = std::max(bottom, part.bottom());
    }
    // The + 1 turns the last pixel into a height: a lowest part ending at pixel 55 gives 55 + 1 +
    // 6 = 62.
    return {0, bottom + 1 + repositoryRowPadding};
}

void RepositoryRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Every return below restores the painter, because the view goes on to paint other rows with
    // it.
    painter->save();
    const QPalette &palette = option.palette;
    if (index.data(RepositoryListModel::isCaptionRole).toBool()) {
        painter->setFont(repositoryRowCaptionFont());
        painter->setPen(secondaryTextColor(palette));
        painter->drawText(option.rect.adjusted(repositoryRowInset, 4, -repositoryRowInset, 0),
            Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
            QFontMetrics(painter->font()).elidedText(index.data().toString(), Qt::ElideRight, option.rect.width()));
        painter->restore();
        return;
    }
    const GitHubRemoteRepository *remote = remoteAt(index);
    if (!remote) {
        painter->restore();
        return;
    }
    // A selected row is filled only while it also has focus; the texts keep the same colours
    // either way.
    if (option.state & QStyle::State_Selected && option.state & QStyle::State_HasFocus)
        painter->fillRect(
            option.rect, blendedColor(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.18f));
    // The summary breaks by this rectangle's width, so the row height fits only if sizeHint()
    // measured with the same width.
    const Geometry parts = geometry(index, option.rect);

    const QFont nameFont = repositoryRowNameFont();
    painter->setFont(nameFont);
    painter->setPen(palette.color(QPalette::Text));
    // Eliding in the middle keeps both the start of the owner and the end of the repository's
    // name.
    painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(nameFont).elidedText(remote->repository.fullName(), Qt::ElideMiddle, parts.name.width()));
    if (!parts.lock.isNull())
        symbolIcon(QStringLiteral("lock.fill"), secondaryTextColor(palette)).paint(painter, parts.lock);
    if (!parts.summary.isNull()) {
        const QFont body = roleFont(FontRole::body);
        painter->setFont(body);
        painter->setPen(secondaryTextColor(palette));
        const int spacing = QFontMetrics(body).lineSpacing();
        int top = parts.summary.top();
        for (const QString &line : summaryLines(remote->summary, parts.summary.width())) {
            painter->drawText(QRect(parts.summary.left(), top, parts.summary.width(), spacing),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            top += spacing;
        }
    }
    // geometry() sets this part only when updatedAt has a value, which is what allows the
    // dereference below.
    if (!parts.pushed.isNull()) {
        const QFont caption = roleFont(FontRole::caption);
        painter->setFont(caption);
        painter->setPen(tertiaryColor(palette));
        const QString text
            = lastPushed(*remote->updatedAt, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
        painter->drawText(parts.pushed, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(caption).elidedText(text, Qt::ElideRight, parts.pushed.width()));
    }

    // The link control, drawn as the style draws a push button; a menu's arrow is ours.
    QStyle *style = m_view->style();
    QStyleOptionButton button = linkControlOption(index);
    button.rect = parts.linkControl;
    // The option's hover state covers the whole row, so the cursor's position decides whether the
    // control itself is hovered.
    if (option.state & QStyle::State_MouseOver
        && parts.linkControl.contains(m_view->viewport()->mapFromGlobal(QCursor::pos())))
        button.state |= QStyle::State_MouseOver;
    painter->setFont(roleFont(FontRole::body));
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, m_view);
    const bool isMenu = !linkedProject(index);
    // The bevel has been drawn at full width; the label gets 12 pixels less at the right, so that
    // its text stays clear of the arrow.
    if (isMenu)
        button.rect.setRight(button.rect.right() - repositoryRowArrowRoom + 4);
    style->drawControl(QStyle::CE_PushButtonLabel, &button, painter, m_view);
    if (isMenu) {
        QStyleOption arrow;
        arrow.initFrom(m_view);
        arrow.state = QStyle::State_Enabled;
        // With the control's last pixel at 100 the arrow spans 86 to 94, within the room added by
        // linkControlWidth().
        arrow.rect
            = QRect(parts.linkControl.right() - repositoryRowArrowRoom + 2, parts.linkControl.center().y() - 4, 9, 9);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_view);
    }

    // The 16-pixel icon is centred in the 24-pixel button, so a press just beside the icon still
    // counts.
    const QRect openIcon(parts.open.center().x() - 8, parts.open.center().y() - 8, 16, 16);
    symbolIcon(QStringLiteral("arrow.up.right.square"), palette.color(QPalette::Highlight)).paint(painter, openIcon);
    painter->restore();
}

QMenu *RepositoryRow::pressLinkControl(const QModelIndex &index)
{
    const GitHubRemoteRepository *remote = remoteAt(index);
    if (!remote)
        return nullptr;
    // This path returns null as well, so a null result doesn't mean that the press had no effect.
    if (const Project *project = linkedProject(index)) {
        m_state.setSelection(SidebarItem::project(project->id));
        // Without a delegate or its callback the selection still changes; only the window stays
        // where it is.
        if (AppDelegate *delegate = AppDelegate::shared(); delegate && delegate->showMainWindow)
            delegate->showMainWindow();
        return nullptr;
    }
    // Copied, because the remote pointer leads into the model's list, which a reset can replace
    // while the menu is open.
    const GitHubRepository repository = remote->repository;
    auto *menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("linkToProjectMenu"));
    menu->setTitle(QStringLiteral("Link to Project"));
    // popup() returns at once and the menu deletes itself when closed, so the returned pointer
    // holds only until then.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's slots keep this reference, so the library has to outlive the menu.
    ProjectLibrary &library = m_projects.library();
    // The projects are listed as they are when the menu opens.
    connect(menu, &QMenu::aboutToShow, menu, [menu, &library, repository] {
        fillLinkMenu(menu, library.projects(),
            [&library, repository](const QUuid &id) { library.linkGitHubRepository(repository, id); });
    });
    // No style option is at hand here, so the row's place is asked from the view, in viewport
    // coordinates.
    const QRect control = geometry(index, m_view->visualRect(index)).linkControl;
    menu->popup(m_view->viewport()->mapToGlobal(control.bottomLeft() + QPoint(0, 1)));
    return menu;
}

void RepositoryRow::pressOpen(const QModelIndex &index)
{
    if (const GitHubRemoteRepository *remote = remoteAt(index))
        m_state.openOnGitHub(remote->repository);
}

bool RepositoryRow::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Hover on the control depends on the cursor's position, so a move within the row has to
    // repaint it. Moves with no button held arrive only if the viewport tracks the mouse.
    if (event->type() == QEvent::MouseMove) {
        m_view->viewport()->update(option.rect);
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Geometry parts = geometry(index, option.rect);
    const QPoint at = mouse->position().toPoint();
    const bool onControl = parts.linkControl.contains(at) || parts.open.contains(at);
    // A press starts nothing, it is only claimed over the two controls. The action waits for the
    // release, whose position picks it, so letting go outside the controls does nothing.
    if (event->type() == QEvent::MouseButtonPress)
        return onControl;
    if (parts.linkControl.contains(at)) {
        pressLinkControl(index);
        return true;
    }
    if (parts.open.contains(at)) {
        pressOpen(index);
        return true;
    }
    return false;
}

bool RepositoryRow::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const GitHubRemoteRepository *remote = remoteAt(index);
    if (!remote || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A null rectangle contains no point, so an absent lock or summary never gives a tip. The link
    // control has one only when a project is linked.
    const Geometry parts = geometry(index, option.rect);
    QString tip;
    if (parts.lock.contains(event->pos()))
        tip = QStringLiteral("Private repository");
    else if (parts.open.contains(event->pos()))
        tip = QStringLiteral("Open on GitHub");
    else if (parts.linkControl.contains(event->pos()) && linkedProject(index))
        tip = QStringLiteral("Show the linked project");
    else if (parts.summary.contains(event->pos()))
        tip = plainToolTip(remote->summary);
    // Hides a tip still showing from another part when the pointer rests where there is none.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The row's rectangle, in the viewport's coordinates, bounds the tip: it disappears once the
    // pointer leaves the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

} // namespace quorvel
