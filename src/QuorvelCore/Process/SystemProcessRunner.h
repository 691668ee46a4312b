#pragma once

#include "QuorvelCore/Process/ProcessRunning.h"

namespace quorvel {

// Runs outside programs directly with posix_spawn.
//
// Each child starts in a process group of its own, with exactly the given environment, no
// search of PATH, default signal dispositions, an empty signal mask and no descriptor above
// 2 inherited. Standard output and standard error are drained together on the calling
// thread, and input is written between reads, so neither a chatty child nor one that never
// reads its input can block the run. At the time-out the whole group gets SIGTERM and, two
// seconds later, SIGKILL. Once the direct child has exited, reading stops after a short grace
// even if a grandchild still holds the pipes, so a run always returns within the time-out
// plus a few seconds. Writing to a child that closed its input never raises SIGPIPE here.
class SystemProcessRunner final : public ProcessRunning {
public:
    SystemProcessRunner() = default;

    ProcessOutcome run(const QString &executable, const QStringList &arguments,
                       const ProcessEnvironment &environment, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override;

    ProcessOutcome run(const QString &executable, const QStringList &arguments,
                       const ProcessEnvironment &environment, const QByteArray &input, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override;

    // Time between SIGTERM and SIGKILL to the child's group.
    static constexpr int killDelayMilliseconds = 2000;
    // How long the pipes are still read after the direct child has exited.
    static constexpr int exitGraceMilliseconds = 300;
};

} // namespace quorvel
