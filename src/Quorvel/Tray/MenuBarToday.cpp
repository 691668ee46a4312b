/*
 * Fills a fixed-width popup with the date, the Claude limits, the first few projects that need the
 * user and a footer, or a message when there are none. Signals from the state, library and
 * insights go through m_update to rebuild(), which ranks Today again and makes the rows anew. Each
 * showing starts a load of the Today pulses and gets a number in m_showing, so a load that ends
 * after the popup was hidden changes nothing. A click sets the selection first and opens the main
 * window after.
 */
#include "Quorvel/Tray/MenuBarToday.h"

#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Advice/MenuBarClaudeUsage.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSpacerItem>
#include <QTimeZone>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The space left and right of a row's contents. paintEvent() and shownText() build the same
// rectangle from it, and must go on doing so for the text to fit where it is drawn.
constexpr int rowInset = 8;

// The width the name has in a row's `area`: what the status capsule at the trailing end
// leaves.
int nameWidth(const QRect &area, ProjectStatus status, const QFont &font)
{
    // With an area from 8 to 311 and a capsule 60 wide this gives 235: the name ends at 243 and
    // the capsule starts at 251, which leaves the gap of 8.
    return area.right() - StatusBadge::size(status, font).width() - 8 - area.left();
}

} // namespace

QFrame *menuBarDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain frame line is drawn in the WindowText colour, which is why that colour is the one
    // replaced below. It is worked out once, when the divider is made.
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette).lighter(150));
    line->setPalette(palette);
    return line;
}

MenuBarProjectRow::MenuBarProjectRow(const TodayEntry &entry, QWidget *parent)
    : QAbstractButton(parent), m_entry(entry)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Converted from plain text, because a tooltip that looks like markup would be shown as rich
    // text; a project name with angle brackets stays readable.
    setToolTip(Qt::convertFromPlainText(QStringLiteral("Open ") + isolatedText(entry.project.name)));
    setAccessibleName(projectDisplayName(entry.project));
    // A screen reader hears the same first reason that is painted under the name, or the status
    // when there is no reason.
    setAccessibleDescription(entry.attention.reasons.isEmpty() ? label(entry.project.status)
                                                               : entry.attention.reasons.first());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuBarProjectRow::sizeHint() const
{
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    // The 10 is the 5 above and 5 below that paintEvent() takes off the row, and the 2 further
    // down is its gap between the lines. A name 17 high and a caption 13 high give 17 + 10 + 13 +
    // 2 = 42.
    int height = QFontMetrics(nameFont).height() + 10;
    if (!m_entry.attention.reasons.isEmpty())
        height += QFontMetrics(roleFont(FontRole::caption, font())).height() + 2;
    // The popup's strut sets the width; a row fills it.
    return QSize(0, height);
}

void MenuBarProjectRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // The highlight is drawn by paintEvent(), so a change of m_hovered shows only after a repaint
    // is asked for.
    update();
    QAbstractButton::enterEvent(event);
}

void MenuBarProjectRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MenuBarProjectRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus gets the same highlight as the pointer, so a row reached with Tab can be
    // seen.
    if (m_hovered || hasFocus()) {
        QColor hover = palette().color(QPalette::WindowText);
        hover.setAlphaF(0.08f);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(background, hover);
    }
    const QRect area = rect().adjusted(rowInset, 5, -rowInset, -5);

    // The status capsule at the trailing end.
    const QSize badgeSize = StatusBadge::size(m_entry.project.status, font());
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const QRect badge(area.right() - badgeSize.width(), area.top() + (nameMetrics.height() - badgeSize.height()) / 2,
                      badgeSize.width(), badgeSize.height());
    StatusBadge::paint(painter, QRectF(badge), m_entry.project.status, palette(), font());

    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const ShownText shown = shownText();
    painter.drawText(QRect(area.left(), area.top(), nameWidth(area, m_entry.project.status, font()),
                           nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown.name);
    if (!shown.reason.isEmpty()) {
        const QFont caption = roleFont(FontRole::caption, font());
        painter.setFont(caption);
        painter.setPen(secondaryTextColor(palette()));
        // The reason has the full width, since it lies on its own line under the name and capsule.
        painter.drawText(QRect(area.left(), area.top() + nameMetrics.height() + 2, area.width(),
                               QFontMetrics(caption).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, shown.reason);
    }
}

// Works out the texts as they fit the row's present width, and paintEvent() draws exactly these.
// Fonts and insets must match the painting, or a text could be cut short or run under the capsule.
MenuBarProjectRow::ShownText MenuBarProjectRow::shownText() const
{
    const QRect area = rect().adjusted(rowInset, 5, -rowInset, -5);
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    ShownText shown {elidedIsolatedText(projectDisplayName(m_entry.project), QFontMetrics(nameFont),
                                        nameWidth(area, m_entry.project.status, font())),
                     {}};
    if (!m_entry.attention.reasons.isEmpty())
        shown.reason = elidedIsolatedText(m_entry.attention.reasons.first(),
                                          QFontMetrics(roleFont(FontRole::caption, font())), area.width());
    return shown;
}

MenuBarToday::MenuBarToday(AppState &state, Actions actions, QWidget *parent)
    : QFrame(parent),
      m_state(state),
      m_actions(std::move(actions)),
      m_date(new QLabel(this)),
      m_spinner(new QProgressBar(this)),
      m_area(new QVBoxLayout),
      m_message(new QLabel(this)),
      m_messageLine(new QWidget(this)),
      m_overflow(new QLabel(this)),
      m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("menuBarToday"));
    setAccessibleName(QStringLiteral("Quorvel Today"));
    setFixedWidth(fixedWidth);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The popup follows its layout's size hint, so it grows and shrinks with the number of rows
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The layout sizes the popup to its contents: a strut keeps its width whatever they are.
    layout->addSpacerItem(new QSpacerItem(fixedWidth - 2 * frameWidth(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 8);
    applyFont(m_date, FontRole::headline);
    m_date->setTextFormat(Qt::PlainText);
    // An empty range turns the progress bar into a busy indicator, as the load reports no
    // progress.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(16, 6);
    m_spinner->setAccessibleName(QStringLiteral("Loading"));
    m_spinner->hide();
    header->addWidget(m_date);
    header->addStretch();
    header->addWidget(m_spinner);
    layout->addLayout(header);
    layout->addWidget(menuBarDivider(this));
    layout->addWidget(new MenuBarClaudeUsage(state, this));

    // The rows, or a message line, each with 6 points above and below.
    auto *areaBox = new QVBoxLayout;
    areaBox->setContentsMargins(6, 0, 6, 0);
    areaBox->setSpacing(0);
    // 12 between two rows is the 6 below one and the 6 above the next; the margins add the outer 6
    // at the top and bottom.
    m_area->setSpacing(12);
    m_area->setContentsMargins(0, 6, 0, 6);
    areaBox->addLayout(m_area);
    m_overflow->setTextFormat(Qt::PlainText);
    m_overflow->setContentsMargins(8, 4, 8, 6);
    applyFont(m_overflow, FontRole::caption);
    makeSecondary(m_overflow);
    areaBox->addWidget(m_overflow);
    auto *messageLayout = new QHBoxLayout(m_messageLine);
    messageLayout->setContentsMargins(8, 14, 8, 14);
    messageLayout->setSpacing(6);
    auto *check = new QLabel(m_messageLine);
    check->setPixmap(symbolIcon(QStringLiteral("checkmark.circle"), secondaryTextColor(palette())).pixmap(14, 14));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    makeSecondary(m_message);
    messageLayout->addWidget(check, 0, Qt::AlignTop);
    messageLayout->addWidget(m_message, 1);
    areaBox->addWidget(m_messageLine);
    layout->addLayout(areaBox);
    layout->addWidget(menuBarDivider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 8, 10, 8);
    auto *openToday = new QPushButton(QStringLiteral("Open Today"), this);
    openToday->setFlat(true);
    applyFont(openToday, FontRole::callout);
    auto *gear = new QToolButton(this);
    gear->setAutoRaise(true);
    gear->setIcon(symbolIcon(QStringLiteral("gearshape"), palette().color(QPalette::WindowText)));
    gear->setToolTip(QStringLiteral("Settings"));
    gear->setAccessibleName(QStringLiteral("Settings"));
    footer->addWidget(openToday);
    footer->addStretch();
    footer->addWidget(gear);
    layout->addLayout(footer);

    connect(openToday, &QPushButton::clicked, this, [this] {
        // Set before the window opens, so that it comes up on Today. Either action may be left
        // empty and is then skipped.
        m_state.setSelection(SidebarItem::today());
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    connect(gear, &QToolButton::clicked, this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    // Four sources share one coalesced update, so a refresh that touches several of them makes the
    // rows anew once. They stay connected while the popup is hidden.
    connect(&state, &AppState::todayPulsesChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::pageLayoutChanged, m_update, &CoalescedUpdate::request);
    connect(&state.library(), &ProjectLibrary::projectsChanged, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    // Called directly, so the popup has its contents and its size before it is first shown.
    rebuild();
}

// Loading takes precedence over the count. Otherwise 0 projects give the first sentence alone, and
// 1 gives "Nothing needs you right now. 1 project in progress."
QString MenuBarToday::emptyMessage(bool loadingFirstTime, qsizetype projectsOnToday)
{
    if (loadingFirstTime)
        return QStringLiteral("Looking at your projects…");
    QString text = QStringLiteral("Nothing needs you right now.");
    if (projectsOnToday > 0)
        text += QStringLiteral(" %1 %2 in progress.")
                    .arg(projectsOnToday)
                    .arg(projectsOnToday == 1 ? QStringLiteral("project") : QStringLiteral("projects"));
    return text;
}

// Reads the rows back from the layout, which is their only list, in the order shown. The pointers
// hold until the next rebuild(), which deletes the rows.
QList<MenuBarProjectRow *> MenuBarToday::rows() const
{
    QList<MenuBarProjectRow *> rows;
    for (int i = 0; i < m_area->count(); ++i) {
        if (auto *row = qobject_cast<MenuBarProjectRow *>(m_area->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

QString MenuBarToday::messageText() const
{
    // isHidden() asks whether the label itself was hidden, so the answer is right even while the
    // popup is not on screen. The overflow line needs more than maxRows projects and the message
    // needs none, so the two do not compete.
    if (!m_overflow->isHidden())
        return m_overflow->text();
    if (!m_messageLine->isHidden())
        return m_message->text();
    return {};
}

QString MenuBarToday::dateText() const
{
    return m_date->text();
}

// Replaces the contents from the current state and keeps nothing from the last pass, so it can be
// called at any time. The date is taken again here too, in the user's time zone.
void MenuBarToday::rebuild()
{
    m_date->setText(formattedDate(m_state.now(), "EEEEdMMMM", userTimeZone()));
    while (QLayoutItem *item = m_area->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Only the projects that need the user, whatever the Today page's own setting says.
    const QList<TodayEntry> ranked = m_state.rankedToday(true);
    // first() must not be asked for more entries than the list has, hence the smaller of the two
    // numbers.
    for (const TodayEntry &entry : ranked.first(std::min(maxRows, ranked.size()))) {
        auto *row = new MenuBarProjectRow(entry, this);
        // Captured by value: the entry belongs to a local list that is gone long before the click.
        const QUuid id = entry.project.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            m_state.setSelection(SidebarItem::project(id));
            if (m_actions.openMainWindow)
                m_actions.openMainWindow();
        });
        m_area->addWidget(row);
    }
    // Two projects above maxRows give "and 2 more on Today"; exactly maxRows gives no line.
    m_overflow->setText(ranked.size() > maxRows ? QStringLiteral("and %1 more on Today").arg(ranked.size() - maxRows)
                                                : QString());
    m_overflow->setVisible(ranked.size() > maxRows);
    // The loading text needs an empty set of pulses as well. With pulses from an earlier load the
    // popup keeps telling what they say while the new load runs.
    m_message->setText(emptyMessage(m_loading && m_state.todayPulses().isEmpty(), m_state.todayProjects().size()));
    m_messageLine->setVisible(ranked.isEmpty());
}

// Rebuilds at once, because the message depends on m_loading. At each showing this also brings the
// date and the rows up to date before the load has ended.
void MenuBarToday::setLoading(bool loading)
{
    m_loading = loading;
    m_spinner->setVisible(loading);
    rebuild();
}

void MenuBarToday::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Each show and each hide raises the count. Shown, hidden and shown again gives 1, 2, 3: the
    // first load ends holding 1, finds 3 and leaves the bar running for the second.
    const quint64 showing = ++m_showing;
    setLoading(true);
    async::onFinished(m_state.loadToday(), this, [this, showing] {
        if (showing == m_showing)
            setLoading(false);
    });
    m_state.claudeUsage().refresh(false, m_state.now());
}

void MenuBarToday::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Makes the running load's end a thing of the past, so it does not rebuild a hidden popup. The
    // flag and the bar are reset by hand for the same reason: setLoading(false) would rebuild.
    ++m_showing;
    m_loading = false;
    m_spinner->hide();
}

} // namespace quorvel
