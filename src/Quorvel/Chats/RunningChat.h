#pragma once

#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QUuid>

namespace quorvel {

// Whether and where a listed chat runs now: in a terminal tab of the project shown (the
// tab, the agent's activity and the agent), or elsewhere (another project's tab, or a
// Claude Code outside the application). A chat that does not run has no value. A plain
// value; the chat lists compute it, the reader and the running label show it.
struct RunningChat {
    enum class Kind { inTab, elsewhere };

    static RunningChat inTab(const QUuid &tabID, const ClaudeActivity &activity, CodingAgent agent)
    {
        return RunningChat {Kind::inTab, tabID, activity, agent};
    }
    static RunningChat elsewhere() { return RunningChat {Kind::elsewhere, {}, ClaudeActivity::working(), {}}; }

    bool isInTab() const { return kind == Kind::inTab; }

    Kind kind = Kind::elsewhere;
    // Only for inTab.
    QUuid tabID;
    ClaudeActivity activity = ClaudeActivity::working();
    CodingAgent agent = CodingAgent::claude;

    // Same case and, in a tab, the same tab, activity and agent.
    friend bool operator==(const RunningChat &a, const RunningChat &b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Kind::elsewhere || (a.tabID == b.tabID && a.activity == b.activity && a.agent == b.agent);
    }
};

} // namespace quorvel
