/*
 * Checks how the state ties a planned schedule item to a project of the library and judges its
 * task open, done or gone. Projects are added to the fixture's library, a QUORVEL.md is written
 * into a project's folder where the test needs one, and a finished scan makes its content count.
 * The items are then built by hand, with or without a project identifier, and passed to the
 * state's two lookups. Order matters: a file written without a scan after it leaves the answer at
 * open.
 */
#include "AppStateFixture.h"

#include "QuorvelCore/Advice/SmartSchedule.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;

namespace {

// Passing no projectID leaves the project's name as the only way to find the project, so one
// helper serves both kinds of lookup.
ClaudeAdvice::ScheduleItem plannedTaskItem(std::optional<QUuid> projectID, const QString &project, const QString &task)
{
    ClaudeAdvice::ScheduleItem item;
    item.projectID = projectID;
    item.project = project;
    item.task = task;
    return item;
}

// A project of the fixture's library in a folder of its own, named `name`.
QUuid addPlannedTaskProject(AppStateFixture &fixture, const QString &folder, const QString &name)
{
    const QUuid id = fixture.library->addProject(fixture.data.mkdir(folder)).projectID;
    // The name is set apart from the folder, so two folders can carry the same name, which the
    // lookup by name needs for its duplicates.
    fixture.library->updateProject(id, [&](Project &project) { project.name = name; });
    return id;
}

// Turns a state into a word so that a failed EXPECT_STREQ prints "open" or "gone" instead of a
// number. A new state needs its own case here: two states without one would both give "?" and
// compare equal.
const char *taskStateName(ScheduleTaskState state)
{
    switch (state) {
    case ScheduleTaskState::open:
        return "open";
    case ScheduleTaskState::done:
        return "done";
    case ScheduleTaskState::gone:
        return "gone";
    }
    return "?";
}

TEST(AppStatePlannedTasks, ATaskIsOpenDoneOrGoneByTheProjectsLastScan)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QUuid id = addPlannedTaskProject(fixture, "app", "App");
    fixture.data.write("app/QUORVEL.md", "## Now\n"
                                         "- [ ] Ship the beta\n"
                                         "- [x] Ticked in place\n"
                                         "- [ ] Both open and ticked\n"
                                         "## Next\n"
                                         "- [ ] Moved to Next\n"
                                         "- [ ] Caf\xC3\xA9 menu\n"
                                         "## Blocked\n"
                                         "- [ ] Moved to Blocked\n"
                                         "## Done\n"
                                         "- [x] Finished earlier\n"
                                         "- A plain bullet under Done\n"
                                         "- [x] Both open and ticked\n");
    // The scan has to finish before the cases run, since the states come from the scanned content.
    ASSERT_TRUE(finish(state.scanInsights(*fixture.library->project(id), true)));

    struct Case {
        QString task;
        ScheduleTaskState expected;
    };
    // An open entry wins over a ticked one: "Both open and ticked" is unticked under Now and
    // ticked under Done, and counts as open. A tick under Now is enough for done, while a bullet
    // without a checkbox under Done is not. An unticked task under Blocked is gone. Apart from
    // canonical equivalence the text must match exactly, so another case, an added "!" or a
    // leading space each give gone.
    const Case cases[] = {
        {"Ship the beta", ScheduleTaskState::open},
        {"Moved to Next", ScheduleTaskState::open},
        {"Both open and ticked", ScheduleTaskState::open},
        // The same text with a combining accent (NFD) is the same task.
        {QString::fromUtf8("Cafe\xCC\x81 menu"), ScheduleTaskState::open},
        {"Ticked in place", ScheduleTaskState::done},
        {"Finished earlier", ScheduleTaskState::done},
        {"A plain bullet under Done", ScheduleTaskState::gone},
        {"Moved to Blocked", ScheduleTaskState::gone},
        {"Ship the beta!", ScheduleTaskState::gone},
        {"ship the beta", ScheduleTaskState::gone},
        {" Ship the beta", ScheduleTaskState::gone},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(taskStateName(state.taskState(plannedTaskItem(id, "App", c.task))), taskStateName(c.expected))
            << c.task.toStdString();
        EXPECT_STREQ(taskStateName(state.taskState(plannedTaskItem(std::nullopt, "App", c.task))), taskStateName(c.expected))
            << c.task.toStdString() << " found by the project's name";
    }
}

TEST(AppStatePlannedTasks, WithoutAProjectScanOrFileEveryTaskIsOpen)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QUuid unscanned = addPlannedTaskProject(fixture, "unscanned", "Unscanned");
    // Ticked under Now, this task would be done after a scan; open shows that the file is not read
    // when the state is asked.
    fixture.data.write("unscanned/QUORVEL.md", "## Now\n- [x] Gone already\n");
    const QUuid fileless = addPlannedTaskProject(fixture, "fileless", "Fileless");
    // The folder holds no QUORVEL.md, so the scan finishes with no file to look in.
    ASSERT_TRUE(finish(state.scanInsights(*fixture.library->project(fileless), true)));

    EXPECT_EQ(state.taskState(plannedTaskItem(unscanned, "Unscanned", "Gone already")), ScheduleTaskState::open);
    EXPECT_EQ(state.taskState(plannedTaskItem(fileless, "Fileless", "Anything")), ScheduleTaskState::open);
    // A fresh identifier belongs to no project, even though the name beside it does.
    EXPECT_EQ(state.taskState(plannedTaskItem(QUuid::createUuid(), "Fileless", "Anything")), ScheduleTaskState::open);
    EXPECT_EQ(state.taskState(plannedTaskItem(std::nullopt, "Nobody", "Anything")), ScheduleTaskState::open);
}

TEST(AppStatePlannedTasks, AProjectIsFoundByIdentifierElseByTheFirstOfItsName)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QUuid first = addPlannedTaskProject(fixture, "one", QString::fromUtf8("Caf\xC3\xA9"));
    const QUuid second = addPlannedTaskProject(fixture, "two", QString::fromUtf8("Caf\xC3\xA9"));
    const QUuid removed = addPlannedTaskProject(fixture, "three", "Gone");
    addPlannedTaskProject(fixture, "four", "Gone");
    // The fourth project keeps the name "Gone", so a lookup that fell back from the removed
    // identifier to the name would find it and fail the last check.
    fixture.library->removeProject(removed);

    // Both projects share this name and the first would win by name, so getting the second proves
    // that the identifier decides.
    EXPECT_EQ(state.project(plannedTaskItem(second, QString::fromUtf8("Caf\xC3\xA9"), "x"))->id, second);
    EXPECT_EQ(state.project(plannedTaskItem(std::nullopt, QString::fromUtf8("Caf\xC3\xA9"), "x"))->id, first);
    EXPECT_EQ(state.project(plannedTaskItem(std::nullopt, QString::fromUtf8("Cafe\xCC\x81"), "x"))->id, first)
        << "canonically equivalent names are equal";
    // Only the case of the first letter differs, and that is enough to find nothing.
    EXPECT_FALSE(state.project(plannedTaskItem(std::nullopt, QString::fromUtf8("caf\xC3\xA9"), "x")));
    EXPECT_FALSE(state.project(plannedTaskItem(removed, "Gone", "x")))
        << "an identifier never falls back to the name";
}

} // namespace
