#pragma once

#include "QuorvelCore/Process/ProcessRunning.h"

#include <QFuture>

#include <memory>

namespace quorvel {

// ProcessRunning for pages: each run is a future on async::processPool(), continued with
// async::onFinished (Async/Async.h). Copies share the runner; any thread may start runs.
class AsyncProcesses {
public:
    explicit AsyncProcesses(std::shared_ptr<ProcessRunning> runner);

    QFuture<ProcessOutcome> run(QString executable, QStringList arguments, ProcessEnvironment environment,
                                QString workingFolder, double timeoutSeconds,
                                std::optional<qint64> outputLimit = std::nullopt) const;
    QFuture<ProcessOutcome> run(QString executable, QStringList arguments, ProcessEnvironment environment,
                                QString workingFolder, QByteArray input, double timeoutSeconds,
                                std::optional<qint64> outputLimit = std::nullopt) const;

private:
    std::shared_ptr<ProcessRunning> m_runner;
};

} // namespace quorvel
