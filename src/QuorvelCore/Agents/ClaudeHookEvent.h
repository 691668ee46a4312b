#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvel {

// One record an agent's hook appended to a tab's events file. Claude Code's records are the
// bare hook payload; Codex's are wrapped as {"agent": "codex", "event": <payload>}. A plain
// value.
struct ClaudeHookEvent {
    CodingAgent agent = CodingAgent::claude;
    // "hook_event_name", e.g. "Stop".
    QString name;
    std::optional<QString> sessionID;        // "session_id"
    std::optional<QString> notificationType; // "notification_type"
    std::optional<QString> message;          // "message"
    std::optional<QString> lastReply;        // "last_assistant_message"
    std::optional<QString> status;           // "status" of a model request (Codex)
    // "error" of a model request (Codex): its text, or an error object's type, code and
    // message joined by blanks.
    std::optional<QString> error;

    // Fails when a wrapper's "agent" is missing or not text, or "hook_event_name" is missing
    // or not text. Optional text fields of another type are read as absent.
    static std::optional<ClaudeHookEvent> decode(const QJsonObject &record);
    // The same from the bytes of one record.
    static std::optional<ClaudeHookEvent> decode(const QByteArray &record);

    friend bool operator==(const ClaudeHookEvent &, const ClaudeHookEvent &) = default;
};

} // namespace quorvel
