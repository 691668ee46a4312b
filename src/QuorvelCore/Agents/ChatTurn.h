#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// A conversation grouped as the Chats page shows it: each prompt, each message from another
// session, and between them one reply of the agent made of its final answer and the work
// that led to it. A plain value; identified by `id()`.
class ChatTurn {
public:
    struct User {
        ClaudeMessage message;
        friend bool operator==(const User &, const User &) = default;
    };
    struct Other {
        ClaudeMessage message;
        friend bool operator==(const Other &, const Other &) = default;
    };
    // A stretch of consecutive agent messages: its last message with text, reduced to that
    // text, and everything else in conversation order. Never empty.
    struct Reply {
        std::optional<ClaudeMessage> answer;
        QList<ClaudeMessage> work;
        friend bool operator==(const Reply &, const Reply &) = default;
    };
    using Value = std::variant<User, Other, Reply>;

    ChatTurn(Value value) : m_value(std::move(value)) {}
    const Value &value() const { return m_value; }

    // The turns of a conversation's messages, in order.
    static QList<ChatTurn> turns(const QList<ClaudeMessage> &messages);
    // The message's id; for a reply the smaller of its answer's and first work step's ids.
    qint64 id() const;
    // The turn's messages by id (a reply's answer before a work step with the same id).
    QList<ClaudeMessage> messages() const;
    // "n steps · c commands · tool counts", absent for no work.
    static std::optional<QString> workSummary(const QList<ClaudeMessage> &work);

    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;

private:
    Value m_value;
};

} // namespace quorvel
