/*
 * Shows the state's projects and pages as one searchable list and turns clicks, keys and menus
 * into calls on the state. Signals from the state, the library and the insights all ask `m_reload`
 * for an update, which reloads the model and then marks the state's selection in the list. The
 * other way, a picked row goes to the state through the list's selection model, and
 * `m_showingSelection` keeps the two directions from feeding each other. The delegate paints the
 * rows and answers the mouse over the header's filter icon, working from the model's roles and the
 * row itself.
 */
#include "Quorvel/Main/Sidebar.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/AfterPaint.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/SidebarScanPass.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QActionGroup>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace quorvel {

namespace {

using Kind = SidebarRow::Kind;

constexpr int horizontalMargin = 10;
constexpr int iconSize = 16;

// An invalid index yields 0, which is also some kind's value, so callers that may hold one test
// `isValid()` first.
Kind kindOf(const QModelIndex &index)
{
    return Kind(index.data(SidebarModel::KindRole).toInt());
}

QString addProjectToolTip()
{
    return QStringLiteral("Add a project folder (%1)").arg(KeyTable::text(KeyTable::Command::addProjectFolder));
}

// Paints the sidebar's rows: page rows with their symbol (and Ideas' count), section
// headers (Projects with the status filter), the empty line, the add row and project rows.
class SidebarDelegate : public QStyledItemDelegate {
public:
    explicit SidebarDelegate(Sidebar &sidebar) : QStyledItemDelegate(&sidebar), m_sidebar(sidebar) {}

    static QRect content(const QRect &rect) { return rect.adjusted(horizontalMargin, 0, -horizontalMargin, 0); }
    // The icon's square at the trailing edge of the content. In a row 200 wide starting at 0 the
    // content ends at pixel 189, so the square covers 174 to 189. Painting, tool tip and click
    // each move it down by 3 themselves; a change to that offset has to reach all three.
    static QRect filterRect(const QRect &rect)
    {
        const QRect area = content(rect);
        return QRect(area.right() + 1 - iconSize, area.top() + (area.height() - iconSize) / 2, iconSize, iconSize);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics body(roleFont(FontRole::body, option.font));
        switch (kindOf(index)) {
        case Kind::header: return QSize(200, QFontMetrics(headerFont(option.font)).height() + 14);
        // The 8 extra pixels are the 4 above and 4 below that `paint` and `helpEvent` take off
        // again. If they differ, the row's content is squeezed or its warning area no longer lies
        // where it is drawn.
        case Kind::project: {
            const int row = index.row();
            return QSize(200, ProjectRow::height(m_sidebar.model().rowAt(row).project, option.font) + 8);
        }
        // The icon sets a floor for small fonts: a body font 14 high gives 26 because of the 16
        // pixel icon, one 19 high gives 29.
        default: return QSize(200, std::max(body.height(), iconSize) + 10);
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Kind kind = kindOf(index);
        if (kind == Kind::page || kind == Kind::project) {
            // The style draws only the row's background, with its selection and hover look. Text
            // and icon are emptied first, or the style would draw them under the ones painted
            // below.
            QStyleOptionViewItem background = option;
            initStyleOption(&background, index);
            background.text.clear();
            background.icon = QIcon();
            option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
        }
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect area = content(option.rect);
        switch (kind) {
        case Kind::project:
            ProjectRow::paint(*painter, area.adjusted(0, 4, 0, -4), m_sidebar.model().rowAt(index.row()).project,
                              palette, option.font, selected);
            break;
        case Kind::header: {
            painter->setFont(headerFont(option.font));
            painter->setPen(secondaryTextColor(palette));
            // Moving only the top edge by 6 lowers the centre of the text by 3, which is why the
            // filter icon is shifted by 3 as well.
            painter->drawText(area.adjusted(0, 6, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(Qt::DisplayRole).toString());
            const QString filter = index.data(SidebarModel::FilterSymbolRole).toString();
            if (!filter.isEmpty())
                symbolIcon(filter, secondaryTextColor(palette)).paint(painter, filterRect(option.rect).translated(0, 3));
            break;
        }
        case Kind::emptyLine:
            painter->setFont(roleFont(FontRole::body, option.font));
            painter->setPen(secondaryTextColor(palette));
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
            break;
        case Kind::page:
        case Kind::addProject: {
            const QColor ink = kind == Kind::addProject ? secondaryTextColor(palette) : text;
            const QString symbol = index.data(SidebarModel::SymbolRole).toString();
            symbolIcon(symbol, kind == Kind::addProject ? ink : (selected ? text : palette.color(QPalette::Link)))
                .paint(painter, QRect(area.left(), area.top() + (area.height() - iconSize) / 2, iconSize, iconSize));
            QRect label = area.adjusted(iconSize + 8, 0, 0, 0);
            const int badge = index.data(SidebarModel::BadgeRole).toInt();
            // `paintBadge` gives the capsule's left edge, and the label ends 6 pixels before it,
            // so a long title cannot run under the count. A count of 0 draws no capsule and leaves
            // the label its full width.
            if (badge > 0)
                label.setRight(paintBadge(*painter, area, badge, palette, option.font, selected) - 6);
            painter->setFont(roleFont(FontRole::body, option.font));
            painter->setPen(ink);
            painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
            break;
        }
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        QString tip;
        switch (kindOf(index)) {
        case Kind::project: {
            // The same inset as in `paint`, so the warning's tip appears exactly over the drawn
            // warning. Elsewhere on the row the tip is the project's name.
            const ProjectRowModel &model = m_sidebar.model().rowAt(index.row()).project;
            tip = ProjectRow::warningRect(content(option.rect).adjusted(0, 4, 0, -4), model, option.font)
                          .contains(event->pos())
                      ? model.folderWarning
                      : isolatedText(model.name);
            break;
        }
        case Kind::header:
            if (filterRect(option.rect).translated(0, 3).contains(event->pos()))
                tip = index.data(Qt::ToolTipRole).toString();
            break;
        case Kind::addProject: tip = addProjectToolTip(); break;
        default: break;
        }
        // Handled even without a tip: this takes down one still showing from the row or icon the
        // pointer has just left.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), plainToolTip(tip), view, option.rect);
        return true;
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Headers have no item flags and so are never selected or activated; their filter icon is
        // served from the mouse release instead. The header without a filter symbol falls through
        // to the base class.
        if (event->type() == QEvent::MouseButtonRelease && kindOf(index) == Kind::header
            && !index.data(SidebarModel::FilterSymbolRole).toString().isEmpty()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Four pixels more on each side make a 24 pixel target around the 16 pixel icon.
            const QRect filter = filterRect(option.rect).translated(0, 3).adjusted(-4, -4, 4, 4);
            if (filter.contains(mouse->position().toPoint())) {
                QMenu *menu = m_sidebar.makeStatusFilterMenu();
                // `popup` returns at once and the menu deletes itself when closed, so nothing here
                // may hold on to it.
                menu->popup(m_sidebar.list().viewport()->mapToGlobal(filter.bottomLeft()));
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    static QFont headerFont(const QFont &base)
    {
        QFont font = roleFont(FontRole::caption, base);
        font.setWeight(QFont::DemiBold);
        return font;
    }

    // Paints the count capsule at the trailing edge; gives its left edge.
    static int paintBadge(QPainter &painter, const QRect &area, int count, const QPalette &palette, const QFont &base,
                          bool selected)
    {
        const QFont font = roleFont(FontRole::caption, base);
        const QFontMetrics metrics(font);
        const QString text = QString::number(count);
        // The second term keeps short counts from making a capsule taller than wide. With a font
        // 14 high the capsule is 16 high: a digit 7 wide gives max(19, 18) = 19, and "128" at 21
        // wide gives 33.
        const int width = std::max(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
        const QRectF capsule(area.right() + 1 - width, area.top() + (area.height() - metrics.height() - 2) / 2.0, width,
                             metrics.height() + 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = selected ? palette.color(QPalette::HighlightedText) : secondaryTextColor(palette);
        // The fill is a faint tint, so the number stays readable on it in the full text colour.
        fill.setAlphaF(0.2f);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(path, fill);
        painter.setFont(font);
        painter.setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        painter.drawText(capsule, Qt::AlignCenter, text);
        painter.restore();
        return int(capsule.left());
    }

    Sidebar &m_sidebar;
};

} // namespace

SidebarModel::SidebarModel(AppState &state, QObject *parent)
    : QAbstractListModel(parent), m_state(state)
{
    reload();
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    // Pages and projects can be selected. The add row is enabled, so clicks and Enter reach
    // `activate`, but not selectable, so it cannot become the state's selection. Headers and the
    // empty line take no part in either.
    switch (m_rows.at(index.row()).kind) {
    case Kind::page:
    case Kind::project: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case Kind::addProject: return Qt::ItemIsEnabled;
    case Kind::header:
    case Kind::emptyLine: return Qt::NoItemFlags;
    }
    return Qt::NoItemFlags;
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SidebarRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case Qt::AccessibleDescriptionRole:
        if (row.kind == Kind::project)
            return row.project.accessibilitySummary();
        if (row.badge > 0)
            return QString::number(row.badge);
        return {};
    case Qt::ToolTipRole:
        // The header is recognised by its text, here and for `FilterSymbolRole`. Changing the
        // title in `sidebarRows` alone would take away the filter's icon, tip and menu. The
        // "Planning" header gets none of them.
        if (row.kind == Kind::header && row.text == QLatin1String("Projects"))
            return statusFilterToolTip(m_state.sidebarStatusFilter());
        return {};
    case KindRole: return int(row.kind);
    case SymbolRole: return row.symbol;
    case BadgeRole: return row.badge;
    case FilterSymbolRole:
        if (row.kind == Kind::header && row.text == QLatin1String("Projects"))
            return statusFilterSymbol(m_state.sidebarStatusFilter());
        return {};
    default: return {};
    }
}

void SidebarModel::reload()
{
    const ProjectLibrary &library = m_state.library();
    const InsightsStore &insights = m_state.insights();
    SidebarInput input;
    input.projects = library.projects();
    input.visibleProjects = m_state.visibleProjects();
    input.inboxIdeas = library.inbox().size();
    // The callbacks hold references to the library and the insights, which is fine because `input`
    // lives only until this function returns.
    input.availability = [&library](const QUuid &id) { return library.availability(id); };
    input.insights = [&insights](const Project &project) { return insights.insights(project); };
    QList<SidebarRow> rows = sidebarRows(input);
    // A reset makes the view drop its selection and current row, so equal rows leave the model
    // alone. Picking another project, for instance, requests a reload through `selectionChanged`,
    // but usually only the highlight has to move.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SidebarModel::row(const SidebarItem &item) const
{
    // Headers, the empty line and the add row hold no item, and an empty optional equals no item,
    // so they are never found.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).item == item)
            return i;
    }
    return -1;
}

Sidebar::Sidebar(AppState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_search(new QLineEdit(this)),
      m_list(new QListView(this)),
      m_model(new SidebarModel(state, this)),
      m_reload(new CoalescedUpdate(this, [this] {
          m_model->reload();
          showSelection();
      })),
      m_scanPass(new SidebarScanPass(state, this))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    m_search->setPlaceholderText(QStringLiteral("Find a project"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Find a project"));
    // Filled in before `textChanged` is connected, so restoring the stored search is not written
    // back as a new one.
    m_search->setText(state.sidebarSearch());
    // Setting a model gives the view a new selection model. The connection to `selectionModel()`
    // below must therefore come after this line, or it would listen to one no longer in use.
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(*this));
    m_list->setUniformItemSizes(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Projects"));
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    // The list, not the search field, takes the focus first: a blinking caret would wake
    // the application twice a second while nothing changes.
    setFocusProxy(m_list);
    m_list->setFocus();

    connect(m_search, &QLineEdit::textChanged, &m_state, &AppState::setSidebarSearch);
    // Only what the user picks becomes the selection: the current row that focus or a
    // model reset moves is not a choice.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList picked = m_list->selectionModel()->selectedIndexes();
        // Two changes are no choice: those `showSelection` makes itself, and a list left with
        // nothing selected. Writing the latter back would lose the state's selection.
        if (m_showingSelection || picked.isEmpty())
            return;
        if (const std::optional<SidebarItem> item = m_model->rowAt(picked.first().row()).item)
            m_state.setSelection(*item);
    });
    connect(m_list, &QListView::clicked, this, &Sidebar::activate);
    connect(m_list, &QListView::activated, this, &Sidebar::activate);
    connect(m_list, &QListView::customContextMenuRequested, this, &Sidebar::showContextMenu);
    // The braced list compiles only while its signals share one type, so a signal with other
    // arguments or from another class needs its own `connect`.
    for (auto signal : {&AppState::sidebarSearchChanged, &AppState::sidebarStatusFilterChanged,
                        &AppState::selectionChanged})
        connect(&m_state, signal, m_reload, &CoalescedUpdate::request);
    connect(&m_state, &AppState::sidebarSearchChanged, this, [this] {
        // While the user types, the field already holds the text the state reports. Setting it
        // again would throw the caret to the end in the middle of an edit.
        if (m_search->text() != m_state.sidebarSearch())
            m_search->setText(m_state.sidebarSearch());
    });
    for (auto signal : {&ProjectLibrary::projectsChanged, &ProjectLibrary::folderAvailabilityChanged,
                        &ProjectLibrary::inboxChanged})
        connect(&m_state.library(), signal, m_reload, &CoalescedUpdate::request);
    connect(&m_state.insights(), &InsightsStore::byPathChanged, m_reload, &CoalescedUpdate::request);
    // The model loaded its rows in its constructor, before any signal was connected, so the first
    // highlight is set by hand.
    showSelection();
    // Scans never delay the first paint.
    afterFirstPaint(this, [this] { m_scanPass->start(); });
}

void Sidebar::flush()
{
    m_reload->flush();
}

void Sidebar::activate(const QModelIndex &index)
{
    // Pages and projects are handled by the selection alone; the add row is the only one that acts
    // when activated.
    if (index.isValid() && kindOf(index) == Kind::addProject)
        m_state.pickFolder(FolderPurpose::addProject());
}

void Sidebar::showSelection()
{
    // No selection and a selection that is not listed both become an invalid index, which clears
    // the highlight. The state keeps its value, so once a search that hid the project is emptied,
    // the next update marks it again.
    const int row = m_state.selection() ? m_model->row(*m_state.selection()) : -1;
    const QModelIndex index = row >= 0 ? m_model->index(row) : QModelIndex();
    // Nothing to do when the right row is both current and selected. For an invalid index,
    // `isSelected` is false and so is `isValid()`, so an already empty list passes as well.
    if (m_list->currentIndex() == index && m_list->selectionModel()->isSelected(index) == index.isValid())
        return;
    // The selection model emits during the calls below, so the flag has to surround them;
    // otherwise the highlight would come back as the user's pick.
    m_showingSelection = true;
    if (index.isValid())
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_list->selectionModel()->clear();
    m_showingSelection = false;
}

QMenu *Sidebar::makeStatusFilterMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Filter projects by status"));
    auto *group = new QActionGroup(menu);
    // No status stands for all projects. The check marks are read from the state while the menu is
    // built, and a menu lives for one opening only, so they cannot go stale between openings.
    const auto add = [this, menu, group](const QString &text, const std::optional<ProjectStatus> &status) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(m_state.sidebarStatusFilter() == status);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, status] { m_state.setSidebarStatusFilter(status); });
    };
    add(QStringLiteral("All Projects"), std::nullopt);
    menu->addSeparator();
    for (ProjectStatus status : allProjectStatuses())
        add(label(status), status);
    return menu;
}

QMenu *Sidebar::makeContextMenu(const Project &project)
{
    using Entry = SidebarMenuEntry::Kind;
    const CodingAgent agent = m_state.codingAgent();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<SidebarMenuEntry> entries = sidebarMenuEntries(project, agent, InstalledAppsCache::of(m_state).chosenTerminal().name,
                                                               InstalledAppsCache::of(m_state).current().t3CodeInstalled);
    for (const SidebarMenuEntry &entry : entries) {
        if (entry.kind == Entry::divider) {
            menu->addSeparator();
            continue;
        }
        // Project and agent are captured by value, because the entry is triggered long after this
        // function has returned. The action thus starts the agent its title named, even if the
        // setting has changed meanwhile.
        menu->addAction(mnemonicSafe(entry.title), this, [this, kind = entry.kind, project, agent] {
            AppState &state = m_state;
            switch (kind) {
            case Entry::start:
                state.setSelection(SidebarItem::project(project.id));
                state.startAgent(agent, project);
                break;
            case Entry::openInFileManager: state.openInFileManager(project); break;
            case Entry::openInTerminal: state.openTerminal(project); break;
            case Entry::openInT3Code: state.openInT3Code(project); break;
            case Entry::openOnGitHub:
                // `constFirst` needs a non-empty list. `sidebarMenuEntries` offers this entry only
                // for a project with linked repositories, and the captured copy is that same
                // project.
                state.openOnGitHub(project.linkedRepositories().constFirst().repository);
                break;
            case Entry::addFolder: state.pickFolder(FolderPurpose::addFolder(project.id)); break;
            // Only marks the project as pending; the handler removes nothing itself.
            case Entry::remove: state.setPendingRemoval(project); break;
            case Entry::divider: break;
            }
        });
    }
    return menu;
}

void Sidebar::showContextMenu(const QPoint &position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid() || kindOf(index) != Kind::project)
        return;
    // The row may be older than the library, since updates are gathered, so the project is fetched
    // afresh by its id and no menu opens if it is gone. Dereferencing `item` relies on
    // `sidebarRows` giving each project row one.
    const std::optional<Project> project = m_state.library().project(m_model->rowAt(index.row()).item->projectID);
    if (!project)
        return;
    makeContextMenu(*project)->popup(m_list->viewport()->mapToGlobal(position));
}

} // namespace quorvel
