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
    // At most the first standardErrorLimit bytes of what the child wrote there.
    QByteArray standardError;
    // Set when the run stopped reading at the output limit and ended the child.
    bool outputLimitReached = false;
    // Set when standard error passed standardErrorLimit: the rest was read and dropped.
    bool standardErrorCut = false;
    // Set when, after the child had exited and everything it wrote had been read, a process
    // it left behind still held an output stream open past the grace: whatever that process
    // wrote later is missing.
    bool outputCutAtExit = false;

    // The most bytes of standard error kept in any run.
    static constexpr qint64 standardErrorLimit = 1024 * 1024;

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
// thread: pages reach them through the asynchronous face in Async/AsyncProcesses.h. Any
// number of runs may proceed at once.
//
// Every child starts in the folder its caller names, never in the application's own working
// folder: an absolute path of an existing folder, else the run fails to launch. Programs
// that read configuration from their working folder and have no folder of the user's to
// work in start in LibraryStorage::claudeRunFolder().
class ProcessRunning {
public:
    virtual ~ProcessRunning() = default;

    // Runs `executable` (an absolute path, else the run fails to launch; no search of PATH)
    // with `arguments` and exactly `environment` in `workingFolder`; standard input is
    // empty. `timeoutSeconds` counts from the start. `outputLimit`: the most bytes of
    // standard output kept; past it the run stops reading, ends the child and sets
    // outputLimitReached.
    virtual ProcessOutcome run(const QString &executable, const QStringList &arguments,
                               const ProcessEnvironment &environment, const QString &workingFolder,
                               double timeoutSeconds, std::optional<qint64> outputLimit = std::nullopt)
        = 0;

    // The same with bytes written to the child's standard input, then its end.
    virtual ProcessOutcome run(const QString &executable, const QStringList &arguments,
                               const ProcessEnvironment &environment, const QString &workingFolder,
                               const QByteArray &input, double timeoutSeconds,
                               std::optional<qint64> outputLimit = std::nullopt)
        = 0;

    // Ends every run of this runner still going, at once, so that no child outlives the
    // application (called at quit). Those runs return as their children end. Runners that
    // start no real processes do nothing.
    virtual void endRuns() {}
};

} // namespace quorvel
