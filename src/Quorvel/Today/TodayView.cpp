/*
 * Runs the Today page: a header and a few optional cards above a scrolling grid of ranked
 * projects, whose cards are made as far down as the scroll position calls for. Changes in the
 * library, insights, advice and app state request rebuild(), which takes a new ranking and updates
 * everything from it. It then requests fillViewport(), which raises m_made, the number of ranked
 * entries turned into cards, and has placeCards() make them. Pulses are loaded while the page is
 * on screen, once per visit and again when the folders or the refresh generation change;
 * todayPulsesChanged leads back to rebuild().
 */
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Today/TodayView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Advice/ClaudeUsageCard.h"
#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/AdaptiveGrid.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Today/SmartScheduleCard.h"
#include "Quorvel/Today/TodayCard.h"
#include "Quorvel/Today/WeekRecapCard.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvel {

namespace {

// The grid's columns: at least 300 pixels wide, 12 apart, as are its rows.
constexpr int todayCardMinimumWidth = 300;
constexpr int todayGridSpacing = 12;
// The height of a grid row before any card is made: a card's least height with every line
// shown, and the spacing. Measured rows replace it, never below the second figure.
constexpr double todayFirstRowPitch = 150 + todayGridSpacing;
constexpr double todayLeastRowPitch = 40 + todayGridSpacing;

} // namespace

// Both the page and its default loader hold `state` by reference, so it must outlive them. The
// widgets made here stay for the page's life; the schedule, recap and empty state come and go in
// rebuild().
TodayView::TodayView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_loader([&state] { return state.loadToday(); }),
      m_scroll(new QScrollArea(this)), m_content(new QWidget(m_scroll)), m_column(new QVBoxLayout(m_content)),
      m_date(plainLabel(QString(), m_content)), m_subtitle(plainLabel(QString(), m_content)),
      m_usage(new ClaudeUsageCard(state, m_content)), m_ideasLink(new QPushButton(m_content)),
      m_gridHost(new QWidget(m_content)), m_grid(new AdaptiveGrid(todayCardMinimumWidth, todayGridSpacing, m_gridHost)),
      m_unmade(new QWidget(m_content)), m_update(new CoalescedUpdate(this, [this] { rebuild(); })),
      m_fill(new CoalescedUpdate(this, [this] { fillViewport(); }))
{
    setObjectName(QStringLiteral("today"));
    setWindowTitle(QStringLiteral("Today"));
    setAccessibleName(QStringLiteral("Today"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and there is no sideways scrolling, so the width
    // alone decides the number of columns.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    m_date->setObjectName(QStringLiteral("todayDate"));
    QFont dateFont = roleFont(FontRole::title2, m_date->font());
    dateFont.setWeight(QFont::DemiBold);
    m_date->setFont(dateFont);
    m_subtitle->setObjectName(QStringLiteral("todaySubtitle"));
    m_subtitle->setWordWrap(true);
    makeSecondary(m_subtitle);
    header->addWidget(m_date);
    header->addWidget(m_subtitle);
    m_column->addLayout(header);
    m_column->addWidget(m_usage);

    m_ideasLink->setObjectName(QStringLiteral("todayIdeasLink"));
    m_ideasLink->setFlat(true);
    m_ideasLink->setCursor(Qt::PointingHandCursor);
    styleIdeasLink();
    connect(m_ideasLink, &QPushButton::clicked, this, [this] { m_state.setSelection(SidebarItem::ideas()); });
    m_column->addWidget(m_ideasLink, 0, Qt::AlignLeft);

    m_gridHost->setObjectName(QStringLiteral("todayGrid"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_gridHost);
    // An empty widget below the grid; fillViewport() gives it the height of the rows that have no
    // cards yet.
    m_unmade->setObjectName(QStringLiteral("todayUnmadeCards"));
    m_unmade->hide();
    m_column->addWidget(m_unmade);
    // Takes up the spare height, so a short page stays at the top instead of spreading out.
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);

    // The made cards are checked against the viewport whenever either moves or changes size.
    m_scroll->viewport()->installEventFilter(this);
    // Newly measured cards can change the grid's height, and that resize asks for another fill.
    // This is how a wrong guess of the row height gets corrected.
    m_gridHost->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_fill, &CoalescedUpdate::request);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, m_fill, &CoalescedUpdate::request);

    // Only the interval is set here; showEvent() starts the timer and hideEvent() stops it.
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &TodayView::showHeader);

    const ProjectLibrary &library = state.library();
    // These sources all go through m_update instead of calling rebuild() directly, so flush() can
    // bring forward whatever they asked for. The connections stay while the page is hidden, so its
    // cards keep up then too.
    connect(&library, &ProjectLibrary::projectsChanged, m_update, &CoalescedUpdate::request);
    connect(&library, &ProjectLibrary::inboxChanged, m_update, &CoalescedUpdate::request);
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    connect(&state.advice(), &ClaudeAdviceStore::scheduleChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::todayPulsesChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::pageLayoutChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::codingAgentChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::refreshGenerationChanged, m_update, &CoalescedUpdate::request);
    // Gives the page its first content before it is shown. Loading waits for showEvent(), which
    // sets m_onScreen.
    rebuild();
}

TodayView::~TodayView() = default;

// Replacing the loader starts no load; the new one is used the next time loadIfChanged() finds a
// reason. An empty loader turns loading off.
void TodayView::setLoader(Loader loader)
{
    m_loader = std::move(loader);
}

// Read from the grid rather than from m_cards, because the hash has no order and the grid has the
// one on screen.
QList<TodayCard *> TodayView::cards() const
{
    QList<TodayCard *> cards;
    for (int index = 0; index < m_grid->count(); ++index) {
        if (auto *card = qobject_cast<TodayCard *>(m_grid->itemAt(index)->widget()))
            cards.append(card);
    }
    return cards;
}

void TodayView::flush()
{
    // The order matters: rebuild() requests a fill, and the fill can make new cards, so the cards
    // are listed and flushed last.
    m_update->flush();
    m_fill->flush();
    for (TodayCard *card : cards())
        card->flush();
}

void TodayView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the panel is no new visit.
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    m_usageLoop = m_state.claudeUsage().keepFresh();
    m_minute.start();
    // A cleared identity differs from every other, so each visit loads once even when the folders
    // are the same as last time.
    m_loadedIdentity.reset();
    loadIfChanged();
    m_update->request();
}

void TodayView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide, such as minimizing the window, leaves m_onScreen set, which is why the
    // matching show is ignored in showEvent().
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    // Lets go of the handle from keepFresh(), which is held just while the page is on screen.
    m_usageLoop.reset();
    m_minute.stop();
}

bool TodayView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_scroll->viewport() || watched == m_gridHost) && event->type() == QEvent::Resize)
        m_fill->request();
    return QWidget::eventFilter(watched, event);
}

void TodayView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        styleIdeasLink();
}

void TodayView::styleIdeasLink()
{
    const QColor link = palette().color(QPalette::Link);
    m_ideasLink->setIcon(symbolIcon(QStringLiteral("lightbulb"), link));
    // A button with a style sheet keeps the palette it was polished with, so the link's
    // colour goes into the sheet.
    m_ideasLink->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }").arg(link.name()));
}

void TodayView::rebuild()
{
    // Comes first because the steps below read m_ranked. The subtitle, the grid's visibility and
    // the empty state all depend on whether it is empty.
    m_ranked = m_state.rankedToday(m_state.pageLayout().todayOnlyNeedingAttention);
    showHeader();
    showCardsAbove();
    showEmptyState();
    m_gridHost->setVisible(!m_ranked.isEmpty());
    // placeCards() indexes m_ranked up to m_made, so a shorter ranking has to lower the count
    // first. A longer one leaves it as it is, and the fill requested at the end raises it if there
    // is room.
    m_made = std::min(m_made, m_ranked.size());
    placeCards();
    loadIfChanged();
    m_fill->request();
}

// Runs from rebuild() and from the minute timer, so the date changes within a minute of midnight
// while the page is on screen. The timer does not rank the projects again.
void TodayView::showHeader()
{
    m_date->setText(formattedDate(m_state.now(), "EEEEMMMMd", userTimeZone()));
    const std::optional<ClaudeAdviceStore::Schedule> &schedule = m_state.advice().schedule();
    m_subtitle->setText(schedule && !schedule->plan.isEmpty()
                            ? QStringLiteral("Projects come in Smart Schedule’s order, then the ones that need you most.")
                            : QStringLiteral("Projects that need you most come first."));
    m_subtitle->setVisible(!m_ranked.isEmpty());
}

void TodayView::showCardsAbove()
{
    const ProjectLibrary &library = m_state.library();
    // Counts every project in the library, not just those on Today, so the schedule card can stand
    // above an empty state.
    const bool planned = !library.projects().isEmpty();
    if (planned && !m_schedule) {
        m_schedule = new SmartScheduleCard(m_state, m_content);
        // Places are looked up with indexOf() because either optional card may be absent. The
        // order comes out as usage, schedule, recap, ideas link.
        m_column->insertWidget(m_column->indexOf(m_usage) + 1, m_schedule);
        m_schedule->show();
    } else if (!planned && m_schedule) {
        // The member is set to null as the card is handed over, so nothing here can reach a
        // retired widget and a later pass can make a new one.
        retireWidget(std::exchange(m_schedule, nullptr));
    }
    const bool recap = m_state.pageLayout().todayShowsRecap;
    if (recap && !m_recap) {
        m_recap = new WeekRecapCard(m_state, m_content);
        m_column->insertWidget(m_column->indexOf(m_ideasLink), m_recap);
        m_recap->show();
    } else if (!recap && m_recap) {
        retireWidget(std::exchange(m_recap, nullptr));
    }
    const qsizetype ideas = library.inbox().size();
    m_ideasLink->setText(QString::number(ideas) + QStringLiteral(" new project ")
                         + (ideas == 1 ? QStringLiteral("idea") : QStringLiteral("ideas"))
                         + QStringLiteral(" waiting in Ideas"));
    m_ideasLink->setVisible(ideas > 0);
}

void TodayView::showEmptyState()
{
    if (!m_ranked.isEmpty()) {
        if (m_empty)
            retireWidget(std::exchange(m_empty, nullptr));
        m_emptyKey.clear();
        return;
    }
    const PageLayout &layout = m_state.pageLayout();
    // The filter is blamed only when there are Today projects for it to leave out. With the filter
    // on and no such projects, the texts about statuses apply instead.
    const bool onlyNeedingAttention = layout.todayOnlyNeedingAttention && !m_state.todayProjects().isEmpty();
    QString description;
    if (onlyNeedingAttention) {
        description = QStringLiteral("Today shows only projects that need you, and none do right now.");
    } else if (const QList<ProjectStatus> statuses = layout.todayStatusOrder(); statuses.isEmpty()) {
        description = QStringLiteral("No statuses are chosen for Today. Choose them in Settings › Pages.");
    } else {
        QStringList labels;
        for (ProjectStatus status : statuses)
            labels.append(label(status));
        description = QStringLiteral("Projects marked ") + formattedList(labels, ListKind::disjunction)
            + QStringLiteral(" appear here.");
    }
    // Made again only when it would read differently.
    const QString key = (onlyNeedingAttention ? QStringLiteral("needs|") : QStringLiteral("none|")) + description;
    // Keeping the same page avoids replacing its buttons under the user's pointer each time some
    // other source causes a rebuild.
    if (m_empty && key == m_emptyKey)
        return;
    if (m_empty)
        retireWidget(m_empty);
    m_emptyKey = key;
    if (onlyNeedingAttention) {
        m_empty = new UnavailablePage(QStringLiteral("checkmark.circle"), QStringLiteral("Nothing needs you"),
                                      description, m_content);
        QPushButton *showAll = m_empty->addButton(QStringLiteral("Show All Projects"));
        connect(showAll, &QPushButton::clicked, this, [this] {
            // Changes a copy of the layout and hands it back to the state. The page itself is left
            // alone here, since it listens to pageLayoutChanged.
            PageLayout changed = m_state.pageLayout();
            changed.todayOnlyNeedingAttention = false;
            m_state.setPageLayout(changed);
        });
    } else {
        m_empty = new UnavailablePage(QStringLiteral("sun.max"), QStringLiteral("Nothing in progress"), description,
                                      m_content);
        m_empty->addButton(new CustomizePagesButton(QStringLiteral("Customize…"), m_state));
    }
    m_empty->setObjectName(QStringLiteral("todayEmptyState"));
    m_column->insertWidget(m_column->indexOf(m_gridHost) + 1, m_empty);
    m_empty->show();
}

// Makes the grid hold one card for each of the first m_made ranked entries, in their order. Cards
// are matched by project identifier, so a project that only moves keeps its widget.
void TodayView::placeCards()
{
    const QHash<QUuid, TodayPulse> &pulses = m_state.todayPulses();
    // Cards move from `old` back into m_cards as their projects turn up; what is left in `old` at
    // the end has lost its place.
    QHash<QUuid, TodayCard *> old = std::exchange(m_cards, {});
    QList<TodayCard *> order;
    order.reserve(m_made);
    for (qsizetype index = 0; index < m_made; ++index) {
        const TodayEntry &entry = m_ranked.at(index);
        const QUuid id = entry.project.id;
        // A library that holds an identifier twice gets one card for it.
        if (m_cards.contains(id))
            continue;
        TodayCard *card = old.take(id);
        if (!card) {
            card = new TodayCard(m_state, m_gridHost);
            card->setObjectName(QStringLiteral("todayCard"));
        }
        const auto pulse = pulses.constFind(id);
        // A project without a loaded pulse gets nullopt, which also clears a pulse that a reused
        // card was showing.
        card->setEntry(entry, pulse == pulses.constEnd() ? std::nullopt : std::optional(*pulse));
        m_cards.insert(id, card);
        order.append(card);
    }
    for (TodayCard *gone : std::as_const(old)) {
        m_grid->removeWidget(gone);
        retireWidget(gone);
    }
    // `order` can be shorter than m_made when an identifier repeats, so the grid is compared with
    // `order`. If nothing moved, the layout is left untouched.
    bool inOrder = m_grid->count() == order.size();
    for (int index = 0; inOrder && index < order.size(); ++index)
        inOrder = m_grid->itemAt(index)->widget() == order.at(index);
    if (inOrder)
        return;
    // Deleting a layout item leaves its widget alive, so the cards survive being taken out and are
    // inserted again below.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    for (int index = 0; index < order.size(); ++index) {
        m_grid->insertWidget(index, order.at(index));
        // On a page already on screen a new card shows at once, not a turn later, so that
        // the grid measures it now.
        order.at(index)->show();
    }
}

int TodayView::gridContentWidth() const
{
    const QMargins margins = m_column->contentsMargins();
    // While the content is still narrower than the viewport, the viewport's width counts. The
    // margins come off either way: 700 pixels leave 660 for the grid, and a width below the
    // margins gives 0.
    return std::max(0, std::max(m_content->width(), m_scroll->viewport()->width()) - margins.left() - margins.right());
}

// Average height of a made row including the gap below it, used to estimate rows that do not exist
// yet.
double TodayView::rowPitch() const
{
    if (m_cards.isEmpty())
        return todayFirstRowPitch;
    const int width = gridContentWidth();
    const qsizetype columns = m_grid->columnCount(width);
    const qsizetype rows = (qsizetype(m_cards.size()) + columns - 1) / columns;
    // The grid's height has one gap fewer than it has rows, so one spacing is added before
    // dividing: two rows of 150 with 12 between them are 312 high, and 324 / 2 gives 162. The
    // lower bound of 52 keeps very flat cards from making the estimate tiny.
    return std::max(todayLeastRowPitch, double(m_grid->heightForWidth(width) + m_grid->rowSpacing()) / double(rows));
}

// Adds cards but does not drop any, so scrolling back up finds them still made; rebuild() is where
// m_made can shrink.
void TodayView::fillViewport()
{
    const int width = gridContentWidth();
    const qsizetype columns = m_grid->columnCount(width);
    if (m_made < m_ranked.size()) {
        // Cards down to one screen below the visible part, in content coordinates.
        const int screen = std::max(1, m_scroll->viewport()->height());
        // One screen for the visible part and one to spare: at the top of a 600 pixel viewport,
        // cards are wanted down to 1200.
        const int wanted = m_scroll->verticalScrollBar()->value() + 2 * screen;
        const int madeBottom = m_gridHost->y() + (m_cards.isEmpty() ? 0 : m_grid->heightForWidth(width));
        if (madeBottom < wanted) {
            const qsizetype madeRows = (m_made + columns - 1) / columns;
            const auto moreRows = qsizetype(std::ceil(double(wanted - madeBottom) / rowPitch()));
            // Whole rows are made, and a partly filled last row is completed. With no cards, the
            // grid at 200, 1200 wanted and a pitch of 162, the missing 1000 pixels round up to 7
            // rows, which is 14 entries in two columns or as many as there are.
            m_made = std::min(m_ranked.size(), (madeRows + std::max<qsizetype>(1, moreRows)) * columns);
            placeCards();
        }
    }
    // The rows not made yet hold their place, so that the scroll bar tells the page's length.
    const qsizetype rows = (m_ranked.size() + columns - 1) / columns;
    const qsizetype madeRows = (m_made + columns - 1) / columns;
    // Worked out after placeCards(), so the pitch already reflects new cards. With 21 entries, 14
    // of them made and two columns, 11 - 7 = 4 rows are missing, or 648 pixels at a pitch of 162.
    const int unmade = rows > madeRows ? int(std::lround(double(rows - madeRows) * rowPitch())) : 0;
    // isHidden() tells whether the widget itself was hidden; isVisible() would also be false
    // whenever the whole page is off screen.
    if (m_unmade->height() != unmade || m_unmade->isHidden() == (unmade > 0)) {
        m_unmade->setFixedHeight(unmade);
        m_unmade->setVisible(unmade > 0);
    }
}

// Called by every rebuild, including those a finished load causes, so the comparison below is what
// keeps loading from repeating itself.
void TodayView::loadIfChanged()
{
    if (!m_onScreen)
        return;
    // What the pulses are loaded for: the Today folders in library order and the refresh
    // generation. A new order of the ranking alone asks for nothing.
    LoadIdentity identity;
    for (const Project &project : m_state.todayProjects())
        identity.folders.append(project.folderPath);
    identity.refreshGeneration = m_state.refreshGeneration();
    if (m_loadedIdentity == identity)
        return;
    // Recorded before the loader runs, so a call that comes back here during the load finds
    // nothing new to ask for.
    m_loadedIdentity = identity;
    if (m_loader)
        m_loader();
}

} // namespace quorvel
