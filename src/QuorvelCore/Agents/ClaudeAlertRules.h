#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include <QDateTime>
#include <QUuid>

#include <chrono>
#include <optional>

namespace quorvel {

// The phone side of the agents: a tab's state as an agent snapshot, a session as a recent
// session of a project, and the rules that decide which state changes raise an alert while
// the user is away. Pure; safe on any thread.
class ClaudeAlertRules {
public:
    ClaudeAlertRules() = delete;

    // How long an agent must keep needing the user before the needs-you alert goes out.
    static constexpr std::chrono::seconds questionDelay{8};
    // Idle seconds after which the user counts as away.
    static constexpr double awayAfter = 120;
    // Age in seconds after which alert records are deleted when the next alert is sent.
    static constexpr double keepFor = 3600;

    // The alert a change of a session's state raises: reaching ready raises done unless it
    // was ready already; coming to need the user raises needsYou unless it did already; a
    // session seen for the first time, and an absent new state, raise none.
    static std::optional<ClaudeAlert::Kind> kind(std::optional<ClaudeSnapshot::State> from,
                                                 std::optional<ClaudeSnapshot::State> to);
    // The screen is locked, or nothing was typed or clicked for awayAfter seconds or more.
    static bool isAway(double idleSeconds, bool screenLocked);
    // A new alert for the snapshot: its question for needsYou, its last reply for done, and
    // its agent (claude when it names none).
    static ClaudeAlert alert(ClaudeAlert::Kind kind, const ClaudeSnapshot &snapshot, const QString &projectName,
                             const QDateTime &now);
};

// The snapshot of a tab's agent; nothing while the tab has no session id or no activity.
std::optional<ClaudeSnapshot> makeClaudeSnapshot(const ClaudeTabState &state, const QUuid &projectID,
                                                 const std::optional<QString> &title, const QDateTime &updatedAt,
                                                 std::optional<CodingAgent> agent);

// A listed session as a recent session of its project; nothing when its id is not a UUID.
std::optional<ProjectSnapshot::RecentSession> recentSession(const ClaudeSession &session,
                                                            std::optional<CodingAgent> agent);

} // namespace quorvel
