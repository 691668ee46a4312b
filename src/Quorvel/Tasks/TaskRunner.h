#pragma once

#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"

#include <QObject>
#include <QUuid>

namespace quorvel {

// Starts scheduled tasks in terminal tabs, a few at a time and one per project. Until
// scheduled tasks exist it holds no runs and no waiting line, so there is nothing to
// reset or forget; the operations keep their places for the callers. GUI thread.
class TaskRunner : public QObject {
    Q_OBJECT
public:
    explicit TaskRunner(QObject *parent = nullptr);

    // Drops every run, the waiting line, the stopped items and the problems.
    void reset();
    // Drops the project's runs and its items in the waiting line.
    void forget(const QUuid &projectID);

    // The run of a planned task: `notStarted` while the runner holds no run and no waiting
    // place for it.
    TaskRunStatus runStatus(const ClaudeAdvice::ScheduleItem &item) const;

signals:
    // Some task's run status changed.
    void runsChanged();
};

} // namespace quorvel
