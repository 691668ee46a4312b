#pragma once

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
};

} // namespace quorvel
