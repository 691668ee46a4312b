#pragma once

#include "QuorvelShared/Sync/PhoneCommand.h"

#include <QDateTime>
#include <QHashFunctions>

#include <chrono>
#include <cstddef>

namespace quorvel {

// The phone's view of a command it wrote: whether the desktop has taken it, may still take
// it, or will refuse it for its age. The desktop never asks; the rule fixes how the command
// record is meant to be read. Pure; any thread.
class PhoneCommandProgress {
public:
    enum Case : unsigned char {
        // Still in the zone and young enough that the desktop may yet fetch it.
        waiting,
        // Gone from the zone: the desktop fetched it and deleted the record.
        received,
        // Still in the zone, past the short limit, of an action that waits for the desktop.
        queued,
        // Still in the zone, past the limit of an action that does not wait: it will be refused.
        notReceived,
    };

    // Allowed beyond PhoneCommand::kMaxAge for the two clocks' difference.
    static constexpr std::chrono::seconds clockAllowance {30};

    constexpr PhoneCommandProgress(Case value) // NOLINT: implicit, so that a case reads as a progress
        : m_case(value)
    {
    }
    constexpr operator Case() const { return m_case; }

    // Where `command` stands at `now`, given whether its record is still in the zone. Has no
    // upper bound: a command that waits for the desktop stays queued however old it gets.
    static PhoneCommandProgress check(const PhoneCommand &command, bool stillInICloud, const QDateTime &now);

private:
    Case m_case;
};

inline size_t qHash(PhoneCommandProgress progress, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(PhoneCommandProgress::Case(progress)), seed);
}

} // namespace quorvel
