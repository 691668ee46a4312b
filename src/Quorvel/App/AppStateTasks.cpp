// Scheduled tasks: their run status, starting them by hand or all at once, the waiting line
// and the runner's loop, stopping and showing runs, and adding a task to a project and to
// the plan. The runner (TaskRunner) keeps the state; the decisions are here and in
// TaskRunRules. Everything runs on the GUI thread; the loop waits only for scans.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include <QFuture>
#include <QPointer>

#include <algorithm>

namespace quorvel {

namespace {

// launch sets this as the task's problem, both when no project matches the item and when the
// project's folder can't be used.
const QString taskFolderNotFound = QStringLiteral("Its project folder wasn’t found.");

// The run's tab as the rules see it now.
TaskRunRules::Terminal runTerminal(const TaskTerminals &terminals, const TaskRunner::Run &run)
{
    // Four of the six values are asked from the tab at this moment. claudeSeen and startedAt come
    // from the run, because a tab's present state can't tell whether an agent was ever there.
    return TaskRunRules::Terminal {terminals.isOpen(run.tabID, run.projectID), terminals.hasEnded(run.tabID),
        terminals.claudeActivity(run.tabID), run.claudeSeen, terminals.isRunningProgram(run.tabID), run.startedAt};
}

// The item's status with its run's tab as given (none without a run).
TaskRunStatus taskRunStatus(const AppState &state, const ClaudeAdvice::ScheduleItem &item, const QString &id,
    const std::optional<TaskRunRules::Terminal> &terminal)
{
    // No status is stored here: each call works it out from the plan, the line, the stopped marks,
    // the tab and the clock, so two calls can differ as time passes.
    const TaskRunner &runner = state.taskRunner();
    return TaskRunRules::status(state.taskState(item) == ScheduleTaskState::open, runner.isInLine(item),
        runner.stopped().contains(id), terminal, state.now());
}

// The runs that keep their projects busy.
QList<TaskRunner::Run> busyTaskRuns(const AppState &state)
{
    // Each run is judged by its status and its tab together. Runs that no longer hold their
    // project stay in the runner and are only left out of this list.
    const TaskTerminals &terminals = state.taskTerminals();
    const QHash<QString, TaskRunner::Run> &runs = state.taskRunner().runs();
    QList<TaskRunner::Run> busy;
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        const TaskRunRules::Terminal terminal = runTerminal(terminals, *run);
        if (TaskRunRules::keepsProjectBusy(taskRunStatus(state, run->item, run.key(), terminal), terminal))
            busy.append(*run);
    }
    return busy;
}

QSet<QUuid> busyTaskProjects(const QList<TaskRunner::Run> &busyRuns, const TaskTerminals &terminals)
{
    // A set, so a project with two busy runs, or with a run and an agent started by hand, counts
    // once.
    QSet<QUuid> projects;
    for (const TaskRunner::Run &run : busyRuns)
        projects.insert(run.projectID);
    // An agent started by hand keeps its project busy while it works or asks for the user.
    for (const RunningClaude &agent : terminals.runningClaudes()) {
        if (agent.activity.kind() != ClaudeActivity::Kind::ready)
            projects.insert(agent.projectID);
    }
    return projects;
}

bool hasOpenTask(const QList<QuorvelFile::Item> &items, const QString &text)
{
    // The match is exact, case and spaces included, so callers pass the text as newTaskText
    // returned it.
    return std::any_of(items.cbegin(), items.cend(), [&](const QuorvelFile::Item &item) { return item.text == text; });
}

} // namespace

TaskTerminals &AppState::taskTerminals() const
{
    // The tabs are wrapped on first use, and terminals that were set earlier are kept. Reach them
    // through this method, since the runner's own pointer may still be null.
    if (!m_taskRunner->terminals())
        m_taskRunner->setTerminals(TaskTerminals::over(*m_terminals));
    return *m_taskRunner->terminals();
}

bool AppState::hasUsableProject(const ClaudeAdvice::ScheduleItem &item) const
{
    // True promises both a matching project and a usable folder, which is why startTask can then
    // dereference project(item) without a check.
    const std::optional<Project> found = project(item);
    return found && m_library->availability(found->id).isUsable();
}

TaskRunStatus AppState::runStatus(const ClaudeAdvice::ScheduleItem &item) const
{
    const QString id = item.id();
    // Stays empty for a task without a run, which the rules take as having no tab.
    std::optional<TaskRunRules::Terminal> terminal;
    if (const auto run = m_taskRunner->runs().constFind(id); run != m_taskRunner->runs().constEnd())
        terminal = runTerminal(taskTerminals(), *run);
    return taskRunStatus(*this, item, id, terminal);
}

QSet<QUuid> AppState::busyProjects() const
{
    return busyTaskProjects(busyTaskRuns(*this), taskTerminals());
}

// Takes the task out of the line, then either records a problem and returns, or opens a tab, types
// the agent's command and records the run. It checks neither busy projects nor the limit of
// running tasks; callers do that. They also call it for an item whose project is unusable, just to
// have the problem recorded.
void AppState::launch(const ClaudeAdvice::ScheduleItem &item)
{
    TaskRunner &runner = *m_taskRunner;
    const QString id = item.id();
    // Leaving the line comes before the checks, so a task that can't start isn't tried again on
    // each pass. The old problem is cleared so that it doesn't outlive a start that works.
    runner.removeFromLine(id);
    runner.setProblem(id, std::nullopt);

    const std::optional<Project> found = project(item);
    if (!found || !m_library->availability(found->id).isUsable()) {
        runner.setProblem(id, taskFolderNotFound);
        return;
    }
    const Project &project = *found;
    // No prompt means the text can't be typed as a single command line, so the user is told to
    // paste it. No tab has been opened at this point.
    const std::optional<QString> prompt = TaskChat::prompt(item.task, item.section());
    if (!prompt) {
        const QString agent = m_codingAgent == CodingAgent::codex ? QStringLiteral("Codex") : QStringLiteral("Claude");
        runner.setProblem(id,
            QStringLiteral("It has a line break or a hidden character. Start ") + agent
                + QStringLiteral(" and paste the task instead."));
        return;
    }
    TaskTerminals &terminals = taskTerminals();
    // Quoted for the tabs' shell: fish reads backslashes inside single quotes, so the
    // POSIX form of a task holding one would end its quote early there.
    const QString argument = shellQuoted(*prompt, terminals.shellFamily());
    const QUuid tabID = terminals.addTaskTab(item.task, project);
    // Both agents get the same quoted argument, but Codex's first goes through CodexHooks, which
    // builds its prompt arguments.
    const QString line = m_codingAgent == CodingAgent::codex
        ? codexCommand(CodexHooks::promptArguments(argument), project)
        : claudeCommand(argument, project);
    // Nothing is typed if the tab didn't open. The run is recorded all the same, so its status
    // then follows from a tab that isn't open.
    if (terminals.isOpen(tabID, project.id))
        terminals.type(line, tabID, project);
    // A new run starts with claudeSeen false, and advanceTasks sets it once the tab shows agent
    // activity. The stopped mark of an earlier run has to go, or it would still count in the new
    // run's status.
    runner.setRun(id, TaskRunner::Run {item, project.id, tabID, now(), false});
    runner.setStopped(id, false);
    keepAdvancingTasks();
}

// A start by hand ignores the limit of running tasks: if the project is free the task launches at
// once, even with maxRunning others at work. Only a busy project sends it to the line, where a
// later pass of the loop picks it up.
void AppState::startTask(const ClaudeAdvice::ScheduleItem &item)
{
    if (!hasUsableProject(item)) {
        launch(item);
        return;
    }
    if (!busyProjects().contains(project(item)->id)) {
        launch(item);
        return;
    }
    m_taskRunner->putInLine(item, true);
    keepAdvancingTasks();
}

// Fills the line and leaves the launching to one advanceTasks at the end, so the choice is made
// over the whole line and within the limit. Items already waiting are skipped, and those without a
// usable project go to launch for their message.
void AppState::startAllTasks(const QList<ClaudeAdvice::ScheduleItem> &items)
{
    TaskRunner &runner = *m_taskRunner;
    for (const ClaudeAdvice::ScheduleItem &item : items) {
        if (runner.isInLine(item))
            continue;
        if (!hasUsableProject(item)) {
            launch(item);
            continue;
        }
        const TaskRunStatus status = runStatus(item);
        // Tasks with another status, such as running ones, are left alone, so pressing start twice
        // doesn't open a second tab for them.
        if (status == TaskRunStatus::notStarted || status == TaskRunStatus::ended || status == TaskRunStatus::stopped)
            runner.putInLine(item, false);
    }
    advanceTasks();
}

void AppState::stopTask(const ClaudeAdvice::ScheduleItem &item)
{
    TaskRunner &runner = *m_taskRunner;
    const QString id = item.id();
    runner.removeFromLine(id);
    if (const std::optional<TaskRunner::Run> run = runner.takeRun(id)) {
        // Stopping the tab reports its agent's end, which advances the runner at once; the
        // run and the line entry are gone by then.
        taskTerminals().close(run->tabID, run->projectID);
        // Only a task that had a run is marked as stopped. One that was merely waiting leaves the
        // line and looks as if it had not been started.
        runner.setStopped(id, true);
    }
    // The stopped run may have freed its project, so the next waiting task gets its chance now and
    // not at the next pass.
    advanceTasks();
}

void AppState::stopAllTasks()
{
    // The line must be emptied first: each stopTask below advances the runner, which would
    // otherwise launch waiting tasks into the projects just freed.
    m_taskRunner->clearLine();
    // A copy of the runs, because stopTask takes entries out of the runner's own map.
    const QList<TaskRunner::Run> runs = m_taskRunner->runs().values();
    for (const TaskRunner::Run &run : runs) {
        // Runs that aren't running keep their entry and their tab, so their outcome can still be
        // shown.
        if (runStatus(run.item).isRunning())
            stopTask(run.item);
    }
}

void AppState::showTask(const ClaudeAdvice::ScheduleItem &item)
{
    const auto run = m_taskRunner->runs().constFind(item.id());
    if (run == m_taskRunner->runs().constEnd() || !m_library->project(run->projectID))
        return;
    TaskTerminals &terminals = taskTerminals();
    if (!terminals.isOpen(run->tabID, run->projectID))
        return;
    // Copied before the window changes, so the identifiers stay valid whatever those calls do to
    // the runs that the iterator points into.
    const TaskRunner::Run shown = *run;
    setSelection(SidebarItem::project(shown.projectID));
    setShowsTerminalPanel(true);
    setShowsOnlyTerminal(false);
    terminals.select(shown.tabID, shown.projectID);
}

bool AppState::hasOpenTerminal(const ClaudeAdvice::ScheduleItem &item) const
{
    // An open tab is enough: this stays true after the agent has ended, until the tab is closed.
    const auto run = m_taskRunner->runs().constFind(item.id());
    return run != m_taskRunner->runs().constEnd() && taskTerminals().isOpen(run->tabID, run->projectID);
}

void AppState::removeFromLine(const ClaudeAdvice::ScheduleItem &item)
{
    // Touches neither a run nor the stopped mark, and doesn't advance the runner, since leaving
    // the line frees no project.
    m_taskRunner->removeFromLine(item.id());
}

// One scheduling step: note which agents have appeared, clear the line of tasks that can't or
// needn't start, then launch what the rules pick. The order matters, because the pick must see
// only entries that can really start.
void AppState::advanceTasks()
{
    TaskRunner &runner = *m_taskRunner;
    TaskTerminals &terminals = taskTerminals();
    // Launches below change the runs and the line: every walk is over a copy.
    const QHash<QString, TaskRunner::Run> runs = runner.runs();
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        // The mark is set once and not taken back here, so the rules still know that an agent was
        // there after its activity is gone.
        if (!run->claudeSeen && terminals.claudeActivity(run->tabID))
            runner.markSeen(run.key());
    }
    const QList<ClaudeAdvice::ScheduleItem> waiting = runner.line();
    for (const ClaudeAdvice::ScheduleItem &item : waiting) {
        // A task may have been checked off or dropped from the plan while it waited.
        if (taskState(item) != ScheduleTaskState::open)
            runner.removeFromLine(item.id());
    }
    for (const ClaudeAdvice::ScheduleItem &item : QList(runner.line())) {
        // With no usable project, launch only records the problem and drops the entry from the
        // line.
        if (!hasUsableProject(item))
            launch(item);
    }

    QList<TaskRunRules::LineEntry<QString>> candidates;
    for (const ClaudeAdvice::ScheduleItem &item : runner.line()) {
        if (const std::optional<Project> found = project(item))
            candidates.append({item.id(), found->id});
    }
    const QList<TaskRunner::Run> busy = busyTaskRuns(*this);
    // The two limits count differently. With one task run in project A and an agent started by
    // hand working in B, both projects are barred, but only one run counts towards maxRunning.
    const QStringList picked = TaskRunRules::nextToStart(
        candidates, busyTaskProjects(busy, terminals), busy.size(), TaskRunRules::maxRunning);
    for (const QString &id : picked) {
        const QList<ClaudeAdvice::ScheduleItem> &line = runner.line();
        // The line is searched anew for each identifier, because every launch changes it and a
        // picked entry may be gone by its turn.
        const auto entry = std::find_if(
            line.cbegin(), line.cend(), [&](const ClaudeAdvice::ScheduleItem &item) { return item.id() == id; });
        if (entry == line.cend())
            continue;
        // Copied out first, since removing the entry would leave the iterator pointing at nothing.
        const ClaudeAdvice::ScheduleItem item = *entry;
        runner.removeFromLine(id);
        launch(item);
    }
    keepAdvancingTasks();
}

void AppState::keepAdvancingTasks()
{
    // The runner holds on to this callback, so it gets a guarded pointer: a pass that comes after
    // the AppState is destroyed does nothing.
    const QPointer<AppState> self(this);
    m_taskRunner->startLoop([self] {
        if (self)
            self->passTaskLoop();
    });
}

// One pass of the loop. It reports passEnded(false) when nothing is busy or waiting, and otherwise
// passEnded(true) after the scans and the advance.
void AppState::passTaskLoop()
{
    TaskRunner &runner = *m_taskRunner;
    runner.raiseTick();
    const QList<TaskRunner::Run> busy = busyTaskRuns(*this);
    if (busy.isEmpty() && runner.line().isEmpty()) {
        runner.passEnded(false);
        return;
    }
    // The busy runs' projects are read again, one after the other, so that a task checked
    // off shows as done before the next ones are picked.
    QList<QUuid> projectIDs;
    for (const TaskRunner::Run &run : busy) {
        if (!projectIDs.contains(run.projectID))
            projectIDs.append(run.projectID);
    }
    // The list is empty when tasks wait but none is busy; the pass then goes straight on to
    // advanceTasks.
    rescanTaskProjects(projectIDs);
}

// Handles one project per call and passes the rest to the scan's callback by value. For A, B, C
// with B gone from the library, it scans A, is called with B and C, skips B, scans C, and is
// called with an empty list, which ends the pass.
void AppState::rescanTaskProjects(QList<QUuid> projectIDs)
{
    while (!projectIDs.isEmpty()) {
        const std::optional<Project> found = m_library->project(projectIDs.takeFirst());
        if (!found)
            continue;
        async::onFinished(scanInsights(*found, true), this, [this, projectIDs] { rescanTaskProjects(projectIDs); });
        return;
    }
    advanceTasks();
    m_taskRunner->passEnded(true);
}

// The future holds no value on success and a message for the user on refusal. Refusals are ready
// at once; success waits for the project's new scan.
QFuture<std::optional<QString>> AppState::addScheduledTask(const QString &text, const Project &project, bool today)
{
    const auto answer = [](const std::optional<QString> &message) { return QtFuture::makeReadyFuture(message); };
    const std::optional<QString> trimmed = QuorvelFile::newTaskText(text);
    if (!trimmed)
        return answer(QStringLiteral("The task must be one line of plain text, up to %1 characters.")
                          .arg(QuorvelFile::maxItemLength));
    // The text was checked above, so a refused one never reaches the project's file.
    const auto file = QuorvelFileOnDisk::addTask(*trimmed, project.folderPath);
    if (!file)
        return answer((project.name.isEmpty() ? QStringLiteral("The project") : project.name)
            + QStringLiteral(" has no %1 that can be changed.").arg(QuorvelFile::fileName));
    m_insights->setFile(project.folderPath, *file);
    // Refused only if Blocked is the one place that has the task. If the same text is also under
    // Now or Next, it is scheduled.
    if (hasOpenTask(file->openBlockers(), *trimmed) && !hasOpenTask(file->ongoing(), *trimmed)
        && !hasOpenTask(file->upcoming(), *trimmed))
        return answer(QStringLiteral("That task is under Blocked in %1. Move it to Now or Next first.")
                          .arg(QuorvelFile::fileName));

    ClaudeAdvice::ScheduleItem item;
    item.projectID = project.id;
    item.project = project.name;
    item.task = *trimmed;
    // Read from the file after the addition, so a task that already stood under Now keeps its
    // place there.
    item.inNow = hasOpenTask(file->ongoing(), *trimmed);
    m_advice->addToSchedule(item, today);
    return continueOn(this, scanInsights(project, true), [] { return std::optional<QString>(); });
}

} // namespace quorvel
