#pragma once

#include "QuorvelCore/Process/ProcessRunning.h"

#include <memory>

namespace quorvel {

// Runs outside programs directly with posix_spawn.
//
// Each child starts in the working folder it is given, in a process group of its own, with
// exactly the given environment, no search of PATH, default signal dispositions, an empty
// signal mask and no descriptor above 2 inherited. Standard output and standard error are
// drained together on the calling thread, and input is written between reads, so neither a
// chatty child nor one that never reads its input can block the run; standard error is kept
// up to ProcessResult::standardErrorLimit. At the time-out the whole group gets SIGTERM and,
// two seconds later, SIGKILL. When the direct child exits, everything it wrote is read at
// once; then the pipes are read for a short grace only, in case a grandchild still holds
// them, so a run always returns within the time-out plus a few seconds. Writing to a child
// that closed its input never raises SIGPIPE here.
class SystemProcessRunner final : public ProcessRunning {
public:
    // `exitGraceMilliseconds`: how long the pipes are still read, once the direct child has
    // exited and what it wrote has been read, for processes it left behind.
    explicit SystemProcessRunner(int exitGraceMilliseconds = defaultExitGraceMilliseconds)
        : m_exitGraceMilliseconds(exitGraceMilliseconds), m_runs(makeRuns())
    {
    }

    ProcessOutcome run(const QString &executable, const QStringList &arguments,
                       const ProcessEnvironment &environment, const QString &workingFolder, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override;

    ProcessOutcome run(const QString &executable, const QStringList &arguments,
                       const ProcessEnvironment &environment, const QString &workingFolder, const QByteArray &input,
                       double timeoutSeconds, std::optional<qint64> outputLimit = std::nullopt) override;

    // Sends SIGTERM to the process group of every run of this runner (and its copies) still
    // going, and SIGKILL killDelayMilliseconds later to those still there; each such run
    // returns with its child's status as it ended.
    void endRuns() override;

    // Time between SIGTERM and SIGKILL to the child's group.
    static constexpr int killDelayMilliseconds = 2000;
    static constexpr int defaultExitGraceMilliseconds = 300;

    // The runs going on, for endRuns.
    class Runs;

private:
    static std::shared_ptr<Runs> makeRuns();

    int m_exitGraceMilliseconds;
    std::shared_ptr<Runs> m_runs;
};

} // namespace quorvel
