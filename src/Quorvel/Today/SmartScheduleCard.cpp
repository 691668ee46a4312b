/*
 * Shows Claude's plan for today and the week, with the button that asks for it, its options, its
 * progress and its last problem. Signals of the stores and the task runner go to one
 * CoalescedUpdate, whose callback is `rebuild()`. That reads the state afresh, chooses the visible
 * parts and hands a stored schedule to `rebuildPlan()`, which reuses the row widgets by key. User
 * actions write to AppState or the advice store, and the card follows through their signals.
 * `rebuild()` also notices when today's tasks become done and, while the card is visible, asks the
 * store whether a new plan is due.
 */
#include "Quorvel/Today/SmartScheduleCard.h"

#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Today/BulletText.h"
#include "Quorvel/Today/ScheduleRow.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Puts a symbol beside a text that takes the remaining width. The new row becomes the parent of
// both labels, so callers may pass labels made without one, and hiding the row hides both.
QWidget *scheduleSymbolRow(QLabel *symbol, QLabel *text, int spacing, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    symbol->setParent(row);
    text->setParent(row);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// Deletes the widgets along with the layout's entries. It suits lines that are made anew each
// time; the schedule rows must not go through it, as they are kept and reused.
void clearScheduleLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *entry = layout->takeAt(0)) {
        delete entry->widget();
        delete entry;
    }
}

} // namespace

// Several members are created inside others, such as `m_spinner` in `m_planning` and `m_weekList`
// in `m_plan`. C++ initialises members in the order the class declares them, so a parent has to
// stay declared before its children. `m_problemSymbol`, `m_doneSymbol` and their texts start
// without a parent and get one from `scheduleSymbolRow`.
SmartScheduleCard::SmartScheduleCard(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_symbol(new QLabel(this)),
      m_title(new QLabel(QStringLiteral("Smart Schedule"), this)), m_madeAt(new QLabel(this)),
      m_planButton(new QPushButton(this)), m_options(new QToolButton(this)),
      m_automaticAction(new QAction(QStringLiteral("Plan by Itself Each Morning"), this)),
      m_planning(new QWidget(this)), m_spinner(new Spinner(m_planning)),
      m_planningText(new QLabel(QStringLiteral("Claude is planning. This takes about half a minute."), m_planning)),
      m_problemSymbol(new QLabel), m_problemText(plainLabel(QString())), m_introduction(new QWidget(this)),
      m_automaticBox(new QCheckBox(QStringLiteral("Plan by Itself Each Morning"), m_introduction)),
      m_plan(new QWidget(this)), m_emptyPlan(new QLabel(SmartScheduleContent::emptyPlanText, m_plan)),
      m_todayRows(new QVBoxLayout), m_doneSymbol(new QLabel), m_doneText(new QLabel),
      m_disclosure(new QToolButton(m_plan)), m_weekList(new QWidget(m_plan)), m_weekRows(new QVBoxLayout),
      m_waiting(new QWidget(m_weekList)), m_waitingTitle(new QLabel(QStringLiteral("Waiting on"))),
      m_waitingLines(new QVBoxLayout), m_update(new CoalescedUpdate(this, [this] { rebuild(); }))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    // The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    QFont titleFont = roleFont(FontRole::subheadline, font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_symbol->setFont(titleFont);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(m_symbol);
    title->addWidget(m_title);
    header->addLayout(title);
    header->addStretch();
    m_madeAt->setObjectName(QStringLiteral("madeAt"));
    applyFont(m_madeAt, FontRole::caption);
    header->addWidget(m_madeAt);
    m_planButton->setObjectName(QStringLiteral("planButton"));
    m_planButton->setToolTip(QStringLiteral("Ask Claude what to work on today and this week"));
    header->addWidget(m_planButton);
    m_options->setObjectName(QStringLiteral("options"));
    m_options->setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu at once; the style sheet
    // below removes the arrow that would sit beside the icon.
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_options->setToolTip(QStringLiteral("Smart Schedule options"));
    m_options->setAccessibleName(QStringLiteral("Smart Schedule options"));
    auto *menu = new QMenu(m_options);
    m_automaticAction->setCheckable(true);
    menu->addAction(m_automaticAction);
    m_options->setMenu(menu);
    header->addWidget(m_options);
    column->addLayout(header);

    // The status line.
    auto *planningRow = new QHBoxLayout(m_planning);
    planningRow->setContentsMargins(0, 0, 0, 0);
    planningRow->setSpacing(8);
    m_planning->setObjectName(QStringLiteral("planning"));
    m_spinner->setDiameter(16);
    // Equal stretches on both sides keep the spinner and its text centred.
    planningRow->addStretch();
    planningRow->addWidget(m_spinner);
    planningRow->addWidget(m_planningText);
    planningRow->addStretch();
    column->addWidget(m_planning);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_problemText->setWordWrap(true);
    m_problem = scheduleSymbolRow(m_problemSymbol, m_problemText, 6, this);
    column->addWidget(m_problem);

    // The introduction.
    m_introduction->setObjectName(QStringLiteral("introduction"));
    auto *intro = new QVBoxLayout(m_introduction);
    intro->setContentsMargins(0, 0, 0, 0);
    intro->setSpacing(8);
    auto *about = new QLabel(QStringLiteral("Claude picks what to work on today and this week, across your projects. "
                                            "It reads a short summary of your projects (tasks, status, and Git counts, "
                                            "never your code) and can\u2019t change anything."),
                             m_introduction);
    about->setObjectName(QStringLiteral("about"));
    about->setWordWrap(true);
    intro->addWidget(about);
    m_automaticBox->setObjectName(QStringLiteral("automaticBox"));
    intro->addWidget(m_automaticBox);
    auto *when = new QLabel(QStringLiteral("Plans the first time each day after 5 in the morning, and again when "
                                           "today\u2019s tasks are done."),
                            m_introduction);
    when->setObjectName(QStringLiteral("when"));
    when->setWordWrap(true);
    applyFont(when, FontRole::caption);
    intro->addWidget(when);
    column->addWidget(m_introduction);

    // The plan.
    m_plan->setObjectName(QStringLiteral("plan"));
    auto *plan = new QVBoxLayout(m_plan);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(10);
    m_emptyPlan->setObjectName(QStringLiteral("emptyPlan"));
    m_emptyPlan->setWordWrap(true);
    plan->addWidget(m_emptyPlan);
    m_todayRows->setContentsMargins(0, 0, 0, 0);
    m_todayRows->setSpacing(10);
    plan->addLayout(m_todayRows);
    m_doneText->setObjectName(QStringLiteral("doneNote"));
    m_doneText->setWordWrap(true);
    applyFont(m_doneText, FontRole::callout);
    applyFont(m_doneSymbol, FontRole::callout);
    m_doneNote = scheduleSymbolRow(m_doneSymbol, m_doneText, 6, m_plan);
    plan->addWidget(m_doneNote);
    m_disclosure->setObjectName(QStringLiteral("weekDisclosure"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    applyFont(m_disclosure, FontRole::callout);
    plan->addWidget(m_disclosure, 0, Qt::AlignLeft);
    m_weekList->setObjectName(QStringLiteral("weekList"));
    auto *week = new QVBoxLayout(m_weekList);
    // The left margin indents the week's rows under their disclosure button.
    week->setContentsMargins(18, 0, 0, 0);
    week->setSpacing(6);
    m_weekRows->setContentsMargins(0, 0, 0, 0);
    m_weekRows->setSpacing(6);
    week->addLayout(m_weekRows);
    auto *waiting = new QVBoxLayout(m_waiting);
    waiting->setContentsMargins(0, 4, 0, 0);
    waiting->setSpacing(2);
    QFont waitingFont = roleFont(FontRole::callout, font());
    waitingFont.setWeight(QFont::Medium);
    m_waitingTitle->setFont(waitingFont);
    m_waitingTitle->setObjectName(QStringLiteral("waitingTitle"));
    auto *waitingSymbol = new QLabel;
    // No member points to this label; `updateColors()` finds it by this name, so both places must
    // use the same one.
    waitingSymbol->setObjectName(QStringLiteral("waitingSymbol"));
    waitingSymbol->setFont(waitingFont);
    waiting->addWidget(scheduleSymbolRow(waitingSymbol, m_waitingTitle, 6, m_waiting));
    m_waitingLines->setContentsMargins(4, 0, 0, 0);
    m_waitingLines->setSpacing(2);
    waiting->addLayout(m_waitingLines);
    week->addWidget(m_waiting);
    plan->addWidget(m_weekList);
    column->addWidget(m_plan);

    // `this->` is needed because the local layout `plan` hides the method.
    connect(m_planButton, &QPushButton::clicked, this, [this] { this->plan(); });
    // Menu entry and check box are two controls for one setting. Each writes it through
    // `setAutomatic()`, and `rebuild()` then brings both in line.
    connect(m_automaticAction, &QAction::toggled, this, [this](bool on) { setAutomatic(on); });
    connect(m_automaticBox, &QCheckBox::toggled, this, [this](bool on) { setAutomatic(on); });
    connect(m_disclosure, &QToolButton::clicked, this, [this] { setShowsWeek(!showsWeek()); });

    // The signals ask `m_update` for a redraw and do not call `rebuild()` themselves. The card is
    // the context of each connection, so they end with it while the stores live on.
    const auto request = [this] { m_update->request(); };
    ClaudeAdviceStore &advice = state.advice();
    connect(&advice, &ClaudeAdviceStore::scheduleChanged, this, request);
    connect(&advice, &ClaudeAdviceStore::runningChanged, this, request);
    connect(&advice, &ClaudeAdviceStore::problemsChanged, this, request);
    connect(&state, &AppState::pageLayoutChanged, this, request);
    connect(&state, &AppState::smartScheduleShowsWeekChanged, this, request);
    connect(&state.library(), &ProjectLibrary::projectsChanged, this, request);
    connect(&state.library(), &ProjectLibrary::folderAvailabilityChanged, this, request);
    connect(&state.insights(), &InsightsStore::byPathChanged, this, request);
    // The runs' statuses: the runner's members, its tabs and agents, and its tick, at which
    // a run past its start grace shows as ended.
    TaskRunner &runner = state.taskRunner();
    // The braced list needs one common type, so these signals must share a signature; one with
    // other parameters needs a `connect` of its own.
    for (const auto changed : {&TaskRunner::runsChanged, &TaskRunner::lineChanged, &TaskRunner::stoppedChanged,
                               &TaskRunner::problemsChanged, &TaskRunner::tickChanged, &TaskRunner::terminalsChanged})
        connect(&runner, changed, this, request);
    // The wording of the plan's age goes stale without any signal, so a timer asks for a redraw
    // each minute. It is started in `showEvent()` and stopped in `hideEvent()`.
    m_rewording.setInterval(std::chrono::minutes(1));
    connect(&m_rewording, &QTimer::timeout, this, request);
    // Comes after the layouts are built, because it searches the finished widget tree for labels
    // that have no member.
    updateColors();
    // Fills the card at once, without waiting for a signal. The card is not visible yet, so this
    // asks for no new plan.
    rebuild();
}

SmartScheduleCard::~SmartScheduleCard() = default;

void SmartScheduleCard::plan()
{
    // The store runs the request to its end; nothing here waits for it.
    m_state.advice().ask(ClaudeAdvice::Kind::smartSchedule, m_state.adviceContext(), false);
}

bool SmartScheduleCard::showsWeek() const
{
    return m_state.smartScheduleShowsWeek();
}

// Whether the week is open is kept in AppState, not in the card. The list opens or closes when
// `smartScheduleShowsWeekChanged` leads to a redraw.
void SmartScheduleCard::setShowsWeek(bool shows)
{
    m_state.setSmartScheduleShowsWeek(shows);
}

void SmartScheduleCard::flush()
{
    m_update->flush();
}

// Changes one field in a copy of the whole layout, so the other page settings are written back as
// they were. An unchanged value returns early and causes no write.
void SmartScheduleCard::setAutomatic(bool automatic)
{
    PageLayout layout = m_state.pageLayout();
    if (layout.smartScheduleAutomatic == automatic)
        return;
    layout.smartScheduleAutomatic = automatic;
    m_state.setPageLayout(layout);
}

// Chooses the parts by state. While Claude is planning, only the header and the planning line
// show. Otherwise a stored plan and a problem can show together, as when planning again failed and
// the earlier plan is still there. The introduction shows only with neither plan nor problem.
void SmartScheduleCard::rebuild()
{
    const ClaudeAdviceStore &advice = m_state.advice();
    const std::optional<ClaudeAdviceStore::Schedule> &schedule = advice.schedule();
    const bool running = advice.isRunning(ClaudeAdvice::Kind::smartSchedule);
    const std::optional<QString> problem = advice.problem(ClaudeAdvice::Kind::smartSchedule);
    const bool automatic = m_state.pageLayout().smartScheduleAutomatic;

    // The schedule is tested before it is dereferenced. A time that is invalid or equal to
    // `distantPast()` is not worth showing, so the label hides.
    const bool showsTime = schedule && !running && schedule->askedAt.isValid() && schedule->askedAt != ClaudeAnswersFile::distantPast();
    m_madeAt->setVisible(showsTime);
    if (showsTime)
        m_madeAt->setText((schedule->automatic ? QStringLiteral("Planned by itself ") : QStringLiteral("Made "))
                          + relativeDate(schedule->askedAt, m_state.now(), userTimeZone()));
    m_planButton->setText(schedule ? QStringLiteral("Plan Again") : QStringLiteral("Make Schedule"));
    m_planButton->setEnabled(!running);
    // Before the first plan, the check box of the introduction offers the same setting as this
    // menu.
    m_options->setVisible(schedule.has_value());
    {
        // `setChecked()` emits `toggled`, which would run `setAutomatic()` as if the user had
        // clicked. The blockers keep both calls silent and end with this block.
        const QSignalBlocker actionBlocker(m_automaticAction);
        const QSignalBlocker boxBlocker(m_automaticBox);
        m_automaticAction->setChecked(automatic);
        m_automaticBox->setChecked(automatic);
    }

    m_planning->setVisible(running);
    m_problem->setVisible(!running && problem.has_value());
    if (problem)
        m_problemText->setText(isolatedText(*problem));
    m_introduction->setVisible(!running && !schedule && !problem);
    m_plan->setVisible(!running && schedule.has_value());

    const bool todayIsDone = m_state.smartScheduleTodayIsDone();
    // Runs also while a new plan is being made and `m_plan` is hidden, so the rows are current
    // when it shows again.
    if (schedule)
        rebuildPlan(*schedule, todayIsDone, automatic);
    // An empty optional differs from both true and false, so the first pass after a reset counts
    // as a change. The value is stored before asking, so a rebuild set off by the request does not
    // ask again. If the tasks become done while the card is hidden, true is stored without asking;
    // `showEvent()` then resets it and the question is put at that point.
    if (m_seenTodayIsDone != todayIsDone) {
        m_seenTodayIsDone = todayIsDone;
        if (isVisible())
            replanWhenTodayIsDone();
    }
}

// Finds the widget for a planned task or makes one. A widget is taken out of `old` when reused, so
// what remains there afterwards belongs to no row of the new plan. `parent` matters only for a new
// widget; a reused one already sits under the right parent because its key says today or week.
ScheduleRow *SmartScheduleCard::rowFor(const SmartScheduleContent::Row &row, QHash<QString, ScheduleRow *> &old,
                                       QWidget *parent)
{
    // A task the stored plan holds twice gets a row of its own each time, so no row is
    // left out of the table (and on screen) when the plan is drawn again.
    const QString id = (row.showsReasons ? QStringLiteral("today|") : QStringLiteral("week|")) + row.item.id();
    QString key = id;
    // Looks in the table being filled, not in the old one. For a today task with id X held three
    // times, the keys are "today|X", then "today|X" with a line break and 1, then the same with 2.
    // The order of the copies thus decides which old widget each gets.
    for (int occurrence = 1; m_rows.contains(key); ++occurrence)
        key = id + QLatin1Char('\n') + QString::number(occurrence);
    ScheduleRow *widget = old.take(key);
    if (widget)
        widget->setRow(row);
    else {
        widget = new ScheduleRow(m_state, row, parent);
        // A widget added to a card already on screen is shown at once, not a turn later.
        widget->show();
    }
    m_rows.insert(key, widget);
    return widget;
}

void SmartScheduleCard::rebuildPlan(const ClaudeAdviceStore::Schedule &schedule, bool todayIsDone, bool automatic)
{
    // The content is worked out from the schedule and the two flags; the callback lets it ask for
    // each task's current state.
    const SmartScheduleContent::Content content = SmartScheduleContent::content(
        schedule, todayIsDone, automatic,
        [this](const ClaudeAdvice::ScheduleItem &item) { return m_state.taskState(item); });

    m_emptyPlan->setVisible(content.planIsEmpty);
    // Rows are kept by identity and updated in place.
    QHash<QString, ScheduleRow *> old;
    // Empties `m_rows` for `rowFor` to fill again, while `old` keeps the widgets on offer for
    // reuse.
    old.swap(m_rows);
    // Only the layout entries are deleted here. The row widgets live on in `old` and are added
    // again below in the new order.
    while (QLayoutItem *entry = m_todayRows->takeAt(0))
        delete entry;
    while (QLayoutItem *entry = m_weekRows->takeAt(0))
        delete entry;
    for (const SmartScheduleContent::Row &row : content.today)
        m_todayRows->addWidget(rowFor(row, old, m_plan));
    const bool weekOpen = showsWeek();
    for (const SmartScheduleContent::Row &row : content.week) {
        m_weekRows->addWidget(rowFor(row, old, m_weekList));
    }
    // Must come after both loops: only then are the remaining widgets known to be unused. They are
    // no longer in `m_rows`, so no pointer to them is left there.
    qDeleteAll(old);

    m_doneNote->setVisible(content.doneNote.has_value());
    m_doneText->setText(content.doneNote.value_or(QString()));

    m_disclosure->setVisible(content.weekTitle.has_value());
    m_disclosure->setText(content.weekTitle.value_or(QString()));
    // Needs both a title and the open state, so a plan without a week section shows no list even
    // if the user left it open.
    m_weekList->setVisible(content.weekTitle && weekOpen);
    const QColor secondary = secondaryTextColor(palette());
    QIcon chevron = symbolIcon(QStringLiteral("chevron.right"), secondary);
    // A quarter turn clockwise makes the right-pointing chevron point down for an open list. The
    // pixmap is square, so it keeps its size when turned; a missing symbol is left as it is.
    if (weekOpen && !chevron.isNull()) {
        const int size = m_disclosure->fontMetrics().height();
        chevron = QIcon(chevron.pixmap(size, size).transformed(QTransform().rotate(90)));
    }
    m_disclosure->setIcon(chevron);

    // These lines hold no state, so they are made anew each time instead of being matched by key.
    clearScheduleLayout(m_waitingLines);
    m_waiting->setVisible(!content.waiting.isEmpty());
    for (const QString &line : content.waiting) {
        auto *bullet = new BulletText(line, m_waiting);
        m_waitingLines->addWidget(bullet);
        bullet->show();
    }
}

// Called on a change in either direction, but only "done" leads on to the store, which is told the
// current time and decides whether a plan is due.
void SmartScheduleCard::replanWhenTodayIsDone()
{
    if (m_seenTodayIsDone.value_or(false))
        m_state.advice().planIfDue(m_state.adviceContext(), true, m_state.now());
}

void SmartScheduleCard::updateColors()
{
    const QPalette &palette = this->palette();
    const QColor secondary = secondaryTextColor(palette);
    const QColor orange = namedColor(NamedColor::orange, palette);
    // The list type is spelled out because it mixes labels with a tool button, from which no
    // common type can be deduced.
    for (QWidget *label : std::initializer_list<QWidget *>{m_title, m_madeAt, m_planningText, m_doneText,
                                                            m_disclosure, m_waitingTitle})
        setTextColor(label, secondary);
    // Reaches the introduction's labels by search, as they are locals of the constructor.
    for (QWidget *label : m_introduction->findChildren<QLabel *>())
        setTextColor(label, secondary);
    setTextColor(m_emptyPlan, secondary);
    setTextColor(m_problemText, orange);
    setSymbolPixmap(m_symbol, QStringLiteral("sparkles"), secondary);
    setSymbolPixmap(m_problemSymbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
    setSymbolPixmap(m_doneSymbol, QStringLiteral("checkmark.circle"), secondary);
    if (auto *waitingSymbol = findChild<QLabel *>(QStringLiteral("waitingSymbol")))
        setSymbolPixmap(waitingSymbol, QStringLiteral("hourglass"), secondary);
    m_options->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), secondary));
}

// Halves the opacity of the quaternary colour, so an alpha of 0.2 becomes 0.1, and paints it
// behind the child widgets.
void SmartScheduleCard::paintEvent(QPaintEvent *)
{
    QColor fill = quaternaryColor(palette());
    fill.setAlphaF(fill.alphaF() / 2);
    paintCardBackground(this, fill);
}

// The reset has to come before `rebuild()`: with the old value still stored, tasks that became
// done off screen would look unchanged and no new plan would be asked for. The direct rebuild also
// renews the plan's age, which was not kept up while the timer stood still.
void SmartScheduleCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_rewording.start();
    // Coming on screen counts as seeing the value anew.
    m_seenTodayIsDone.reset();
    rebuild();
}

// Stops only the timer. Signals still redraw a hidden card, so its content stays current.
void SmartScheduleCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_rewording.stop();
}

// Recolours the card's own labels and symbols; the schedule rows and bullets handle the palette
// change themselves.
void SmartScheduleCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateColors();
}

} // namespace quorvel
