#pragma once

#include "QuorvelCore/Process/SystemProcessRunner.h"

#include <QMutex>

#include <functional>

namespace quorvel::test {

// A process runner that keeps every run it is asked for, and either runs it for real or
// answers it from a script.
class RecordingRunner final : public ProcessRunning {
public:
    struct Call {
        QString executable;
        QStringList arguments;
        ProcessEnvironment environment;
        QString workingFolder;
        std::optional<QByteArray> input;
        double timeout = 0;
        std::optional<qint64> outputLimit;
    };
    using Responder = std::function<ProcessOutcome(const Call &)>;

    // Without a responder every run is made for real.
    explicit RecordingRunner(Responder responder = {}) : m_responder(std::move(responder)) {}

    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
                       const QString &workingFolder, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override
    {
        return record({executable, arguments, environment, workingFolder, std::nullopt, timeoutSeconds, outputLimit});
    }

    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
                       const QString &workingFolder, const QByteArray &input, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override
    {
        return record({executable, arguments, environment, workingFolder, input, timeoutSeconds, outputLimit});
    }

    QList<Call> calls() const
    {
        QMutexLocker locker(&m_mutex);
        return m_calls;
    }

    // Each run's arguments after the fixed "--no-optional-locks -c core.fsmonitor=false -C <folder>".
    QList<QStringList> commands() const
    {
        QList<QStringList> result;
        for (const Call &call : calls())
            result.append(call.arguments.mid(5));
        return result;
    }

    // The first run's arguments (as commands() gives them) that hold `subcommand`.
    QStringList command(const QString &subcommand) const
    {
        for (const QStringList &arguments : commands()) {
            if (arguments.contains(subcommand))
                return arguments;
        }
        return {};
    }

    // The subcommands run, sorted: runs that start at once come in no fixed order.
    QStringList subcommands() const
    {
        QStringList result;
        for (const QStringList &arguments : commands()) {
            for (const QString &argument : arguments) {
                if (!argument.startsWith(u'-') && !argument.contains(u'=')) {
                    result.append(argument);
                    break;
                }
            }
        }
        result.sort();
        return result;
    }

    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_calls.clear();
    }

private:
    ProcessOutcome record(const Call &call)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_calls.append(call);
        }
        if (m_responder)
            return m_responder(call);
        if (call.input)
            return m_real.run(call.executable, call.arguments, call.environment, call.workingFolder, *call.input,
                              call.timeout, call.outputLimit);
        return m_real.run(call.executable, call.arguments, call.environment, call.workingFolder, call.timeout,
                          call.outputLimit);
    }

    Responder m_responder;
    SystemProcessRunner m_real;
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};

// The bytes of a literal, NUL bytes inside included.
template<qsizetype size>
QByteArray bytes(const char (&text)[size])
{
    return QByteArray(text, size - 1);
}

inline ProcessResult processResult(int exitCode, const QByteArray &output = {}, const QByteArray &error = {})
{
    ProcessResult result;
    result.exitCode = exitCode;
    result.standardOutput = output;
    result.standardError = error;
    return result;
}

} // namespace quorvel::test
