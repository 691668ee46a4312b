#include "Quorvel/Tasks/TaskRunner.h"

namespace quorvel {

TaskRunner::TaskRunner(QObject *parent)
    : QObject(parent)
{
}

void TaskRunner::reset()
{
}

void TaskRunner::forget(const QUuid &)
{
}

TaskRunStatus TaskRunner::runStatus(const ClaudeAdvice::ScheduleItem &) const
{
    return TaskRunStatus::notStarted;
}

} // namespace quorvel
