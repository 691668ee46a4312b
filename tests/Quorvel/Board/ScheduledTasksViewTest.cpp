/*
 * Checks the scheduled tasks page at two levels. The first tests hand plain plans, runs and
 * statuses to the list functions and compare rows, counts and summary text, with no widget or
 * application state. The later ones build a view over a fixture with two scanned projects, change
 * the plan, the runs or the filter, and read the result back from the widgets. The view takes up
 * such changes when it is flushed, so a read must follow a flush; the summary, Start All and empty
 * page helpers flush by themselves, while row and section lookups do not.
 */
#include "Quorvel/Board/ScheduledTasksView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/AddTaskBar.h"
#include "Quorvel/Board/ScheduledTaskRow.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "../Tasks/RecordingTaskTerminals.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

using PageItem = ClaudeAdvice::ScheduleItem;
namespace List = ScheduledTasksList;

// The list tests mostly leave the project ID out, so a project is found by its name through the
// lookup they pass in; the page tests give the real ID.
PageItem pageItem(const QString &project, const QString &task, std::optional<QUuid> projectID = std::nullopt)
{
    PageItem item;
    item.projectID = projectID;
    item.project = project;
    item.task = task;
    return item;
}

// "<number> <task>" per row, "- <task>" without a number.
QStringList rowTexts(const QList<List::Row> &rows)
{
    QStringList texts;
    for (const List::Row &row : rows)
        texts << (row.number ? QString::number(*row.number) : QStringLiteral("-")) + " " + row.item.task;
    return texts;
}

QStringList taskTexts(const QList<PageItem> &items)
{
    QStringList texts;
    for (const PageItem &item : items)
        texts << item.task;
    return texts;
}

// Projects found by name among a fixed few; "Gone" is in no library.
List::ProjectOf pageProjects(const QHash<QString, QUuid> &ids)
{
    // The hash is captured by value, so the lookup may outlive the argument it was made from. It
    // goes by the project name alone and ignores an ID set on the item.
    return [ids](const PageItem &item) -> std::optional<QUuid> {
        if (!ids.contains(item.project))
            return std::nullopt;
        return ids.value(item.project);
    };
}

} // namespace

// Numbers belong to the whole plan: three tasks today take 1 to 3, so the week starts at 4.
TEST(ScheduledTasksListTest, NumbersBeforeFilteringAndWeekFollowsWholeToday)
{
    const QUuid b = QUuid::createUuid();
    const QHash<QString, QUuid> ids {{"P", QUuid::createUuid()}, {"Q", b}};
    ClaudeAdvice::Plan plan;
    plan.today = {pageItem("P", "A"), pageItem("Q", "B"), pageItem("P", "C")};
    plan.week = {pageItem("P", "D"), pageItem("P", "E"), pageItem("Q", "F"), pageItem("P", "G")};

    const List::Lists all = List::lists(plan, {}, List::projectMatch(std::nullopt, pageProjects(ids)));
    EXPECT_EQ(rowTexts(all.today), (QStringList {"1 A", "2 B", "3 C"}));
    EXPECT_EQ(rowTexts(all.week), (QStringList {"4 D", "5 E", "6 F", "7 G"}));

    // Only Q is shown here. B stays 2, and F stays 6, the three of today plus its third place in
    // the week; numbering after the filter would give 1 and 2.
    const List::Lists filtered = List::lists(plan, {}, List::projectMatch(b, pageProjects(ids)));
    EXPECT_EQ(rowTexts(filtered.today), QStringList {"2 B"});
    EXPECT_EQ(rowTexts(filtered.week), QStringList {"6 F"});
    EXPECT_EQ(taskTexts(filtered.all()), (QStringList {"B", "F"}));

    // An empty today: the week numbers from 1.
    ClaudeAdvice::Plan weekOnly;
    // The match below gets an empty project lookup, so without a filter it has to accept an item
    // without finding its project; a rejected D would leave no first row.
    weekOnly.week = plan.week;
    EXPECT_EQ(rowTexts(List::lists(weekOnly, {}, List::projectMatch(std::nullopt, {})).week).first(), "1 D");
}

TEST(ScheduledTasksListTest, EarlierRunsAreTheOnesOutsideThePlanSortedByCodePoint)
{
    // "Alpha" and "alpha" are two projects, which tells code point order from an order that
    // ignores case.
    const QUuid alpha = QUuid::createUuid();
    const QHash<QString, QUuid> ids {{"beta", QUuid::createUuid()}, {"Alpha", QUuid::createUuid()}, {"alpha", alpha}};
    const PageItem planned = pageItem("Alpha", "planned", ids.value("Alpha"));
    // The runs come unsorted, with the two of "alpha" apart, so a1 before a2 in the result shows
    // that the sort keeps the order of equal names.
    const QList<PageItem> runs {pageItem("beta", "b1"), pageItem("alpha", "a1"), planned, pageItem("Alpha", "A1"),
        pageItem("Gone", "g1"), pageItem("alpha", "a2")};
    ClaudeAdvice::Plan plan;
    plan.week = {planned};
    const List::Match everything = List::projectMatch(std::nullopt, pageProjects(ids));

    struct Case {
        const char *name;
        std::optional<ClaudeAdvice::Plan> plan;
        List::Match matches;
        QStringList tasks;
    };
    // By code point A (65) comes before G (71), a (97) and b (98), so "Gone" sorts ahead of
    // "alpha". Without a plan the planned run is listed too, before A1 because it stands before it
    // in the runs.
    const Case cases[] = {
        // Capitals before small letters; one project's runs keep their order.
        {"with a plan", plan, everything, {"A1", "g1", "a1", "a2", "b1"}},
        {"no schedule: every run", std::nullopt, everything, {"planned", "A1", "g1", "a1", "a2", "b1"}},
        // A run whose project left the library shows only without a filter.
        {"filtered", plan, List::projectMatch(alpha, pageProjects(ids)), {"a1", "a2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(taskTexts(List::earlier(runs, c.plan, c.matches)), c.tasks);
    }

    // Without a schedule the sections are empty but for the earlier runs.
    const List::Lists lists = List::lists(std::nullopt, runs, everything);
    EXPECT_TRUE(lists.today.isEmpty());
    EXPECT_TRUE(lists.week.isEmpty());
    // All six runs count as earlier: there is no plan to leave the planned one out, and no filter
    // to drop the one of "Gone".
    EXPECT_EQ(lists.earlier.size(), runs.size());
}

// Running and startable tasks are counted from the statuses of the listed items, waiting ones from
// the line. The order in which statuses are asked is recorded to show that each listed item is
// looked up a single time.
TEST(ScheduledTasksListTest, CountsAskEachStatusOnce)
{
    const QUuid mine = QUuid::createUuid();
    const QHash<QString, QUuid> ids {{"Mine", mine}, {"Other", QUuid::createUuid()}};
    const QHash<QString, TaskRunStatus> statuses {{"not started", TaskRunStatus::notStarted},
        {"working", TaskRunStatus::working}, {"ended", TaskRunStatus::ended}, {"waiting", TaskRunStatus::waiting},
        {"done", TaskRunStatus::done}, {"stopped", TaskRunStatus::stopped},
        {"needs you", TaskRunStatus(TaskRunStatus::needsYou, "Allow?")}, {"ready", TaskRunStatus::ready},
        {"starting", TaskRunStatus::starting}, {"week not started", TaskRunStatus::notStarted}};
    ClaudeAdvice::Plan plan;
    // The QLatin1String makes this a comparison of text; two plain char pointers would compare
    // addresses. The loop order fixes the indexes used below: 0 not started, 2 ended, 5 stopped.
    for (const char *task : {"not started", "working", "ended", "waiting", "done", "stopped"})
        plan.today << pageItem(task == QLatin1String("working") ? "Other" : "Mine", task);
    plan.week = {pageItem("Mine", "needs you"), pageItem("Mine", "week not started")};
    const QList<PageItem> runs {pageItem("Other", "ready"), pageItem("Mine", "starting")};
    // Just the first entry is also in the plan. The other two count as waiting through the line
    // alone, and no status is asked for them.
    const QList<PageItem> line {pageItem("Mine", "waiting"), pageItem("Other", "x"), pageItem("Gone", "y")};

    QStringList asked;
    const List::StatusOf statusOf = [&](const PageItem &item) {
        asked << item.task;
        return statuses.value(item.task);
    };
    struct Case {
        const char *name;
        std::optional<QUuid> filter;
        List::Counts counts;
    };
    // All projects: working, needs you, ready and starting make 4 running, and the line holds 3.
    // For "Mine", needs you and starting remain, with one in line. The startable tasks come from
    // today only, so "week not started" is in neither list.
    const Case cases[] = {
        {"all projects", std::nullopt, {4, 3, {plan.today[0], plan.today[2], plan.today[5]}}},
        {"one project", mine, {2, 1, {plan.today[0], plan.today[2], plan.today[5]}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one recorder, so the first case's questions must go before the second
        // is checked.
        asked.clear();
        const List::Match matches = List::projectMatch(c.filter, pageProjects(ids));
        const List::Lists lists = List::lists(plan, runs, matches);
        EXPECT_EQ(List::counts(lists, line, matches, statusOf), c.counts);
        // The order must match as well: ten items without a filter, eight for "Mine". The list
        // includes the earlier runs, where "ready" and "starting" come from.
        EXPECT_EQ(asked, taskTexts(lists.all()));
    }
}

// A zero count drops out together with its separator, and with both gone the rest begins with a
// capital. The 12 shows that the text prints the count it is given, without capping it at 3.
TEST(ScheduledTasksListTest, Summary)
{
    struct Case {
        qsizetype running;
        qsizetype waiting;
        const char *text;
    };
    const Case cases[] = {
        {2, 1, "2 running · 1 waiting · up to 3 at a time, one per project"},
        {0, 1, "1 waiting · up to 3 at a time, one per project"},
        {12, 0, "12 running · up to 3 at a time, one per project"},
        {0, 0, "Up to 3 at a time, one per project"},
    };
    // The expected texts hold a middle dot outside ASCII, hence the decoding from UTF-8.
    for (const Case &c : cases)
        EXPECT_EQ(List::summary(c.running, c.waiting), QString::fromUtf8(c.text)) << c.running << " " << c.waiting;
}

namespace {

// An application state over real project folders whose QUORVEL.md is scanned, a clock the
// test moves, and a recording terminal layer under the task runner.
struct ScheduledPageFixture {
    // Must stay declared before the state: members are initialized in declaration order, and the
    // state reference comes from app.make().
    AppStateFixture app;
    // The clock reads this member on each call, so a test moves time by assigning to it.
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    AppState &state;
    RecordingTaskTerminals *terminals = nullptr;
    QUuid atlas;
    QUuid beta;

    ScheduledPageFixture()
        : state(app.make())
    {
        // The clock captures this fixture's address, so a copied fixture would still read the time
        // of the first one.
        state.setClock([this] { return now; });
        terminals = &RecordingTaskTerminals::installIn(state.taskRunner());
        // An hour is far longer than a test takes, which leaves the ticks to the tests' own
        // raiseTick calls.
        state.taskRunner().setLoopInterval(1h);
        atlas = addProject("atlas", "Atlas", {"Write the docs", "Fix the build", "Ship it"});
        beta = addProject("beta", "Beta", {"Tidy up"});
    }

    // Registers the folder, renames the project, writes its task file and then scans it; the scan
    // has to come last to find the tasks. The checks are EXPECT because ASSERT returns without a
    // value and does not compile in a function that returns one.
    QUuid addProject(const QString &folderName, const QString &name, const QStringList &next)
    {
        const QString folder = app.data.mkdir(folderName);
        const QUuid id = app.library->addProject(folder).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        QByteArray text = "# " + name.toUtf8() + "\n\n## Next\n";
        for (const QString &task : next)
            text += "- [ ] " + task.toUtf8() + "\n";
        QFile file(folder + "/QUORVEL.md");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing writes out what is still buffered, so the scan reads the whole file.
        file.close();
        EXPECT_TRUE(finish(state.scanInsights(*app.library->project(id), true)));
        return id;
    }

    // Builds the item without planning it, for runs that no schedule holds. The project must be in
    // the library, as the lookup is dereferenced unchecked.
    PageItem item(const QUuid &project, const QString &task) const
    {
        return pageItem(app.library->project(project)->name, task, project);
    }
    // The task as the plan holds it, planned by hand.
    PageItem planned(const QUuid &project, const QString &task, bool today = true)
    {
        PageItem added = item(project, task);
        state.advice().addToSchedule(added, today);
        // Set on the returned copy after the item was handed over, so that the copy equals the
        // plan's entry.
        added.addedByYou = true;
        return added;
    }
};

void showPage(ScheduledTasksView &view)
{
    view.resize(1000, 800);
    view.show();
    view.flush();
}

QString summaryOf(ScheduledTasksView &view)
{
    view.flush();
    return widgetPart<QLabel>(view, "summary")->text();
}

bool startAllEnabled(ScheduledTasksView &view)
{
    view.flush();
    return widgetPart<QPushButton>(view, "startAll")->isEnabled();
}

// The texts of the empty page's labels, when it shows.
QStringList emptyPageTexts(ScheduledTasksView &view)
{
    // A missing page and a hidden one both give an empty list, so callers test for emptiness
    // instead of a pointer.
    view.flush();
    const QWidget *empty = view.findChild<QWidget *>("empty");
    if (!empty || !empty->isVisibleTo(&view))
        return {};
    QStringList texts;
    // Labels without text, such as one that only shows a picture, are left out, so the title is
    // the first entry.
    for (const QLabel *label : empty->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// The section whose box holds the row: "today", "week" or "earlier".
QString sectionOf(const ScheduledTasksView &view, const QWidget *row)
{
    // The three section boxes must exist even while hidden, since each lookup is dereferenced. A
    // row in none of them gives an empty string.
    for (const char *name : {"today", "week", "earlier"}) {
        if (view.findChild<QWidget *>(name)->isAncestorOf(row))
            return QString::fromLatin1(name);
    }
    return {};
}

void clickMessageButton(QMessageBox *box, const QString &text)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(box);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            // Returns right after the click, which may close the box, rather than going on through
            // its buttons.
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

TEST(ScheduledTasksViewTest, EmptyPageNamesTheFilterAndGoesToToday)
{
    ScheduledPageFixture f;
    ScheduledTasksView view(f.state, std::nullopt);
    showPage(view);
    EXPECT_TRUE(widgetPartShows(view, "addTaskBar"));
    EXPECT_EQ(summaryOf(view), "Up to 3 at a time, one per project");
    EXPECT_FALSE(widgetPartShows(view, "stopAll"));
    EXPECT_FALSE(widgetPartShows(view, "sections"));
    EXPECT_EQ(
        emptyPageTexts(view), (QStringList {"No scheduled tasks", "Add a task above, or make a schedule on Today."}));
    widgetPart<QPushButton>(view, "goToToday")->click();
    EXPECT_EQ(f.state.selection(), SidebarItem::today());

    // Another project's task: the page of a project without one stays empty, and says so.
    f.planned(f.atlas, "Write the docs");
    // The filter also reaches the add bar, whose board project follows it. Atlas's task exists but
    // does not match, so the empty page stays with another title.
    view.setProjectFilter(f.beta);
    EXPECT_EQ(view.addTaskBar()->boardProject(), f.beta);
    EXPECT_EQ(emptyPageTexts(view).value(0), "No scheduled tasks for this project");
    view.setProjectFilter(std::nullopt);
    EXPECT_TRUE(emptyPageTexts(view).isEmpty());
    EXPECT_TRUE(widgetPartShows(view, "sections"));
}

TEST(ScheduledTasksViewTest, RunsWithoutScheduleShowUnderEarlierPlan)
{
    ScheduledPageFixture f;
    ScheduledTasksView view(f.state, std::nullopt);
    showPage(view);
    // Made with item() and not planned(), so that starting it leaves the state without a schedule,
    // as asserted below.
    const PageItem run = f.item(f.beta, "Tidy up");
    f.state.startTask(run);
    ASSERT_FALSE(f.state.advice().schedule());

    view.flush();
    EXPECT_TRUE(widgetPartShows(view, "today"));
    EXPECT_TRUE(widgetPartShows(*view.findChild<QWidget *>("today"), "emptyText"));
    EXPECT_EQ(
        widgetPart<QLabel>(view, "emptyText")->text(), "No tasks for today. Add one, or move one here from This week.");
    // Start All looks at today's tasks only, and the one run is not among them.
    EXPECT_FALSE(startAllEnabled(view));
    EXPECT_FALSE(widgetPartShows(view, "week"));
    EXPECT_TRUE(widgetPartShows(view, "earlier"));
    ScheduledTaskRow *row = view.row(run.id());
    ASSERT_TRUE(row);
    EXPECT_EQ(sectionOf(view, row), "earlier");
    EXPECT_EQ(row->number(), std::nullopt);
    // The answer has three values: true for today, false for the week, and none for a run outside
    // the plan.
    EXPECT_EQ(row->inToday(), std::nullopt);
    EXPECT_EQ(summaryOf(view), "1 running · up to 3 at a time, one per project");
    EXPECT_TRUE(widgetPartShows(view, "stopAll"));
}

TEST(ScheduledTasksViewTest, SectionsNumberThePlanAndKeepTheirRows)
{
    ScheduledPageFixture f;
    const PageItem docs = f.planned(f.atlas, "Write the docs");
    const PageItem build = f.planned(f.atlas, "Fix the build", false);
    const PageItem tidy = f.planned(f.beta, "Tidy up", false);
    ScheduledTasksView view(f.state, std::nullopt);
    showPage(view);

    EXPECT_FALSE(widgetPartShows(*view.findChild<QWidget *>("today"), "emptyText"));
    EXPECT_TRUE(widgetPartShows(view, "week"));
    EXPECT_FALSE(widgetPartShows(view, "earlier"));
    ScheduledTaskRow *docsRow = view.row(docs.id());
    ScheduledTaskRow *buildRow = view.row(build.id());
    ScheduledTaskRow *tidyRow = view.row(tidy.id());
    ASSERT_TRUE(docsRow && buildRow && tidyRow);
    EXPECT_EQ(sectionOf(view, docsRow), "today");
    EXPECT_EQ(docsRow->number(), 1);
    EXPECT_EQ(sectionOf(view, tidyRow), "week");
    // One task today plus second place in the week makes 3.
    EXPECT_EQ(tidyRow->number(), 3);
    EXPECT_EQ(tidyRow->inToday(), false);

    // The filter keeps the numbers and the shown rows.
    view.setProjectFilter(f.beta);
    // Compares pointers: the row that stays on the page must be the same widget, not a new one
    // with equal content.
    EXPECT_EQ(view.row(tidy.id()), tidyRow);
    EXPECT_EQ(tidyRow->number(), 3);
    EXPECT_FALSE(view.row(docs.id()));
    EXPECT_TRUE(widgetPartShows(*view.findChild<QWidget *>("today"), "emptyText"));
    view.setProjectFilter(std::nullopt);
    // Fetched again because the filter took these rows off the page, so the old pointers may be
    // dead. The Beta row was kept and its pointer still holds.
    docsRow = view.row(docs.id());
    buildRow = view.row(build.id());
    ASSERT_TRUE(docsRow && buildRow);

    // A run that a new plan dropped moves to the earlier runs in its same row; a moved task
    // keeps its row too; a tick makes nothing.
    f.state.startTask(docs);
    // Started first, then removed: the run is what keeps the task on the page once the plan has
    // dropped it.
    f.state.advice().removeFromSchedule(docs);
    f.state.advice().moveInSchedule(build, true);
    view.flush();
    // Widgets given up with deleteLater live until this event is delivered. Without it they would
    // still be in the count below and could vanish before the second count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype objects = view.findChildren<QObject *>().size();
    EXPECT_EQ(view.row(docs.id()), docsRow);
    EXPECT_EQ(sectionOf(view, docsRow), "earlier");
    EXPECT_EQ(docsRow->number(), std::nullopt);
    EXPECT_EQ(view.row(build.id()), buildRow);
    EXPECT_EQ(sectionOf(view, buildRow), "today");
    EXPECT_EQ(buildRow->number(), 1);
    // Was 3; with only the moved task in today, the first task of the week is now 2.
    EXPECT_EQ(tidyRow->number(), 2);
    EXPECT_FALSE(widgetPartShows(*view.findChild<QWidget *>("today"), "emptyText"));
    EXPECT_EQ(summaryOf(view), "1 running · up to 3 at a time, one per project");

    // Time moves on before the tick, so the rows are refreshed at a new time, yet the number of
    // objects must not change.
    f.now = f.now.addSecs(30);
    f.state.taskRunner().raiseTick();
    view.flush();
    EXPECT_EQ(view.findChildren<QObject *>().size(), objects);

    // Stopped, the dropped task leaves the page with its row.
    QPointer<ScheduledTaskRow> stopped = docsRow;
    f.state.stopTask(docs);
    view.flush();
    EXPECT_FALSE(view.row(docs.id()));
    EXPECT_FALSE(widgetPartShows(view, "earlier"));
    // A row goes in two steps: the flush takes it off the page, and this delivers its deletion,
    // after which the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stopped.isNull());
}

TEST(ScheduledTasksViewTest, StartAllStartsTodaysStartableTasks)
{
    ScheduledPageFixture f;
    const PageItem docs = f.planned(f.atlas, "Write the docs");
    const PageItem build = f.planned(f.atlas, "Fix the build");
    const PageItem tidy = f.planned(f.beta, "Tidy up");
    const PageItem later = f.planned(f.atlas, "Ship it", false);
    ScheduledTasksView view(f.state, std::nullopt);
    showPage(view);
    const QPushButton *startAll = widgetPart<QPushButton>(view, "startAll");
    EXPECT_EQ(startAll->text(), "Start All");
    EXPECT_EQ(startAll->toolTip(),
        plainToolTip("Start today’s tasks that aren’t running, up to 3 at a time and one per project"));
    EXPECT_TRUE(startAllEnabled(view));

    widgetPart<QPushButton>(view, "startAll")->click();
    // One per project: Atlas's second task waits; the week's task is not started.
    ASSERT_EQ(f.terminals->tabs.size(), 2);
    // The tabs follow the plan's order. The second Atlas task, which has to wait, does not hold
    // back the Beta task behind it.
    EXPECT_EQ(f.terminals->tabs[0].task, "Write the docs");
    EXPECT_EQ(f.terminals->tabs[1].task, "Tidy up");
    EXPECT_TRUE(f.state.taskRunner().isInLine(build));
    EXPECT_FALSE(f.state.taskRunner().runs().contains(later.id()));
    EXPECT_EQ(summaryOf(view), "2 running · 1 waiting · up to 3 at a time, one per project");
    // Each of today's tasks is now running or in line, so nothing is left to start.
    EXPECT_FALSE(startAllEnabled(view));

    // A stopped task can start again.
    f.state.stopTask(tidy);
    EXPECT_TRUE(startAllEnabled(view));
    // The filtered page starts its own project's tasks only.
    f.state.removeFromLine(build);
    // The waiting task left the line first; otherwise stopping this one would free Atlas for it,
    // and it could start and spoil the tab count below.
    f.state.stopTask(docs);
    view.setProjectFilter(f.beta);
    widgetPart<QPushButton>(view, "startAll")->click();
    // Closed tabs stay in the recording, so the restarted task is the third entry, at index 2.
    ASSERT_EQ(f.terminals->tabs.size(), 3);
    EXPECT_EQ(f.terminals->tabs[2].task, "Tidy up");
    // Both Atlas tasks could start again, but the Beta page neither started them nor put them in
    // line.
    EXPECT_TRUE(f.state.taskRunner().line().isEmpty());
    EXPECT_FALSE(startAllEnabled(view));
}

// The page shows Beta alone, and its summary counts Beta alone, but Stop All also ends the Atlas
// run and empties the whole line.
TEST(ScheduledTasksViewTest, StopAllOfAFilteredPageStopsEveryProject)
{
    ScheduledPageFixture f;
    const PageItem docs = f.planned(f.atlas, "Write the docs");
    const PageItem tidy = f.planned(f.beta, "Tidy up");
    f.state.startTask(docs);
    // Beta is busy with an agent started by hand, so its task waits.
    f.terminals->handStarted.append(
        {QUuid::createUuid(), f.beta, QStringLiteral("session"), ClaudeActivity::working(), CodingAgent::claude});
    f.state.startTask(tidy);
    ASSERT_TRUE(f.state.taskRunner().isInLine(tidy));

    // Held by reference so that later checks see the tab close. No task is started after this, so
    // the list does not grow under it.
    const RecordingTaskTerminals::Tab &docsTab = f.terminals->tabs.at(0);
    ScheduledTasksView view(f.state, f.beta);
    showPage(view);
    EXPECT_EQ(summaryOf(view), "1 waiting · up to 3 at a time, one per project");
    ASSERT_TRUE(widgetPartShows(view, "stopAll"));

    widgetPart<QPushButton>(view, "stopAll")->click();
    // The click returns while the box is still open, so the test can read its texts and answer it.
    QMessageBox *box = view.stopAllConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Stop all scheduled tasks?");
    EXPECT_EQ(box->informativeText(),
        "Their Claudes stop and their terminals close. Each chat stays in its project’s Chats tab.");
    clickMessageButton(box, "Cancel");
    // Cancel must leave both the running task and the waiting one as they were.
    EXPECT_TRUE(docsTab.open);
    EXPECT_TRUE(f.state.taskRunner().isInLine(tidy));

    widgetPart<QPushButton>(view, "stopAll")->click();
    // The box is asked for again, since this click opens a new question and the earlier pointer
    // belongs to the answered one.
    clickMessageButton(view.stopAllConfirmation(), "Stop All");
    EXPECT_FALSE(docsTab.open);
    EXPECT_EQ(f.state.runStatus(docs), TaskRunStatus::stopped);
    EXPECT_TRUE(f.state.taskRunner().line().isEmpty());
    EXPECT_EQ(summaryOf(view), "Up to 3 at a time, one per project");
    EXPECT_FALSE(widgetPartShows(view, "stopAll"));
}
