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

} // namespace quorvel
