#pragma once

#include "QuorvelCore/Agents/ClaudeHookEvent.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QString>

#include <optional>

namespace quorvel {

// What a tab's agent is doing: working on the user's message, ready for the next one, or
// waiting for the user, with the reason (a question, a permission request, a usage limit).
// A plain value; two needs-you values are equal when their texts are.
class ClaudeActivity {
public:
    enum class Kind { working, ready, needsYou };

    static ClaudeActivity working() { return ClaudeActivity(Kind::working, {}); }
    static ClaudeActivity ready() { return ClaudeActivity(Kind::ready, {}); }
    static ClaudeActivity needsYou(QString text) { return ClaudeActivity(Kind::needsYou, std::move(text)); }

    Kind kind() const { return m_kind; }
    bool isNeedsYou() const { return m_kind == Kind::needsYou; }
    // The reason of needsYou; empty otherwise.
    const QString &text() const { return m_text; }

    friend bool operator==(const ClaudeActivity &, const ClaudeActivity &) = default;

private:
    ClaudeActivity(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};

// The agent state of one terminal tab, folded from its hook events in file order. Claude Code
// and Codex report different events with different meanings, so each has its own rules. A
// plain value.
struct ClaudeTabState {
    // The agent of the last event applied.
    CodingAgent agent = CodingAgent::claude;
    // The agent's session, a UUID in lower-case canonical form; taken only at "SessionStart".
    std::optional<QString> sessionID;
    // None: no agent running, or nothing reported yet.
    std::optional<ClaudeActivity> activity;
    // The agent's last answer, trimmed, at most 20000 characters and "…".
    std::optional<QString> lastReply;

    // Applies one event: Codex events by the Codex rules, all others by Claude Code's.
    void apply(const ClaudeHookEvent &event);
    void applyCodex(const ClaudeHookEvent &event);

    bool needsYou() const { return activity && activity->isNeedsYou(); }

    friend bool operator==(const ClaudeTabState &, const ClaudeTabState &) = default;
};

} // namespace quorvel
