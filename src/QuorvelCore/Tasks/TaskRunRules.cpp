/*
 * Derives a task's status by ruling out cases in a fixed order, so each test relies on the earlier
 * ones having failed. The busy check takes that status and looks at the terminal again for done
 * tasks.
 */
#include "QuorvelCore/Tasks/TaskRunRules.h"

namespace quorvel {

TaskRunStatus::TaskRunStatus(Kind kind, QString message)
    : m_kind(kind)
{
    if (kind == needsYou)
        m_message = std::move(message);
}

bool TaskRunStatus::isRunning() const
{
    return m_kind == starting || m_kind == working || m_kind == ready || m_kind == needsYou;
}

namespace TaskRunRules {

TaskRunStatus status(
    bool taskIsOpen, bool inLine, bool stopped, const std::optional<Terminal> &terminal, const QDateTime &now)
{
    if (!taskIsOpen)
        return TaskRunStatus::done;
    if (inLine)
        return TaskRunStatus::waiting;
    if (!terminal)
        return stopped ? TaskRunStatus::stopped : TaskRunStatus::notStarted;
    if (!terminal->isOpen || terminal->shellEnded)
        return TaskRunStatus::ended;
    // Launched 12 seconds ago, a run has 12000 of 20000 ms and is within the grace; at exactly 20
    // seconds it is over.
    const bool graceOver = terminal->startedAt.msecsTo(now) >= qint64(startGrace * 1000);
    if (!terminal->programRunning && (terminal->claudeSeen || graceOver))
        return TaskRunStatus::ended;
    // An agent seen before but without an activity now has gone, even if another program holds the
    // tab.
    if (!terminal->activity)
        return terminal->claudeSeen ? TaskRunStatus::ended : TaskRunStatus::starting;
    switch (terminal->activity->kind()) {
    case ClaudeActivity::Kind::working:
        return TaskRunStatus::working;
    case ClaudeActivity::Kind::ready:
        return TaskRunStatus::ready;
    case ClaudeActivity::Kind::needsYou:
        break;
    }
    // Built explicitly, since converting the bare case would drop the message.
    return TaskRunStatus(TaskRunStatus::needsYou, terminal->activity->text());
}

bool keepsProjectBusy(const TaskRunStatus &status, const std::optional<Terminal> &terminal)
{
    if (status.isRunning())
        return true;
    if (status.kind() != TaskRunStatus::done || !terminal)
        return false;
    // `done` is decided before the terminal is looked at, so whether the tab is live must be
    // tested here.
    return terminal->isOpen && !terminal->shellEnded && terminal->programRunning && terminal->activity
        && terminal->activity->kind() != ClaudeActivity::Kind::ready;
}

} // namespace TaskRunRules

} // namespace quorvel
