/*
 * Shows the Scheduled page: an add bar, a summary line, and sections of rows that are kept and
 * moved instead of rebuilt. Signals don't touch the widgets directly; they request one merged
 * update, which ends in `rederive`. That rebuilds the lists if they are marked stale, has
 * `placeRows` match them to row widgets when they differ, and then calls `recount` for the totals
 * and the two buttons. `m_rows` owns the choice of which rows exist, while each section only lays
 * out the rows it is handed.
 */
#include "Quorvel/Board/ScheduledTasksView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/AddTaskBar.h"
#include "Quorvel/Board/ScheduledTaskRow.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// Rows are set apart by a hairline that starts where the row's text starts.
constexpr int scheduledDividerIndent = 44;

// A one-pixel line between two rows that lets mouse events through, so it can't swallow clicks or
// hovering meant for what lies beneath it.
class ScheduledRowDivider : public QWidget {
public:
    explicit ScheduledRowDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(
            QRect(scheduledDividerIndent, 0, width() - scheduledDividerIndent, 1), separatorColor(palette()));
    }
};

// The rounded box that holds a section's rows, on the secondary background level.
class ScheduledSectionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintCardBackground(this, palette().color(QPalette::AlternateBase), 10); }
};

const QString scheduledEmptyTodayText = QStringLiteral("No tasks for today. Add one, or move one here from This week.");

} // namespace

// A titled section: the header with its trailing control, and the box of rows separated by
// dividers. It shows the rows it is given, in order, and keeps its dividers.
class ScheduledTasksView::Section : public QWidget {
public:
    // `trailing` may be null. A widget passed without a parent gets this section as its parent
    // when the header joins the layout, so the section then owns it.
    Section(const QString &name, const QString &title, QWidget *trailing, QWidget *parent)
        : QWidget(parent)
        , m_title(new QLabel(title, this))
        , m_box(new ScheduledSectionBox(this))
        , m_rows(new QVBoxLayout(m_box))
    {
        setObjectName(name);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        m_title->setObjectName(QStringLiteral("title"));
        QFont font = roleFont(FontRole::subheadline, m_title->font());
        font.setWeight(QFont::DemiBold);
        m_title->setFont(font);
        makeSecondary(m_title);
        header->addWidget(m_title);
        header->addStretch();
        if (trailing)
            header->addWidget(trailing);
        layout->addLayout(header);

        m_box->setObjectName(QStringLiteral("box"));
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        layout->addWidget(m_box);
    }

    // Only today's section shows a sentence instead of an empty box.
    void setEmptyText(const QString &text)
    {
        // Belongs before the first `setRows`: given no rows while showing none, that method
        // returns early, so the label must already be in the layout to be seen.
        m_emptyText = new QLabel(text, m_box);
        m_emptyText->setObjectName(QStringLiteral("emptyText"));
        m_emptyText->setWordWrap(true);
        m_emptyText->setContentsMargins(12, 12, 12, 12);
        makeSecondary(m_emptyText);
        m_rows->addWidget(m_emptyText);
    }

    const QList<ScheduledTaskRow *> &rows() const { return m_shown; }

    // Lays the rows out in this order, taking over rows from other sections.
    void setRows(const QList<ScheduledTaskRow *> &rows)
    {
        // Not QList's ==, which in Qt 6.4 hands memcmp a null pointer for an empty list.
        if (std::equal(rows.cbegin(), rows.cend(), m_shown.cbegin(), m_shown.cend()))
            return;
        // The comparison above looks at pointers and their order, so rows that merely took new
        // contents through `setItem` cause no new layout.
        m_shown = rows;
        // Deletes just the layout's items. The row, divider and label widgets live on and are
        // added again below.
        while (m_rows->count() > 0)
            delete m_rows->takeAt(0);
        // Three rows need two dividers and one row needs none. The lower bound matters for zero
        // rows: a target of -1 would make the loop below take from an empty list.
        const qsizetype dividers = std::max<qsizetype>(0, rows.size() - 1);
        while (m_dividers.size() > dividers)
            retireWidget(m_dividers.takeLast());
        while (m_dividers.size() < dividers)
            m_dividers.append(new ScheduledRowDivider(m_box));
        // The label was taken out with everything else, so it goes back first, visible only when
        // no row follows.
        if (m_emptyText) {
            m_rows->addWidget(m_emptyText);
            m_emptyText->setVisible(rows.isEmpty());
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                // Divider i - 1 goes above row i, so rows A, B and C lie as A, divider 0, B,
                // divider 1, C.
                m_rows->addWidget(m_dividers.at(i - 1));
                m_dividers.at(i - 1)->show();
            }
            m_rows->addWidget(rows.at(i));
            // Adding a row that came from elsewhere makes it a child of this box, and Qt hides a
            // widget whose parent changes, so it has to be shown again.
            rows.at(i)->show();
        }
    }

private:
    QLabel *m_title;
    QWidget *m_box;
    QVBoxLayout *m_rows;
    // Null in a section that was given no sentence; `setRows` checks for that.
    QLabel *m_emptyText = nullptr;
    // The rows as last laid out, kept to recognise an unchanged list. The view decides when a row
    // is retired.
    QList<ScheduledTaskRow *> m_shown;
    // One fewer than the rows, or none. Dividers are interchangeable, so a new layout reuses them
    // and only the difference is made or retired.
    QList<QWidget *> m_dividers;
};

// `m_startAll` is created without a parent because it ends up in the header of today's section,
// which can't exist before the scroll area's content does. The sections start as null for the same
// reason and are filled in further down.
ScheduledTasksView::ScheduledTasksView(AppState &state, const std::optional<QUuid> &projectFilter, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_projectFilter(projectFilter)
    , m_addBar(new AddTaskBar(state, projectFilter, this))
    , m_summary(new QLabel(this))
    , m_stopAll(new QPushButton(QStringLiteral("Stop All"), this))
    , m_layout(new QVBoxLayout(this))
    , m_scroll(new QScrollArea(this))
    , m_today(nullptr)
    , m_week(nullptr)
    , m_earlier(nullptr)
    , m_startAll(new QPushButton(QStringLiteral("Start All")))
    , m_update(new CoalescedUpdate(this, [this] { rederive(); }))
{
    setObjectName(QStringLiteral("scheduled"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_addBar->setObjectName(QStringLiteral("addTaskBar"));
    m_layout->addWidget(m_addBar);

    auto *summaryRow = new QHBoxLayout;
    m_summary->setObjectName(QStringLiteral("summary"));
    makeSecondary(m_summary);
    summaryRow->addWidget(m_summary);
    summaryRow->addStretch();
    m_stopAll->setObjectName(QStringLiteral("stopAll"));
    m_stopAll->hide();
    // The line keeps its height whether Stop All shows or not.
    m_summary->setMinimumHeight(m_stopAll->sizeHint().height());
    summaryRow->addWidget(m_stopAll);
    m_layout->addLayout(summaryRow);
    connect(m_stopAll, &QPushButton::clicked, this, &ScheduledTasksView::confirmStopAll);

    m_startAll->setObjectName(QStringLiteral("startAll"));
    // The prominent look at the small control size.
    m_startAll->setDefault(true);
    applyFont(m_startAll, FontRole::callout);
    m_startAll->setIcon(symbolIcon(QStringLiteral("play.fill"), palette().color(QPalette::ButtonText)));
    m_startAll->setToolTip(
        plainToolTip(QStringLiteral("Start today’s tasks that aren’t running, up to %1 at a time and one per project")
                         .arg(TaskRunRules::maxRunning)));
    connect(m_startAll, &QPushButton::clicked, this, [this] {
        // The items as the page showed them when clicked.
        const QList<ClaudeAdvice::ScheduleItem> startable = m_counts.startable;
        // The list is a copy, so it stays whole even if a recount replaces `m_counts` while the
        // tasks are being started.
        if (!startable.isEmpty())
            m_state.startAllTasks(startable);
    });

    m_scroll->setObjectName(QStringLiteral("sections"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(16);
    m_today = new Section(QStringLiteral("today"), QStringLiteral("Today"), m_startAll, content);
    m_today->setEmptyText(scheduledEmptyTodayText);
    m_week = new Section(QStringLiteral("week"), QStringLiteral("This week"), nullptr, content);
    m_earlier
        = new Section(QStringLiteral("earlier"), QStringLiteral("Started from an earlier plan"), nullptr, content);
    sections->addWidget(m_today);
    sections->addWidget(m_week);
    sections->addWidget(m_earlier);
    sections->addStretch();
    m_scroll->setWidget(content);
    // The empty page is added with the same stretch. `placeRows` shows one of the two at a time,
    // so whichever is visible fills the space below the summary.
    m_layout->addWidget(m_scroll, 1);

    // What the sections list: the plan, the runs, and the projects a filter looks up.
    const auto relist = [this] {
        // The mark survives merging: when a relist and several recounts end up in one update,
        // `rederive` still learns that the lists need rebuilding.
        m_listsStale = true;
        m_update->request();
    };
    // What only the counts read: the run states, which age with the tick, follow the tabs
    // and the scans, and the line.
    const auto recount = [this] { m_update->request(); };
    TaskRunner &runner = state.taskRunner();
    connect(&state.advice(), &ClaudeAdviceStore::scheduleChanged, this, relist);
    connect(&runner, &TaskRunner::runsChanged, this, relist);
    connect(&state.library(), &ProjectLibrary::projectsChanged, this, relist);
    for (const auto changed : {&TaskRunner::lineChanged, &TaskRunner::stoppedChanged, &TaskRunner::tickChanged,
             &TaskRunner::terminalsChanged})
        connect(&runner, changed, this, recount);
    connect(&state.insights(), &InsightsStore::byPathChanged, this, recount);
    // Derives directly instead of through `m_update`, so the page needs no first signal to be
    // filled.
    rederive();
}

ScheduledTasksView::~ScheduledTasksView() = default;

// Derives at once, so on return the page already follows the new filter. The filter must be stored
// before that, because `matcher` reads it from the member.
void ScheduledTasksView::setProjectFilter(const std::optional<QUuid> &projectFilter)
{
    if (projectFilter == m_projectFilter)
        return;
    m_projectFilter = projectFilter;
    m_addBar->setBoardProject(projectFilter);
    m_listsStale = true;
    // The empty page names the filter even when the lists stay empty.
    m_placed = false;
    rederive();
}

// Null when no row has that key. If an identifier occurs more than once, the plain key finds the
// first in the order today, week, earlier; the repeats are stored under longer keys.
ScheduledTaskRow *ScheduledTasksView::row(const QString &itemID) const
{
    return m_rows.value(itemID);
}

// The page's own update goes first because it may add, change or retire rows; after it, `m_rows`
// holds the ones worth flushing.
void ScheduledTasksView::flush()
{
    m_update->flush();
    m_addBar->flush();
    for (ScheduledTaskRow *row : std::as_const(m_rows))
        row->flush();
}

// The test takes a copy of the filter but looks projects up through this view. It is made anew for
// each use, so it neither misses a changed filter nor outlives the page.
ScheduledTasksList::Match ScheduledTasksView::matcher() const
{
    return ScheduledTasksList::projectMatch(m_projectFilter, [this](const ClaudeAdvice::ScheduleItem &item) {
        const std::optional<Project> project = m_state.project(item);
        return project ? std::optional(project->id) : std::nullopt;
    });
}

void ScheduledTasksView::rederive()
{
    if (m_listsStale) {
        // Cleared before the work, so that a change reported while the lists are being built marks
        // them stale again.
        m_listsStale = false;
        const std::optional<ClaudeAdviceStore::Schedule> &schedule = m_state.advice().schedule();
        QList<ClaudeAdvice::ScheduleItem> runItems;
        const QHash<QString, TaskRunner::Run> &runs = m_state.taskRunner().runs();
        runItems.reserve(runs.size());
        for (const TaskRunner::Run &run : runs)
            runItems.append(run.item);
        ScheduledTasksList::Lists lists
            = ScheduledTasksList::lists(schedule ? std::optional(schedule->plan) : std::nullopt, runItems, matcher());
        // Equal lists leave the widgets alone. `m_placed` forces a placement all the same, as
        // after a filter change, where the lists may be just as empty as before but the empty page
        // needs another title.
        if (!m_placed || lists != m_lists) {
            m_lists = std::move(lists);
            placeRows();
        }
    }
    // Runs on each update, and after the placement, because the counts are taken from `m_lists`.
    recount();
}

// Matches the lists to widgets in two steps. Each item first takes its old row out of `m_rows` or
// gets a new one, which leaves only rows without an item there; those are retired, and the
// sections then lay out the rest.
void ScheduledTasksView::placeRows()
{
    m_placed = true;
    QHash<QString, ScheduledTaskRow *> kept;
    // Keeps the row of the item, or makes one; a repeated identifier gets a row of its own.
    const auto rowFor = [&](const std::optional<int> &number, const ClaudeAdvice::ScheduleItem &item,
                            const std::optional<bool> &inToday) {
        // Two items with the identifier "a" get the keys "a" and "a", line break, "1". Without
        // distinct keys the second would replace the first in `kept`, and that row would be lost
        // to later updates.
        QString key = item.id();
        for (int occurrence = 1; kept.contains(key); ++occurrence)
            key = item.id() + QLatin1Char('\n') + QString::number(occurrence);
        // Taking the row out, instead of just looking it up, is what makes the remainder of
        // `m_rows` the list of gone rows.
        ScheduledTaskRow *row = m_rows.take(key);
        if (row)
            row->setItem(number, item, inToday);
        else
            row = new ScheduledTaskRow(m_state, number, item, inToday);
        kept.insert(key, row);
        return row;
    };
    const auto planRows = [&](const QList<ScheduledTasksList::Row> &rows, bool inToday) {
        QList<ScheduledTaskRow *> widgets;
        for (const ScheduledTasksList::Row &row : rows)
            widgets.append(rowFor(row.number, row.item, inToday));
        return widgets;
    };
    // The order of these three passes decides which of several equal identifiers gets the plain
    // key, so changing it would hand existing rows to other items.
    const QList<ScheduledTaskRow *> today = planRows(m_lists.today, true);
    const QList<ScheduledTaskRow *> week = planRows(m_lists.week, false);
    QList<ScheduledTaskRow *> earlier;
    for (const ClaudeAdvice::ScheduleItem &item : m_lists.earlier)
        earlier.append(rowFor(std::nullopt, item, std::nullopt));

    // A section that showed a gone row gets a list without it, and lays its rows out anew.
    for (ScheduledTaskRow *gone : std::as_const(m_rows))
        retireWidget(gone);
    m_rows = kept;
    // New rows have no parent until a section adds them here. A row that changes lists is taken
    // over by its new section, with its widget kept.
    m_today->setRows(today);
    m_week->setRows(week);
    m_earlier->setRows(earlier);
    // The week and earlier sections vanish when empty, heading included. Today's stays, so its
    // sentence shows while another section has rows.
    m_week->setVisible(!week.isEmpty());
    m_earlier->setVisible(!earlier.isEmpty());

    const bool empty = m_lists.isEmpty();
    m_scroll->setVisible(!empty);
    if (empty)
        showEmptyPage();
    else if (m_empty)
        m_empty->hide();
}

void ScheduledTasksView::showEmptyPage()
{
    const QString title = m_projectFilter ? QStringLiteral("No scheduled tasks for this project")
                                          : QStringLiteral("No scheduled tasks");
    // The page gets its title when it is built, so another title means another page; the same
    // title reuses the hidden one.
    if (m_empty && m_emptyTitle != title) {
        // Drops the name first, so that a search for "empty" finds only the new page should the
        // old one still exist.
        m_empty->setObjectName(QString());
        retireWidget(m_empty);
        m_empty = nullptr;
    }
    if (!m_empty) {
        m_emptyTitle = title;
        m_empty = new UnavailablePage(
            QStringLiteral("sparkles"), title, QStringLiteral("Add a task above, or make a schedule on Today."), this);
        m_empty->setObjectName(QStringLiteral("empty"));
        QPushButton *goToToday = m_empty->addButton(QStringLiteral("Go to Today"));
        goToToday->setObjectName(QStringLiteral("goToToday"));
        connect(goToToday, &QPushButton::clicked, this, [this] { m_state.setSelection(SidebarItem::today()); });
        m_layout->addWidget(m_empty, 1);
    }
    m_empty->show();
}

// Asks for the statuses afresh each time, since they can change while the lists stay the same.
void ScheduledTasksView::recount()
{
    const ScheduledTasksList::Counts counts = ScheduledTasksList::counts(m_lists, m_state.taskRunner().line(),
        matcher(), [this](const ClaudeAdvice::ScheduleItem &item) { return m_state.runStatus(item); });
    // Kept for Start All, whose click uses the startable items found here.
    m_counts = counts;
    const QString summary = ScheduledTasksList::summary(counts.running, counts.waiting);
    if (m_summary->text() != summary)
        m_summary->setText(summary);
    // One waiting task is enough, even with nothing running. Both counts respect the filter, so
    // under one the button appears only for that project's tasks, although confirming stops those
    // of all projects.
    m_stopAll->setVisible(counts.running + counts.waiting >= 1);
    m_startAll->setEnabled(!counts.startable.isEmpty());
}

void ScheduledTasksView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon was made with the button text colour of its time, so a new palette needs a new
    // icon.
    if (event->type() == QEvent::PaletteChange)
        m_startAll->setIcon(symbolIcon(QStringLiteral("play.fill"), palette().color(QPalette::ButtonText)));
}

void ScheduledTasksView::confirmStopAll()
{
    // The dialog doesn't block the code, so another request could arrive while it is open; that
    // one is ignored.
    if (m_confirmation)
        return;
    QMessageBox *box = plainMessageBox(this, QMessageBox::Warning, QStringLiteral("Stop all scheduled tasks?"),
        QStringLiteral("Their Claudes stop and their terminals close. Each chat stays in its project’s Chats tab."));
    QPushButton *stop = box->addButton(QStringLiteral("Stop All"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    // Cancel answers both Enter and Escape, so stopping takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_confirmation = box;
    // Every project's runs and the whole line, whatever the filter.
    connect(box, &QMessageBox::finished, this, [this, box, stop] {
        // Cleared however the dialog ends, or Stop All could never ask again.
        m_confirmation = nullptr;
        if (box->clickedButton() == stop)
            m_state.stopAllTasks();
    });
    // Returns at once; the answer arrives through `finished`, which is why the handler is
    // connected beforehand.
    box->open();
}

} // namespace quorvel
