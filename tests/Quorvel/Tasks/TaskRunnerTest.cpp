#include "Quorvel/Tasks/TaskRunner.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"

#include "../App/AppStateFixture.h"
#include "RecordingTaskTerminals.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace quorvel {
void PrintTo(const TaskRunStatus &status, std::ostream *out)
{
    *out << "status " << int(status.kind());
    if (status.kind() == TaskRunStatus::needsYou)
        *out << " \"" << status.message().toStdString() << '"';
}
} // namespace quorvel

namespace {

using RunItem = ClaudeAdvice::ScheduleItem;

// An application state over real projects in a temporary folder, each with its QUORVEL.md
// scanned into the insights store, a clock the test moves, and a recording terminal layer.
struct RunnerFixture {
    AppStateFixture app;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    AppState &state;
    RecordingTaskTerminals *terminals = nullptr;

    RunnerFixture()
        : state(app.make())
    {
        state.setClock([this] { return now; });
        terminals = &RecordingTaskTerminals::installIn(runner());
        // Passes come only when a test asks for them (passes()).
        runner().setLoopInterval(1h);
    }

    TaskRunner &runner() { return state.taskRunner(); }

    // A project of that name whose QUORVEL.md lists the tasks open under Next, scanned.
    QUuid addProject(const QString &name, const QStringList &next, const QStringList &now = {})
    {
        const QString folder = app.data.mkdir(name);
        const QUuid id = app.library->addProject(folder).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        writeTasks(id, next, now);
        return id;
    }
    Project project(const QUuid &id) const { return *app.library->project(id); }
    QString filePath(const QUuid &id) const { return project(id).folderPath + "/QUORVEL.md"; }
    void writeTasks(const QUuid &id, const QStringList &next, const QStringList &now = {}, const QStringList &done = {})
    {
        QByteArray text = "# Project\n\n## Now\n";
        for (const QString &task : now)
            text += "- [ ] " + task.toUtf8() + "\n";
        text += "\n## Next\n";
        for (const QString &task : next)
            text += "- [ ] " + task.toUtf8() + "\n";
        text += "\n## Done\n";
        for (const QString &task : done)
            text += "- [x] " + task.toUtf8() + "\n";
        QFile file(filePath(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        ASSERT_TRUE(finish(state.scanInsights(project(id), true)));
    }
    RunItem item(const QUuid &id, const QString &task) const
    {
        RunItem made;
        made.projectID = id;
        made.project = project(id).name;
        made.task = task;
        return made;
    }

    // The tabs the runner made, by task.
    QStringList tabTasks() const
    {
        QStringList tasks;
        for (const auto &tab : terminals->tabs)
            tasks.append(tab.task);
        return tasks;
    }
    QStringList lineTasks()
    {
        QStringList tasks;
        for (const RunItem &entry : runner().line())
            tasks.append(entry.task);
        return tasks;
    }
    const RecordingTaskTerminals::Tab &tabOf(const RunItem &item)
    {
        return *terminals->find(runner().runs().value(item.id()).tabID);
    }
    void setActivity(const RunItem &item, const std::optional<ClaudeActivity> &activity)
    {
        terminals->change(runner().runs().value(item.id()).tabID, [&](auto &tab) { tab.activity = activity; });
    }
    // Lets the loop make `count` whole passes.
    bool passes(int count)
    {
        const qint64 first = runner().tick();
        runner().setLoopInterval(0ms);
        const bool passed = waitUntil([&] { return runner().tick() > first + count || !runner().isLooping(); });
        runner().setLoopInterval(1h);
        return passed;
    }
};

QString typedLine(const QString &task, QuorvelFile::Section section, ShellFamily family = ShellFamily::posix)
{
    return "claude " + shellQuoted(*TaskChat::prompt(task, section), family);
}

} // namespace

TEST(TaskRunner, StartAllFillsThreeSlotsOnePerProjectAndTheLoopStartsTheNext)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    const QUuid a = fixture.addProject("Atlas", {"A one", "A two"});
    const QUuid b = fixture.addProject("Beacon", {"B one"});
    const QUuid c = fixture.addProject("Comet", {"C one"});
    const QUuid d = fixture.addProject("Delta", {"D one"});
    const RunItem a1 = fixture.item(a, "A one"), a2 = fixture.item(a, "A two"), b1 = fixture.item(b, "B one"),
                  c1 = fixture.item(c, "C one"), d1 = fixture.item(d, "D one");

    state.startAllTasks({a1, a2, b1, c1, d1});
    EXPECT_EQ(fixture.tabTasks(), QStringList({"A one", "B one", "C one"}));
    EXPECT_EQ(fixture.lineTasks(), QStringList({"A two", "D one"}));
    EXPECT_EQ(fixture.tabOf(a1).typed, QStringList {typedLine("A one", QuorvelFile::Section::next)});
    EXPECT_EQ(fixture.terminals->selected, std::nullopt) << "a started task's tab is not brought forward";
    EXPECT_EQ(state.runStatus(a1), TaskRunStatus::starting);
    EXPECT_EQ(state.runStatus(a2), TaskRunStatus::waiting);
    EXPECT_EQ(state.busyProjects(), QSet<QUuid>({a, b, c}));
    EXPECT_TRUE(fixture.runner().isLooping());

    // Start All again offers nothing new: running and waiting tasks are passed over.
    state.startAllTasks({a1, a2, b1, c1, d1});
    EXPECT_EQ(fixture.terminals->tabs.size(), 3);

    // Beacon's agent works, then answers; while it waits for an answer it still holds a slot.
    fixture.setActivity(b1, ClaudeActivity::working());
    EXPECT_EQ(state.runStatus(b1), TaskRunStatus::working);
    fixture.setActivity(b1, ClaudeActivity::ready());
    ASSERT_TRUE(fixture.passes(1));
    EXPECT_EQ(state.runStatus(b1), TaskRunStatus::ready);
    EXPECT_EQ(fixture.terminals->tabs.size(), 3);

    // It ticks its task off: the next pass reads the file again and Delta takes the slot;
    // Atlas's second task still waits for the first.
    fixture.writeTasks(b, {}, {}, {"B one"});
    ASSERT_TRUE(waitUntil([&] {
        fixture.passes(1);
        return fixture.terminals->tabs.size() == 4;
    }));
    EXPECT_EQ(state.runStatus(b1), TaskRunStatus::done);
    EXPECT_EQ(fixture.tabTasks().last(), "D one");
    EXPECT_EQ(fixture.lineTasks(), QStringList({"A two"}));

    // Atlas's agent reports and then quits to its shell: the run has ended, and the second
    // task starts at the next advance.
    fixture.setActivity(a1, ClaudeActivity::working());
    state.advanceTasks();
    EXPECT_TRUE(fixture.runner().runs().value(a1.id()).claudeSeen);
    fixture.terminals->change(fixture.tabOf(a1).id, [](auto &tab) {
        tab.program = false;
        tab.activity.reset();
    });
    EXPECT_EQ(state.runStatus(a1), TaskRunStatus::ended);
    state.advanceTasks();
    EXPECT_EQ(fixture.tabTasks().last(), "A two");
    EXPECT_TRUE(fixture.runner().line().isEmpty());
}

TEST(TaskRunner, AHandStartRunsAtOnceOnAFreeProjectAndWaitsFirstInLineOnABusyOne)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    QList<QUuid> projects;
    for (const char *name : {"One", "Two", "Three", "Four"})
        projects << fixture.addProject(name, {"first", "second"});
    const QUuid handProject = fixture.addProject("Hand", {"task"});
    QList<RunItem> firsts;
    for (const QUuid &id : projects.mid(0, 3))
        firsts << fixture.item(id, "first");
    state.startAllTasks(firsts);
    state.startAllTasks({fixture.item(projects[0], "second"), fixture.item(projects[3], "first")});
    ASSERT_EQ(fixture.terminals->tabs.size(), 3);
    EXPECT_EQ(fixture.lineTasks(), QStringList({"second", "first"}));

    // A free project starts at once, past the three automatic slots.
    const RunItem fourth = fixture.item(projects[3], "second");
    state.startTask(fourth);
    EXPECT_EQ(fixture.terminals->tabs.size(), 4);
    EXPECT_EQ(state.runStatus(fourth), TaskRunStatus::starting);

    // A busy project: the task goes first in line, before the ones Start All queued.
    const RunItem busy = fixture.item(projects[1], "second");
    state.startTask(busy);
    EXPECT_EQ(fixture.terminals->tabs.size(), 4);
    EXPECT_EQ(fixture.runner().line().first(), busy);
    EXPECT_EQ(state.runStatus(busy), TaskRunStatus::waiting);

    // An agent the user started by hand keeps its project busy while it works, not once ready.
    fixture.terminals->handStarted.append(
        {QUuid::createUuid(), handProject, QStringLiteral("s"), ClaudeActivity::working(), CodingAgent::claude});
    const RunItem hand = fixture.item(handProject, "task");
    state.startTask(hand);
    EXPECT_EQ(state.runStatus(hand), TaskRunStatus::waiting);
    fixture.terminals->handStarted.first().activity = ClaudeActivity::ready();
    EXPECT_FALSE(state.busyProjects().contains(handProject));
}

TEST(TaskRunner, ProblemsOfAMissingFolderAndOfATextThatCannotBeTyped)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    const QUuid busy = fixture.addProject("Busy", {"first", "kept waiting"});
    const QUuid gone = fixture.addProject("Gone", {"lost", "lost too"});
    const QUuid fine = fixture.addProject("Fine", {"plain"});
    const RunItem waiting = fixture.item(busy, "kept waiting");
    state.startTask(fixture.item(busy, "first"));
    state.startTask(waiting);
    ASSERT_EQ(fixture.lineTasks(), QStringList {"kept waiting"});

    // A project whose folder went missing: Start and Start All record the problem and
    // start nothing; a waiting task of it leaves the line at the next advance.
    QDir(fixture.project(gone).folderPath).removeRecursively();
    fixture.app.library->refreshFolderAvailability(gone);
    const RunItem lost = fixture.item(gone, "lost"), lostToo = fixture.item(gone, "lost too");
    state.startTask(lost);
    state.startAllTasks({lostToo});
    const QString notFound = QStringLiteral("Its project folder wasn’t found.");
    EXPECT_EQ(fixture.runner().problems().value(lost.id()), notFound);
    EXPECT_EQ(fixture.runner().problems().value(lostToo.id()), notFound);
    EXPECT_EQ(fixture.terminals->tabs.size(), 1);
    fixture.runner().putInLine(lost, false);
    state.advanceTasks();
    EXPECT_FALSE(fixture.runner().isInLine(lost));
    EXPECT_EQ(fixture.runner().problems().value(lost.id()), notFound);
    // A task that names a project the library does not have fails the same way.
    RunItem unknown = fixture.item(fine, "plain");
    unknown.projectID = QUuid::createUuid();
    state.startTask(unknown);
    EXPECT_EQ(fixture.runner().problems().value(unknown.id()), notFound);

    // A line break: the problem names the agent chosen at that moment; no tab is made.
    const RunItem broken = fixture.item(fine, "two\nlines");
    for (const auto &[agent, name] :
        {std::pair {CodingAgent::claude, "Claude"}, std::pair {CodingAgent::codex, "Codex"}}) {
        state.setCodingAgent(agent);
        state.startTask(broken);
        EXPECT_EQ(fixture.runner().problems().value(broken.id()),
            QStringLiteral("It has a line break or a hidden character. Start %1 and paste the task instead.")
                .arg(name));
    }
    EXPECT_EQ(fixture.terminals->openTabs(fine), 0);

    // The next launch of an item clears its problem; Codex gets its prompt after "--".
    const RunItem plain = fixture.item(fine, "plain");
    fixture.runner().setProblem(plain.id(), QStringLiteral("old"));
    state.startTask(plain);
    EXPECT_FALSE(fixture.runner().problems().contains(plain.id()));
    EXPECT_EQ(fixture.tabOf(plain).typed,
        QStringList {"codex -- " + shellQuoted(*TaskChat::prompt("plain", QuorvelFile::Section::next))});
    // The task still waiting in its busy project is left alone by all of it.
    EXPECT_EQ(fixture.lineTasks(), QStringList {"kept waiting"});
}

TEST(TaskRunner, StopShowAndStopAll)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    const QUuid a = fixture.addProject("Atlas", {"work", "wait"});
    const QUuid b = fixture.addProject("Beacon", {"finish"});
    const QUuid c = fixture.addProject("Comet", {"idle"});
    const RunItem work = fixture.item(a, "work"), wait = fixture.item(a, "wait"), finish = fixture.item(b, "finish"),
                  idle = fixture.item(c, "idle");
    state.startAllTasks({work, wait, finish, idle});
    fixture.setActivity(work, ClaudeActivity::working());

    // Stop on a waiting task without a run: it only leaves the line.
    state.stopTask(wait);
    EXPECT_EQ(state.runStatus(wait), TaskRunStatus::notStarted);
    EXPECT_FALSE(fixture.runner().stopped().contains(wait.id()));

    // Show brings the run's tab forward in its project's workspace.
    state.setShowsOnlyTerminal(true);
    state.setShowsTerminalPanel(false);
    state.setSelection(SidebarItem::today());
    state.showTask(work);
    EXPECT_EQ(state.selection(), SidebarItem::project(a));
    EXPECT_TRUE(state.showsTerminalPanel());
    EXPECT_FALSE(state.showsOnlyTerminal());
    EXPECT_EQ(fixture.terminals->selected, fixture.tabOf(work).id);
    EXPECT_TRUE(state.hasOpenTerminal(work));

    // Stop on a working run closes its tab and marks it; starting again clears the mark.
    state.stopTask(work);
    EXPECT_EQ(fixture.terminals->openTabs(a), 0);
    EXPECT_EQ(state.runStatus(work), TaskRunStatus::stopped);
    EXPECT_FALSE(state.hasOpenTerminal(work));
    state.startTask(work);
    EXPECT_EQ(state.runStatus(work), TaskRunStatus::starting);
    EXPECT_FALSE(fixture.runner().stopped().contains(work.id()));

    // Show on a run whose tab the user closed does nothing.
    fixture.terminals->change(fixture.tabOf(idle).id, [](auto &tab) { tab.open = false; });
    state.setSelection(SidebarItem::today());
    state.showTask(idle);
    EXPECT_EQ(state.selection(), SidebarItem::today());
    EXPECT_EQ(state.runStatus(idle), TaskRunStatus::ended);

    // Stop All: a done run whose agent still works keeps its tab; the running ones stop and
    // the line empties.
    fixture.setActivity(finish, ClaudeActivity::working());
    fixture.writeTasks(b, {}, {}, {"finish"});
    ASSERT_EQ(state.runStatus(finish), TaskRunStatus::done);
    EXPECT_TRUE(state.busyProjects().contains(b));
    state.startTask(fixture.item(b, "later"));
    ASSERT_EQ(fixture.runner().line().size(), 1);
    state.stopAllTasks();
    EXPECT_TRUE(fixture.runner().line().isEmpty());
    EXPECT_EQ(state.runStatus(work), TaskRunStatus::stopped);
    EXPECT_TRUE(fixture.tabOf(finish).open);
    EXPECT_FALSE(fixture.runner().stopped().contains(finish.id()));

    // A run never heard from ends when its grace is over and nothing holds its tab.
    state.startTask(work);
    fixture.terminals->change(fixture.tabOf(work).id, [](auto &tab) { tab.program = false; });
    fixture.now = fixture.now.addMSecs(19'900);
    EXPECT_EQ(state.runStatus(work), TaskRunStatus::starting);
    fixture.now = fixture.now.addMSecs(100);
    EXPECT_EQ(state.runStatus(work), TaskRunStatus::ended);
}

TEST(TaskRunner, StoppingInsideTheAgentChangeReportStartsTheNextTaskOfTheProject)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    const QUuid a = fixture.addProject("Atlas", {"first", "second"});
    const RunItem first = fixture.item(a, "first"), second = fixture.item(a, "second");
    state.startAllTasks({first, second});
    fixture.setActivity(first, ClaudeActivity::working());
    // The terminal sessions report the agent's end from inside the stop, and that report
    // advances the runner.
    int reports = 0;
    fixture.terminals->onClose = [&](const QUuid &) {
        ++reports;
        state.advanceTasks();
    };
    const QUuid oldTab = fixture.tabOf(first).id;
    state.stopTask(first);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(state.runStatus(first), TaskRunStatus::stopped);
    EXPECT_FALSE(fixture.terminals->find(oldTab)->open);
    EXPECT_EQ(state.runStatus(second), TaskRunStatus::starting);
    EXPECT_TRUE(fixture.tabOf(second).open);
    EXPECT_EQ(fixture.terminals->tabs.size(), 2);
}

TEST(TaskRunner, ForgetResetAndTheLoopEndingByItself)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    const QUuid a = fixture.addProject("Atlas", {"one", "two"});
    const QUuid b = fixture.addProject("Beacon", {"one"});
    state.startAllTasks({fixture.item(a, "one"), fixture.item(a, "two"), fixture.item(b, "one")});
    fixture.runner().setStopped("x", true);
    fixture.runner().setProblem("y", "why");

    // Forgetting a project drops its runs and the waiting items the test picks.
    state.taskRunner().forget(a, [&](const RunItem &item) { return item.projectID == a; });
    EXPECT_EQ(fixture.runner().runs().keys(), QList<QString> {fixture.item(b, "one").id()});
    EXPECT_TRUE(fixture.runner().line().isEmpty());
    EXPECT_TRUE(fixture.runner().stopped().contains("x"));
    EXPECT_EQ(fixture.runner().problems().size(), 1);

    // Removing the project from the library forgets it too.
    state.setPendingRemoval(fixture.project(b));
    state.confirmRemoval();
    EXPECT_TRUE(fixture.runner().runs().isEmpty());

    state.startAllTasks({fixture.item(a, "one")});
    ASSERT_TRUE(fixture.runner().isLooping());
    const qint64 tick = fixture.runner().tick();
    fixture.runner().reset();
    EXPECT_TRUE(fixture.runner().runs().isEmpty());
    EXPECT_TRUE(fixture.runner().stopped().isEmpty());
    EXPECT_TRUE(fixture.runner().problems().isEmpty());
    // The next pass finds nothing busy and nothing waiting: the loop ends.
    ASSERT_TRUE(fixture.passes(1));
    EXPECT_FALSE(fixture.runner().isLooping());
    EXPECT_EQ(fixture.runner().tick(), tick + 1);
}

TEST(TaskRunner, AddScheduledTaskWritesTheFileAndThePlan)
{
    RunnerFixture fixture;
    AppState &state = fixture.state;
    const QUuid id = fixture.addProject("Atlas", {"queued"}, {"current"});
    {
        QFile file(fixture.filePath(id));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n## Blocked\n- [ ] held up\n");
    }
    ASSERT_TRUE(finish(state.scanInsights(fixture.project(id), true)));
    const QString noFolder = fixture.app.data.mkdir("Empty");
    const QUuid empty = fixture.app.library->addProject(noFolder).projectID;
    fixture.app.library->updateProject(empty, [](Project &project) { project.name.clear(); });

    const auto add = [&](const QString &text, const QUuid &project, bool today) {
        const QFuture<std::optional<QString>> future = state.addScheduledTask(text, fixture.project(project), today);
        EXPECT_TRUE(finish(future));
        return future.result();
    };
    const auto planned = [&] {
        QStringList tasks;
        if (const auto &schedule = state.advice().schedule()) {
            for (const RunItem &item : schedule->plan.today)
                tasks << "today: " + item.task;
            for (const RunItem &item : schedule->plan.week)
                tasks << "week: " + item.task;
        }
        return tasks;
    };
    const QByteArray before = fixture.app.data.read("Atlas/QUORVEL.md");

    // Refusals change neither the file nor the plan.
    EXPECT_EQ(add("two\nlines", id, true), "The task must be one line of plain text, up to 200 characters.");
    EXPECT_EQ(add(QString(201, 'x'), id, true), "The task must be one line of plain text, up to 200 characters.");
    EXPECT_EQ(add("held up", id, true), "That task is under Blocked in QUORVEL.md. Move it to Now or Next first.");
    EXPECT_EQ(add("anything", empty, true), "The project has no QUORVEL.md that can be changed.");
    fixture.app.library->updateProject(empty, [](Project &project) { project.name = "Lamp"; });
    EXPECT_EQ(add("anything", empty, false), "Lamp has no QUORVEL.md that can be changed.");
    EXPECT_EQ(fixture.app.data.read("Atlas/QUORVEL.md"), before);
    EXPECT_TRUE(planned().isEmpty());

    // Already open under Now: the file stays as it is, the plan item is a Now task.
    EXPECT_EQ(add("current", id, false), std::nullopt);
    EXPECT_EQ(fixture.app.data.read("Atlas/QUORVEL.md"), before);
    ASSERT_EQ(planned(), QStringList {"week: current"});
    EXPECT_TRUE(state.advice().schedule()->plan.week.first().inNow);

    // Spaces around the text: the trimmed text goes under Next and into today's plan.
    EXPECT_EQ(add("  \tnew work \t", id, true), std::nullopt);
    const QuorvelFile file = QuorvelFile::parse(QString::fromUtf8(fixture.app.data.read("Atlas/QUORVEL.md")));
    ASSERT_EQ(file.upcoming().size(), 2);
    EXPECT_EQ(file.upcoming().last().text, "new work");
    EXPECT_EQ(planned(), QStringList({"today: new work", "week: current"}));
    const RunItem added = state.advice().schedule()->plan.today.first();
    EXPECT_EQ(added.projectID, id);
    EXPECT_EQ(added.project, "Atlas");
    EXPECT_FALSE(added.inNow);
    EXPECT_EQ(added.addedByYou, true);
    EXPECT_EQ(state.taskState(added), ScheduleTaskState::open);
}

namespace {

// The runner in real terminal tabs: the application's terminal sessions with their hooks
// folder, a login shell of the given kind, and a stub `claude` first on its PATH that records
// its arguments and then holds the tab until the test lets it go.
struct RunnerShellFixture {
    AppStateFixture app;
    EnvironmentGuard environment;
    StubPrograms programs;
    QString release;
    AppState *state = nullptr;

    explicit RunnerShellFixture(const QString &shell)
        : programs(app.data, environment, {"claude"})
    {
        environment.set("QUORVEL_DATA_DIR", app.data.mkdir("quorvel"));
        environment.set("SHELL", shell);
        release = app.data.filePath("release");
        const QString script = "#!/bin/sh\n{ printf 'program=claude\\n%s\\n' \"$PWD\"; for a in \"$@\"; do "
                               "printf '[%s]\\n' \"$a\"; done; echo end; } >> '"
            + programs.log + "'\nwhile [ ! -e '" + release + "' ]; do sleep 0.1; done\n";
        app.data.write("bin/claude", script.toUtf8());
        QFile::setPermissions(programs.bin + "/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        app.hooksFolder = ClaudeHooks::prepareHooksFolder();
        state = &app.make();
        state->taskRunner().setLoopInterval(1h);
    }
    ~RunnerShellFixture()
    {
        QFile(release).open(QIODevice::WriteOnly);
        app.state.reset();
    }

    RunItem addProject(const QString &name, const QString &task, const QByteArray &file = {})
    {
        const QString folder = app.data.mkdir("projects/" + name);
        const QUuid id = app.library->addProject(folder).projectID;
        app.library->updateProject(id, [&](Project &project) { project.name = name; });
        if (!file.isEmpty()) {
            app.data.write("projects/" + name + "/QUORVEL.md", file);
            EXPECT_TRUE(finish(state->scanInsights(*app.library->project(id), true)));
        }
        RunItem made;
        made.projectID = id;
        made.project = name;
        made.task = task;
        return made;
    }
    // Reports an agent event in the run's tab through the real hook command.
    void hook(const RunItem &item, const QByteArray &payload)
    {
        const QUuid tab = state->taskRunner().runs().value(item.id()).tabID;
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(ClaudeHooks::eventsVariable, ClaudeHooks::eventsFile(*state->terminals().claudeFolder(), tab));
        process.setProcessEnvironment(variables);
        process.start("/bin/sh", {"-c", ClaudeHooks::wholePayloadCommand()});
        process.write(payload);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(5000));
    }
};

class TaskRunnerShells : public testing::TestWithParam<const char *> { };

} // namespace

TEST_P(TaskRunnerShells, HostileTasksReachTheAgentWhole)
{
    RunnerShellFixture fixture(GetParam());
    AppState &state = *fixture.state;

    // Each task in a project of its own, started by hand: all start at once, and each
    // reaches the agent as one argument, exactly the prompt made of it.
    const QStringList hostile {
        "it's \"quoted\"",
        "back\\slash \\' end",
        "a; echo PWNED > pwned",
        "$(touch pwned) `touch pwned`",
        "# not a comment",
        "a\\';echo PWNED;#",
    };
    QStringList expected, received;
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        const RunItem item = fixture.addProject(QStringLiteral("hostile%1").arg(i), hostile[i]);
        state.startTask(item);
        expected << *TaskChat::prompt(hostile[i], QuorvelFile::Section::next);
        const std::optional<ProgramRun> run = fixture.programs.next();
        ASSERT_TRUE(run) << hostile[i].toStdString();
        EXPECT_EQ(run->folder, fixture.app.data.filePath(QStringLiteral("projects/hostile%1").arg(i)));
        received << run->arguments.value(run->arguments.size() - 1);
    }
    EXPECT_EQ(received, expected);
    for (qsizetype i = 0; i < hostile.size(); ++i)
        EXPECT_FALSE(QFileInfo::exists(fixture.app.data.filePath(QStringLiteral("projects/hostile%1/pwned").arg(i))));
}

TEST_P(TaskRunnerShells, ARunShowsWhatItsAgentReportsAndFreesItsProjectOnceCheckedOff)
{
    RunnerShellFixture fixture(GetParam());
    AppState &state = *fixture.state;

    // A run through its states: starting while the agent holds the tab, then what its hooks
    // report; a second task of the project waits until the first is checked off.
    const QByteArray file = "## Next\n- [ ] Write the parser\n- [ ] Test the parser\n";
    const RunItem first = fixture.addProject("flow", "Write the parser", file);
    RunItem second = first;
    second.task = "Test the parser";
    state.startTask(first);
    ASSERT_TRUE(fixture.programs.next());
    ASSERT_TRUE(waitUntil(
        [&] { return state.terminals().isRunningProgram(state.taskRunner().runs().value(first.id()).tabID); }));
    EXPECT_EQ(state.runStatus(first), TaskRunStatus::starting);
    state.startTask(second);
    EXPECT_EQ(state.runStatus(second), TaskRunStatus::waiting);

    fixture.hook(first, R"({"hook_event_name":"SessionStart","session_id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})");
    fixture.hook(first, R"({"hook_event_name":"UserPromptSubmit"})");
    ASSERT_TRUE(waitUntil([&] { return state.runStatus(first) == TaskRunStatus::working; }));
    fixture.hook(first, R"({"hook_event_name":"Stop","last_assistant_message":"Done."})");
    ASSERT_TRUE(waitUntil([&] { return state.runStatus(first) == TaskRunStatus::ready; }));
    EXPECT_EQ(state.runStatus(second), TaskRunStatus::waiting);

    // The agent checks its task off; the loop's next pass reads the file and starts the next.
    fixture.app.data.write(
        "projects/flow/QUORVEL.md", "## Next\n- [ ] Test the parser\n\n## Done\n- [x] Write the parser\n");
    state.taskRunner().setLoopInterval(50ms);
    ASSERT_TRUE(waitUntil([&] { return state.runStatus(first) == TaskRunStatus::done; }));
    const std::optional<ProgramRun> next = fixture.programs.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->arguments.value(next->arguments.size() - 1),
        *TaskChat::prompt("Test the parser", QuorvelFile::Section::next));
    EXPECT_EQ(state.runStatus(second), TaskRunStatus::starting);
}

INSTANTIATE_TEST_SUITE_P(Shells, TaskRunnerShells, testing::Values("/bin/bash", "/usr/bin/fish", "/bin/dash"),
    [](const auto &info) { return QFileInfo(info.param).fileName().toStdString(); });
