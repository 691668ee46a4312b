#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

class JsonReader;

// The phone's record of one agent session running in a terminal tab of a project, with its
// state. Shared with the phone. The cutting constructor applies the length limits; a record
// decoded from a payload keeps its values as found (default-construct and assign). A plain
// value, identified by `id`.
struct ClaudeSnapshot {
    enum class State { working, ready, needsYou };

    static constexpr int currentFormatVersion = 1;
    static constexpr qsizetype maxTitleLength = 200;
    static constexpr qsizetype maxQuestionLength = 300;
    static constexpr qsizetype maxReplyLength = 20000;

    int formatVersion = currentFormatVersion;
    // The coding agent's own identifier of the session.
    QString id;
    QUuid projectID;
    std::optional<QString> title;
    State state = State::working;
    // What the agent needs from the user, given with the needs-you state.
    std::optional<QString> question;
    std::optional<QString> lastReply;
    QDateTime updatedAt;
    // Absent means Claude.
    std::optional<CodingAgent> agent;

    ClaudeSnapshot() = default;
    // Sets formatVersion 1 and cuts the title to 200 characters, the question to 300 and the
    // last reply to 20000, each followed by "…" when cut.
    ClaudeSnapshot(QString id, QUuid projectID, std::optional<QString> title, State state,
        std::optional<QString> question, std::optional<QString> lastReply, QDateTime updatedAt,
        std::optional<CodingAgent> agent);

    // The agent, or claude when absent.
    CodingAgent codingAgent() const { return agent.value_or(CodingAgent::claude); }

    // "working", "ready", "needsYou".
    static QString rawValue(State state);
    static std::optional<State> stateFromRawValue(const QString &text);

    // "claude-" and the session id unchanged.
    QString recordName() const;
    // The payload's fields (see SyncSchema); reading keeps the values as found, uncut.
    QJsonObject payload() const;
    static ClaudeSnapshot fromPayload(JsonReader &reader);

    friend bool operator==(const ClaudeSnapshot &, const ClaudeSnapshot &) = default;
};

} // namespace quorvel
