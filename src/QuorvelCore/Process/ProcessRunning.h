#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// What one finished run of an outside program gave back.
struct ProcessResult {
    // The child's termination status; a child ended by a signal reports 128 + the signal.
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    // Set when the run stopped reading at the output limit and ended the child.
    bool outputLimitReached = false;

    // Standard error decoded as UTF-8, invalid sequences replaced by U+FFFD; not trimmed.
    QString stderrText() const;

    friend bool operator==(const ProcessResult &, const ProcessResult &) = default;
};

// Why a run gave no result.
struct ProcessRunError {
    enum class Kind { launchFailed, timedOut };
    Kind kind = Kind::launchFailed;
    // With launchFailed: the system's description of why the program could not start.
    QString text;

    static ProcessRunError launchFailed(const QString &text) { return {Kind::launchFailed, text}; }
    static ProcessRunError timedOut() { return {Kind::timedOut, {}}; }

    friend bool operator==(const ProcessRunError &, const ProcessRunError &) = default;
};

using ProcessEnvironment = QMap<QString, QString>;
using ProcessOutcome = Expected<ProcessResult, ProcessRunError>;

// Runs outside programs. Runs block the calling thread until the child has exited and both
// of its output streams have ended, so they are made on worker threads, never on the GUI
// thread. Any number of runs may proceed at once.
class ProcessRunning {
public:
    virtual ~ProcessRunning() = default;

    // Runs `executable` (an absolute path; no search of PATH) with `arguments` and exactly
    // `environment`; standard input is empty. `timeoutSeconds` counts from the start.
    // `outputLimit`: the most bytes of standard output kept; past it the run stops reading,
    // ends the child and sets outputLimitReached.
    virtual ProcessOutcome run(const QString &executable, const QStringList &arguments,
                               const ProcessEnvironment &environment, double timeoutSeconds,
                               std::optional<qint64> outputLimit = std::nullopt)
        = 0;

    // The same with bytes written to the child's standard input, then its end.
    virtual ProcessOutcome run(const QString &executable, const QStringList &arguments,
                               const ProcessEnvironment &environment, const QByteArray &input,
                               double timeoutSeconds, std::optional<qint64> outputLimit = std::nullopt)
    {
        (void)input;
        return run(executable, arguments, environment, timeoutSeconds, outputLimit);
    }
};

} // namespace quorvel
