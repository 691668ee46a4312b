/*
 * Keeps the state of task runs (runs by id, the waiting line, stopped marks, problems), paces a
 * repeated pass with a timer, and adapts the terminal sessions to the interface the runner works
 * through. The setters for runs, line, marks and problems compare first and signal only a real
 * change, after the state is updated, so a slot reads the new values. A loop goes from startLoop
 * to the timer, to the stored pass, and on to passEnded, which must be called for another pass to
 * follow.
 */
#include "Quorvel/Tasks/TaskRunner.h"

#include "Quorvel/Terminal/TerminalSessions.h"

#include <QPointer>

#include <algorithm>

namespace quorvel {

namespace {

// The task runner's terminal layer in the application: the terminal sessions themselves.
class SessionTaskTerminals : public TaskTerminals {
public:
    explicit SessionTaskTerminals(TerminalSessions &sessions)
        : m_sessions(&sessions)
    {
        // Three session signals become one without details, so a listener has to query again to
        // learn what changed.
        const auto report = [this] { emit changed(); };
        connect(&sessions, &TerminalSessions::tabsChanged, this, report);
        connect(&sessions, &TerminalSessions::endedChanged, this, report);
        connect(&sessions, &TerminalSessions::claudeChanged, this, report);
    }

    bool isOpen(const QUuid &tabID, const QUuid &projectID) const override
    {
        return m_sessions && m_sessions->isOpen(tabID, projectID);
    }
    bool hasEnded(const QUuid &tabID) const override { return m_sessions && m_sessions->ended().contains(tabID); }
    std::optional<ClaudeActivity> claudeActivity(const QUuid &tabID) const override
    {
        return m_sessions ? m_sessions->claudeActivity(tabID) : std::nullopt;
    }
    bool isRunningProgram(const QUuid &tabID) const override
    {
        return m_sessions && m_sessions->isRunningProgram(tabID);
    }
    QList<RunningClaude> runningClaudes() const override
    {
        return m_sessions ? m_sessions->runningClaudes() : QList<RunningClaude>();
    }
    ShellFamily shellFamily() const override { return m_sessions ? m_sessions->shellFamily() : ShellFamily::posix; }

    QUuid addTaskTab(const QString &task, const Project &project) override
    {
        QUuid tabID;
        // The callback writes to the local tabID, so changeTabs has to run it before returning.
        // The id stays null when the sessions are gone.
        if (m_sessions)
            m_sessions->changeTabs(
                project.id, [&](TerminalTabs &tabs) { tabID = tabs.add(task, false).id; }, true);
        return tabID;
    }
    // The carriage return stands for the Enter key, so the shell runs the line instead of just
    // showing it.
    void type(const QString &line, const QUuid &tabID, const Project &project) override
    {
        // A fresh shell gets the line once it has drawn its prompt, so it shows once.
        if (m_sessions)
            m_sessions->terminalView(tabID, project)->sendWhenSettled((line + QLatin1Char('\r')).toUtf8());
    }
    void select(const QUuid &tabID, const QUuid &projectID) override
    {
        if (m_sessions)
            m_sessions->selectTab(tabID, projectID);
    }
    void close(const QUuid &tabID, const QUuid &projectID) override
    {
        if (!m_sessions)
            return;
        // Stopping may advance the runner at once, which may add a tab to the same list:
        // the list is looked up afresh to remove this one.
        m_sessions->stop(tabID);
        // Tested again because stop() can run other code before it returns.
        if (m_sessions)
            m_sessions->removeTab(tabID, projectID);
    }

private:
    // Becomes null when the sessions are destroyed; the overrides above then do nothing or give an
    // empty answer, with posix as the shell family.
    QPointer<TerminalSessions> m_sessions;
};

} // namespace

std::unique_ptr<TaskTerminals> TaskTerminals::over(TerminalSessions &sessions)
{
    return std::make_unique<SessionTaskTerminals>(sessions);
}

TaskRunner::TaskRunner(QObject *parent)
    : QObject(parent)
{
    // Single shot, so a pass that outlasts the interval is never overlapped by the next one.
    m_timer.setSingleShot(true);
    m_timer.setInterval(loopInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The pass may end the loop and start a new one; it runs from a copy.
        const std::function<void()> pass = m_pass;
        if (pass)
            pass();
    });
}

TaskRunner::~TaskRunner() = default;

bool TaskRunner::isInLine(const ClaudeAdvice::ScheduleItem &item) const
{
    return m_lineIDs.contains(item.id());
}

// Changes to the line go through here so that m_lineIDs stays in step with it. The ids are rebuilt
// before the signal, which keeps isInLine right inside a slot. Order counts in the comparison: the
// same items rearranged are a change.
void TaskRunner::setLine(QList<ClaudeAdvice::ScheduleItem> line)
{
    if (line == m_line)
        return;
    m_line = std::move(line);
    m_lineIDs.clear();
    for (const ClaudeAdvice::ScheduleItem &entry : std::as_const(m_line))
        m_lineIDs.insert(entry.id());
    emit lineChanged();
}

// Runs are matched by project, line entries by the caller's predicate. The line is copied after
// runsChanged, so changes a slot makes to it are kept. Stopped marks and problems stay.
void TaskRunner::forget(const QUuid &projectID, const std::function<bool(const ClaudeAdvice::ScheduleItem &)> &items)
{
    const qsizetype runs = m_runs.size();
    m_runs.removeIf([&](const auto &entry) { return entry.value().projectID == projectID; });
    if (m_runs.size() != runs)
        emit runsChanged();
    QList<ClaudeAdvice::ScheduleItem> line = m_line;
    line.removeIf(items);
    setLine(std::move(line));
}

// Empties the four collections but leaves a running loop, the tick and the terminals as they are.
void TaskRunner::reset()
{
    if (!m_runs.isEmpty()) {
        m_runs.clear();
        emit runsChanged();
    }
    clearLine();
    if (!m_stopped.isEmpty()) {
        m_stopped.clear();
        emit stoppedChanged();
    }
    if (!m_problems.isEmpty()) {
        m_problems.clear();
        emit problemsChanged();
    }
}

void TaskRunner::setRun(const QString &id, const Run &run)
{
    const auto found = m_runs.constFind(id);
    if (found != m_runs.constEnd() && *found == run)
        return;
    m_runs.insert(id, run);
    emit runsChanged();
}

std::optional<TaskRunner::Run> TaskRunner::takeRun(const QString &id)
{
    const auto found = m_runs.find(id);
    if (found == m_runs.end())
        return std::nullopt;
    // Copied out first, since erasing invalidates the iterator.
    Run run = *found;
    m_runs.erase(found);
    emit runsChanged();
    return run;
}

void TaskRunner::markSeen(const QString &id)
{
    const auto found = m_runs.find(id);
    if (found == m_runs.end() || found->claudeSeen)
        return;
    found->claudeSeen = true;
    emit runsChanged();
}

void TaskRunner::removeFromLine(const QString &id)
{
    if (!m_lineIDs.contains(id))
        return;
    QList<ClaudeAdvice::ScheduleItem> line = m_line;
    line.removeIf([&](const auto &entry) { return entry.id() == id; });
    setLine(std::move(line));
}

// Removing the old entry first keeps an id in the line at most once. With A, B, C in line, putting
// B at the front gives B, A, C; appending an equal C again changes nothing and sends no signal.
void TaskRunner::putInLine(const ClaudeAdvice::ScheduleItem &item, bool atFront)
{
    const QString id = item.id();
    QList<ClaudeAdvice::ScheduleItem> line = m_line;
    line.removeIf([&](const auto &entry) { return entry.id() == id; });
    if (atFront)
        line.prepend(item);
    else
        line.append(item);
    setLine(std::move(line));
}

void TaskRunner::clearLine()
{
    setLine({});
}

void TaskRunner::setStopped(const QString &id, bool stopped)
{
    if (m_stopped.contains(id) == stopped)
        return;
    if (stopped)
        m_stopped.insert(id);
    else
        m_stopped.remove(id);
    emit stoppedChanged();
}

// No value removes the entry, while an empty string is stored as a problem like any other.
void TaskRunner::setProblem(const QString &id, const std::optional<QString> &problem)
{
    const auto found = m_problems.constFind(id);
    if (!problem) {
        if (found == m_problems.constEnd())
            return;
        m_problems.remove(id);
    } else {
        if (found != m_problems.constEnd() && *found == *problem)
            return;
        m_problems.insert(id, *problem);
    }
    emit problemsChanged();
}

// The first pass comes after one interval, not at once. While a loop runs, a second call is
// ignored and its pass dropped.
void TaskRunner::startLoop(std::function<void()> pass)
{
    if (m_looping)
        return;
    m_looping = true;
    m_pass = std::move(pass);
    m_timer.start();
}

void TaskRunner::passEnded(bool goOn)
{
    if (!m_looping)
        return;
    if (goOn) {
        m_timer.start();
        return;
    }
    // This can run from inside the pass, and clearing m_pass here is why the timer calls a copy.
    // Stopping the timer matters when the loop ends between two passes.
    m_looping = false;
    m_pass = nullptr;
    m_timer.stop();
}

void TaskRunner::raiseTick()
{
    ++m_tick;
    emit tickChanged();
}

void TaskRunner::setTerminals(std::unique_ptr<TaskTerminals> terminals)
{
    // The previous terminals are destroyed here, which also ends their connection. Null is
    // accepted, and terminalsChanged is sent even then.
    m_terminals = std::move(terminals);
    if (m_terminals)
        connect(m_terminals.get(), &TaskTerminals::changed, this, &TaskRunner::terminalsChanged);
    emit terminalsChanged();
}

} // namespace quorvel
