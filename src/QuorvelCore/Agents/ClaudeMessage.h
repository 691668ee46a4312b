#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

class LocalizedSearch;

// An answer the user gave to a question the agent asked.
struct ClaudeAnswer {
    QString question;
    QString answer;

    friend bool operator==(const ClaudeAnswer &, const ClaudeAnswer &) = default;
};

// One message of a chat, read from a Claude Code transcript or a Codex rollout alike, so the
// Chats page, the chat turns and the Markdown export treat both agents the same. A plain
// value, identified by `id` within one conversation.
struct ClaudeMessage {
    enum class Role { user, assistant, otherSession };

    // The message's position in the conversation that produced it, from 0.
    qint64 id = 0;
    Role role = Role::user;
    // Empty for a message that only carries answers and for an agent message that only used
    // tools.
    QString text;
    // Names of the tools the agent used, in order, repeats kept.
    QStringList tools;
    // Shell commands the agent ran through its "Bash" tool, in order.
    QStringList commands;
    std::optional<QDateTime> date;
    QList<ClaudeAnswer> answers;
    // For a message from another session, the sending session's name.
    std::optional<QString> sender;

    // "Read ×2, Bash, Edit": each distinct name in order of first use, with its count when
    // it was used more than once; nothing for no tools.
    static std::optional<QString> toolCounts(const QStringList &tools);
    // "Used " and the tool counts; nothing when the message used no tools.
    std::optional<QString> toolSummary() const;
    // What a reader sees of inline Markdown: the plain characters, marks removed, a link's
    // text without its target; white space and line breaks unchanged.
    static QString shownText(const QString &markdown);
    // The find-in-chat test: the trimmed search text, ignoring case and diacritics, in the
    // text (for agent and other-session messages also in its shown form), the answers, the
    // commands, the tool names or the sender. An empty search finds nothing.
    bool contains(const QString &search) const;
    // The same test with a search made once for many messages (of the trimmed text).
    bool contains(const LocalizedSearch &search) const;
    // The same with the text as shown worked out beforehand (`shownText(text)`; not read for
    // the user's messages), for a caller that searches the same messages again and again.
    bool contains(const LocalizedSearch &search, const QString &shown) const;

    friend bool operator==(const ClaudeMessage &, const ClaudeMessage &) = default;
};

} // namespace quorvel
