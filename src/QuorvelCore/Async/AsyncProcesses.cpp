/*
 * Moves blocking program runs onto the process pool and gives each outcome as a future. Both
 * overloads pack a share of the runner and all arguments into the task, so neither this object nor
 * the caller's values need to outlive the call that starts it.
 */
#include "QuorvelCore/Async/AsyncProcesses.h"

#include "QuorvelCore/Async/Async.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

AsyncProcesses::AsyncProcesses(std::shared_ptr<ProcessRunning> runner) : m_runner(std::move(runner)) {}

QFuture<ProcessOutcome> AsyncProcesses::run(QString executable, QStringList arguments, ProcessEnvironment environment,
                                            QString workingFolder, double timeoutSeconds,
                                            std::optional<qint64> outputLimit) const
{
    // At most 8 runs are active at once; further ones queue. The timeout reaches the runner only
    // when a thread takes the task, so time spent in the queue isn't part of it.
    return QtConcurrent::run(&async::processPool(), [runner = m_runner, executable = std::move(executable),
                                                     arguments = std::move(arguments),
                                                     environment = std::move(environment),
                                                     workingFolder = std::move(workingFolder), timeoutSeconds,
                                                     outputLimit] {
        return runner->run(executable, arguments, environment, workingFolder, timeoutSeconds, outputLimit);
    });
}

QFuture<ProcessOutcome> AsyncProcesses::run(QString executable, QStringList arguments, ProcessEnvironment environment,
                                            QString workingFolder, QByteArray input, double timeoutSeconds,
                                            std::optional<qint64> outputLimit) const
{
    // The input is held by the task until the run ends. It stands before the timeout in the
    // argument list, which is what tells this overload from the other.
    return QtConcurrent::run(&async::processPool(), [runner = m_runner, executable = std::move(executable),
                                                     arguments = std::move(arguments),
                                                     environment = std::move(environment),
                                                     workingFolder = std::move(workingFolder), input = std::move(input),
                                                     timeoutSeconds, outputLimit] {
        return runner->run(executable, arguments, environment, workingFolder, input, timeoutSeconds, outputLimit);
    });
}

} // namespace quorvel
