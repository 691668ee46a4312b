#pragma once

#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QString>
#include <QUuid>

namespace quorvel {

// One agent session running in a terminal tab, as the phone commands and their message
// queue see it: a tab whose agent state has both a session id and an activity.
struct RunningClaude {
    QUuid tabID;
    QUuid projectID;
    QString sessionID;
    ClaudeActivity activity = ClaudeActivity::ready();
    CodingAgent agent = CodingAgent::claude;
    friend bool operator==(const RunningClaude &, const RunningClaude &) = default;
};

} // namespace quorvel
