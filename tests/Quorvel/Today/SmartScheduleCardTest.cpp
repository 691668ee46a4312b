/*
 * Checks the schedule card against a runner that holds each `claude` run until the test releases
 * it with an answer or an error. The fixture builds a real advice store around that runner and
 * hands it to the application state, so a request passes from the card through the store to the
 * runner and back. Some tests ask for a plan, others save an answers file first and let the store
 * start from it, which has to happen before make(). Background work is awaited with waitUntil, and
 * card.flush() then applies the pending redraw before the widgets are read. The clock reads a
 * field of the fixture, so a test can move time forward.
 */
#include "Quorvel/Today/SmartScheduleCard.h"

#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Today/ScheduleRow.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "../Tasks/RecordingTaskTerminals.h"
#include "support/EventLoopWait.h"
#include "support/HeldClaudeRunner.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace quorvel;
using quorvel::test::waitUntil;
using quorvel::test::HeldClaudeRunner;
using quorvel::test::widgetPart;
using quorvel::test::widgetPartShows;

namespace {

// Wraps the given JSON in the envelope of a successful run, with the plan under structured_output.
// The argument is inserted as it is, so it has to be a complete JSON value.
ProcessOutcome scheduleAnswered(const QByteArray &structured)
{
    ProcessResult result;
    result.standardOutput = R"({"type":"result","is_error":false,"result":"",)" R"("structured_output":)" + structured
        + "}";
    return result;
}

// An application state whose advice store runs `claude` through the gated runner, with
// the answers file in the fixture's folder.
struct ScheduleCardFixture {
    test::AppStateFixture app;
    // Shared between the fixture and the command line object inside the store, so the test can
    // release runs while the store is using the runner.
    std::shared_ptr<HeldClaudeRunner> runner = std::make_shared<HeldClaudeRunner>();
    // The fixture owns the store, and app.advice only borrows it.
    std::unique_ptr<ClaudeAdviceStore> store;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC);

    // The order matters. Closing the runner comes first, so no held run is left waiting. The state
    // goes next, while the store it borrows still exists: store is declared after app and would
    // otherwise be destroyed before it.
    ~ScheduleCardFixture()
    {
        runner->closeAll();
        app.state.reset();
    }

    QString answersPath() const { return app.data.filePath("claude-answers.json"); }

    // The store has to be in app.advice before app.make() builds the state. A test that starts
    // from a saved schedule writes the answers file before calling this.
    AppState &make()
    {
        store = std::make_unique<ClaudeAdviceStore>(
            answersPath(), ClaudeCLI(runner, app.data.mkdir("home"), [](const QString &path) {
                // Accepts any path that ends in /claude, so the program counts as found although
                // no such file exists in the home folder.
                return path.endsWith("/claude");
            }));
        app.advice = store.get();
        AppState &state = app.make();
        // Captures the fixture and not the time, so a later change of now is seen at the next
        // reading of the clock.
        state.setClock([this] { return now; });
        return state;
    }

    // A project of that name whose folder holds this QUORVEL.md.
    QUuid addProject(const QString &name, const QByteArray &file)
    {
        const QString folder = app.data.mkdir(name);
        QFile out(folder + "/QUORVEL.md");
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closed before the folder is added, so the text has left the buffer and can be read from
        // disk.
        out.close();
        const QUuid id = app.library->addProject(folder).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        return id;
    }
};

// Leaves projectID unset. A test that wants the row tied to a project in the library has to fill
// it in.
ClaudeAdvice::ScheduleItem cardItem(const QString &project, const QString &task, QStringList reasons = {})
{
    ClaudeAdvice::ScheduleItem item;
    item.project = project;
    item.task = task;
    item.reasons = std::move(reasons);
    return item;
}

// Gives the mark and task of the visible rows of one list, in the order findChildren finds them.
// The mark is read from the label, the task from the row's data.
QList<QPair<QString, QString>> scheduleRowsOf(const QWidget &card, const char *list)
{
    QList<QPair<QString, QString>> rows;
    for (const ScheduleRow *row : card.findChildren<ScheduleRow *>()) {
        // Rows with reasons are today's. For "week" such a row gives true == true and is skipped;
        // for "today" it gives false == true and stays.
        if (!row->isVisibleTo(&card) || (QByteArray(list) == "week") == row->row().showsReasons)
            continue;
        rows.append({widgetPart<QLabel>(*row, "mark")->text(), row->row().item.task});
    }
    return rows;
}

} // namespace

TEST(SmartScheduleCardTest, MakeScheduleShowsPlanningThenThePlanAndAFailedRetryKeepsIt)
{
    ScheduleCardFixture fixture;
    fixture.addProject("App", "## Now\n- [ ] Write the intro\n");
    AppState &state = fixture.make();
    SmartScheduleCard card(state);
    card.resize(500, 400);
    card.show();

    auto *button = widgetPart<QPushButton>(card, "planButton");
    EXPECT_EQ(button->text(), "Make Schedule");
    EXPECT_TRUE(widgetPartShows(card, "introduction"));
    EXPECT_FALSE(widgetPartShows(card, "options"));
    EXPECT_FALSE(widgetPartShows(card, "madeAt"));
    EXPECT_FALSE(widgetPartShows(card, "planning"));

    button->click();
    card.flush();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(widgetPartShows(card, "planning"));
    EXPECT_FALSE(widgetPartShows(card, "introduction"));
    // A run can be released only once it has reached the runner, and the request gets there in its
    // own time.
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->runs().size() == 1; }));
    // T1 is "Write the intro", the only open task, so the plan has exactly one row.
    fixture.runner->release(scheduleAnswered(R"({"today":[{"task":"T1","reasons":["Soon due"]}],"week":[]})"));
    ASSERT_TRUE(waitUntil([&] { return state.advice().schedule().has_value(); }));
    card.flush();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Plan Again");
    EXPECT_TRUE(widgetPartShows(card, "options"));
    EXPECT_TRUE(widgetPart<QLabel>(card, "madeAt")->text().startsWith("Made "));
    EXPECT_EQ(scheduleRowsOf(card, "today"), (QList<QPair<QString, QString>>{{"1", "Write the intro"}}));

    // Planning again over the plan hides it and its time, not the options.
    button->click();
    card.flush();
    // The old schedule is only hidden while the new request runs. The failed second run below
    // brings it back together with its time.
    EXPECT_FALSE(widgetPartShows(card, "plan"));
    EXPECT_FALSE(widgetPartShows(card, "madeAt"));
    EXPECT_TRUE(widgetPartShows(card, "options"));
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->runs().size() == 2; }));
    // The second run ends with an error instead of an answer. The problem and the earlier plan
    // then show side by side.
    fixture.runner->release(unexpected(ProcessRunError::timedOut()));
    ASSERT_TRUE(waitUntil([&] { return !state.advice().isRunning(ClaudeAdvice::Kind::smartSchedule); }));
    card.flush();
    EXPECT_TRUE(widgetPartShows(card, "problem"));
    EXPECT_EQ(widgetPart<QLabel>(card, "problem")->text(), *state.advice().problem(ClaudeAdvice::Kind::smartSchedule));
    EXPECT_TRUE(widgetPartShows(card, "plan"));
    EXPECT_TRUE(widgetPartShows(card, "madeAt"));
}

TEST(SmartScheduleCardTest, AFailedFirstRequestShowsOnlyTheProblem)
{
    ScheduleCardFixture fixture;
    fixture.addProject("App", "## Now\n- [ ] Write the intro\n");
    AppState &state = fixture.make();
    SmartScheduleCard card(state);
    card.show();
    // Asks for the plan directly, without the button.
    card.plan();
    ASSERT_TRUE(waitUntil([&] { return fixture.runner->runs().size() == 1; }));
    fixture.runner->release(unexpected(ProcessRunError::timedOut()));
    ASSERT_TRUE(waitUntil([&] { return !state.advice().isRunning(ClaudeAdvice::Kind::smartSchedule); }));
    card.flush();
    EXPECT_TRUE(widgetPartShows(card, "problem"));
    // The introduction stays away although there is no plan, so the problem stands alone.
    EXPECT_FALSE(widgetPartShows(card, "introduction"));
    EXPECT_FALSE(widgetPartShows(card, "plan"));
    EXPECT_EQ(widgetPart<QPushButton>(card, "planButton")->text(), "Make Schedule");
    EXPECT_TRUE(widgetPart<QPushButton>(card, "planButton")->isEnabled());
}

TEST(SmartScheduleCardTest, AHandMadeScheduleNumbersTheWeekOnAndKeepsTheWeekOpenAcrossCards)
{
    ScheduleCardFixture fixture;
    ClaudeAdviceStore::Schedule schedule;
    // This date stands for "no planning time", which is why the card shows no "Made" line for the
    // schedule.
    schedule.askedAt = ClaudeAnswersFile::distantPast();
    schedule.plan.today = {cardItem("Ghost", "one", {"first"}), cardItem("Ghost", "two"), cardItem("Ghost", "three")};
    // The numbering runs on from today's list: after three tasks there, these two get 4 and 5.
    schedule.plan.week = {cardItem("Ghost", "four", {"why", "not"}), cardItem("Ghost", "five")};
    schedule.waiting = {{"Lamp", "needs parts"}};
    // Written before make(), so the new store finds a finished schedule and no run is needed.
    ClaudeAnswersFile::save(fixture.answersPath(), {schedule, std::nullopt});
    AppState &state = fixture.make();

    {
        // Lives only in this block. The card made after it shares nothing with it but the state.
        SmartScheduleCard card(state);
        card.show();
        EXPECT_FALSE(widgetPartShows(card, "madeAt")) << "a hand-made schedule has no planning time";
        EXPECT_EQ(widgetPart<QPushButton>(card, "planButton")->text(), "Plan Again");
        EXPECT_TRUE(widgetPartShows(card, "options"));
        EXPECT_EQ(scheduleRowsOf(card, "today"),
                  (QList<QPair<QString, QString>>{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
        auto *disclosure = widgetPart<QToolButton>(card, "weekDisclosure");
        // Tasks and waiting projects are counted separately: two entries in the week, one in the
        // waiting list.
        EXPECT_EQ(disclosure->text(), QString::fromUtf8("This week: 2 more tasks \u00B7 1 waiting"));
        EXPECT_FALSE(widgetPartShows(card, "weekList"));
        disclosure->click();
        card.flush();
        EXPECT_TRUE(widgetPartShows(card, "weekList"));
        EXPECT_EQ(scheduleRowsOf(card, "week"), (QList<QPair<QString, QString>>{{"4", "four"}, {"5", "five"}}));
        const auto bullets = widgetPart<QWidget>(card, "weekList")->findChildren<QLabel *>("bulletText");
        // The week's first task has the reasons "why" and "not", yet only the waiting line appears
        // as a bullet. Reasons are shown for today's tasks alone.
        ASSERT_EQ(bullets.size(), 1);
        EXPECT_EQ(bullets.first()->text(), "Lamp: needs parts");
        // A project not in the library: plain name, no control, open so it is next.
        const ScheduleRow *first = card.findChildren<ScheduleRow *>().first();
        EXPECT_EQ(first->look().control, SmartScheduleContent::RowLook::Control::none);
        EXPECT_FALSE(first->look().nameIsLink);
    }
    // A new card finds the week already open, so that choice has to be kept outside the card that
    // was clicked.
    SmartScheduleCard reopened(state);
    reopened.show();
    EXPECT_TRUE(widgetPartShows(reopened, "weekList"));
}

TEST(SmartScheduleCardTest, RowsOfAKnownProjectOfferStartToTheNextTaskAndTurnIntoDoneMarks)
{
    ScheduleCardFixture fixture;
    const QUuid id = fixture.addProject("App", "## Now\n- [x] Done one\n- [ ] Open two\n- [ ] Open three\n");
    ClaudeAdviceStore::Schedule schedule;
    schedule.askedAt = fixture.now.addSecs(-300);
    // Covers one ticked task, two open ones and one that has no line in the project's file.
    for (const char *task : {"Done one", "Open two", "Open three", "Vanished"}) {
        ClaudeAdvice::ScheduleItem item = cardItem("App", task, {"because"});
        // Ties the entry to the library's project. Without it the row would be treated like the
        // "Ghost" rows, with no control and no link.
        item.projectID = id;
        schedule.plan.today << item;
    }
    ClaudeAnswersFile::save(fixture.answersPath(), {schedule, std::nullopt});
    AppState &state = fixture.make();
    const Project project = *fixture.app.library->project(id);
    // The scan has to finish before the card is made, because the rows take their done, open or
    // gone state from what it read.
    ASSERT_TRUE(test::finish(state.scanInsights(project, true)));

    SmartScheduleCard card(state);
    card.show();
    card.flush();
    // Puts recorded terminals in place of real ones, so a start leaves a tab the test can inspect
    // and change.
    test::RecordingTaskTerminals &terminals = test::RecordingTaskTerminals::installIn(state.taskRunner());
    using Control = SmartScheduleContent::RowLook::Control;
    using Mark = SmartScheduleContent::RowLook::Mark;
    QList<std::tuple<Mark, Control, bool>> looks;
    const auto rows = card.findChildren<ScheduleRow *>();
    ASSERT_EQ(rows.size(), 4);
    for (const ScheduleRow *row : rows)
        looks.append({row->look().mark, row->look().control, row->look().struck});
    // Only the first open task gets the prominent start; the next one gets the small icon. Done
    // and vanished tasks are both struck through and offer no control, but their marks differ.
    EXPECT_EQ(looks, (QList<std::tuple<Mark, Control, bool>>{{Mark::done, Control::none, true},
                                                              {Mark::openNumber, Control::startProminent, false},
                                                              {Mark::openNumber, Control::startIcon, false},
                                                              {Mark::goneNumber, Control::none, true}}));
    EXPECT_TRUE(widgetPart<QLabel>(card, "madeAt")->text().startsWith("Made "));
    // Start starts the task in a new tab and shows it; the row then offers Show.
    state.setSelection(SidebarItem::today());
    // The row pointers from above are used until the end of the test, so the card has to update
    // its rows in place and not replace them when it redraws.
    widgetPart<QPushButton>(*rows.at(1), "start")->click();
    ASSERT_EQ(terminals.tabs.size(), 1);
    EXPECT_EQ(terminals.tabs.first().task, "Open two");
    EXPECT_EQ(terminals.selected, terminals.tabs.first().id);
    // The test selected Today just before the click, so this shows that the start itself moved the
    // selection to the project.
    EXPECT_EQ(state.selection(), SidebarItem::project(id));
    card.flush();
    EXPECT_EQ(rows.at(1)->look().control, Control::show);
    // A run that never reports ends when its start grace is over: the loop's tick redraws it.
    terminals.change(terminals.tabs.first().id, [](auto &tab) { tab.program = false; });
    card.flush();
    // The tab's program has ended, but the clock has not moved, so the start grace still counts
    // the task as running.
    EXPECT_EQ(rows.at(1)->look().control, Control::show);
    // Twenty seconds take the clock past the grace. Time alone redraws nothing, which is why the
    // tick is raised before the flush.
    fixture.now = fixture.now.addSecs(20);
    state.taskRunner().raiseTick();
    card.flush();
    EXPECT_EQ(rows.at(1)->look().control, Control::startProminent);
    // Show brings the tab forward again.
    state.setSelection(SidebarItem::today());
    // Cleared so that the check after the click can pass only if Show selects the tab again.
    terminals.selected.reset();
    // With its program running again, the same tab counts as the task's run, and the row goes back
    // from Start to Show.
    terminals.change(terminals.tabs.first().id, [](auto &tab) { tab.program = true; });
    state.taskRunner().raiseTick();
    card.flush();
    widgetPart<QPushButton>(*rows.at(1), "show")->click();
    EXPECT_EQ(terminals.selected, terminals.tabs.first().id);

    // The project's name opens it.
    state.setSelection(SidebarItem::today());
    widgetPart<QToolButton>(*rows.at(1), "projectLink")->click();
    EXPECT_EQ(state.selection(), SidebarItem::project(id));
}

TEST(SmartScheduleCardTest, TodayFinishedShowsTheNoteAndLetsTheStorePlanOnlyWhenPlanningByItself)
{
    for (const bool automatic : {true, false}) {
        ScheduleCardFixture fixture;
        // "Ship" is ticked and is the only task in the saved plan, so today counts as done.
        // "Later" stays open and gives a new plan something to choose.
        const QUuid id = fixture.addProject("App", "## Now\n- [x] Ship\n- [ ] Later\n");
        ClaudeAdviceStore::Schedule schedule;
        schedule.askedAt = fixture.now.addSecs(-3600);
        ClaudeAdvice::ScheduleItem item = cardItem("App", "Ship");
        item.projectID = id;
        schedule.plan.today << item;
        ClaudeAnswersFile::save(fixture.answersPath(), {schedule, std::nullopt});
        AppState &state = fixture.make();
        PageLayout layout = state.pageLayout();
        layout.smartScheduleAutomatic = automatic;
        state.setPageLayout(layout);
        ASSERT_TRUE(test::finish(state.scanInsights(*fixture.app.library->project(id), true)));
        // Makes sure the starting point is right; otherwise the case without automatic planning
        // could pass for the wrong reason.
        ASSERT_TRUE(state.smartScheduleTodayIsDone());

        SmartScheduleCard card(state);
        EXPECT_FALSE(state.advice().isRunning(ClaudeAdvice::Kind::smartSchedule)) << "nothing before it is shown";
        card.show();
        // Checked straight after show() without waiting, so the request has to begin while the
        // card is being shown.
        EXPECT_EQ(state.advice().isRunning(ClaudeAdvice::Kind::smartSchedule), automatic);
        if (automatic) {
            ASSERT_TRUE(waitUntil([&] { return fixture.runner->runs().size() == 1; }));
            // The ticked task gets no number, so T1 now means "Later".
            fixture.runner->release(scheduleAnswered(R"({"today":[{"task":"T1","reasons":[]}],"week":[]})"));
            ASSERT_TRUE(waitUntil([&] { return !state.advice().isRunning(ClaudeAdvice::Kind::smartSchedule); }));
            // value(0) gives an empty item when the list is empty, so a missing plan fails the
            // comparison instead of reading out of range.
            EXPECT_EQ(state.advice().schedule()->plan.today.value(0).task, "Later");
            // The note belongs to the other setting, where the card waits for the user to press
            // the button.
            continue;
        }
        EXPECT_TRUE(widgetPartShows(card, "doneNote"));
        EXPECT_EQ(widgetPart<QLabel>(card, "doneNote")->text(),
                  QString::fromUtf8("Today\u2019s tasks are done. Press Plan Again for more."));
    }
}

TEST(SmartScheduleCardTest, ATaskPlannedTwiceKeepsOneRowPerEntryAcrossRebuilds)
{
    ScheduleCardFixture fixture;
    ClaudeAdviceStore::Schedule schedule;
    schedule.askedAt = ClaudeAnswersFile::distantPast();
    // The first two entries are equal in every field, so project and task together cannot tell
    // their rows apart. Each still needs a row and a number of its own.
    schedule.plan.today = {cardItem("Ghost", "one"), cardItem("Ghost", "one"), cardItem("Ghost", "two")};
    ClaudeAnswersFile::save(fixture.answersPath(), {schedule, std::nullopt});
    AppState &state = fixture.make();
    SmartScheduleCard card(state);
    card.show();
    const QList<QPair<QString, QString>> expected{{"1", "one"}, {"2", "one"}, {"3", "two"}};
    EXPECT_EQ(scheduleRowsOf(card, "today"), expected);
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        PageLayout layout = state.pageLayout();
        // Flipping this setting serves only to change the state and make the card rebuild. Two
        // rounds cover both directions and end at the starting value.
        layout.smartScheduleAutomatic = !layout.smartScheduleAutomatic;
        state.setPageLayout(layout);
        card.flush();
        EXPECT_EQ(scheduleRowsOf(card, "today"), expected);
        // Counts hidden rows as well, which scheduleRowsOf leaves out, so rows left over from an
        // earlier build would be noticed.
        EXPECT_EQ(card.findChildren<ScheduleRow *>().size(), 3);
    }
}
