#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

class LocalizedSearch;

// One shell command an agent ran, as listed with its session. A plain value.
struct ClaudeCommand {
    QString sessionID;
    // The command's ordinal among all commands of its session, from 0.
    qint64 index = 0;
    QString command;
    std::optional<QString> description;
    std::optional<QDateTime> date;

    // "<sessionID>#<index>".
    QString id() const;

    friend bool operator==(const ClaudeCommand &, const ClaudeCommand &) = default;
};

// One recorded chat of a project, read from a Claude Code transcript or a Codex rollout.
// A plain value; lists identify a session by `id`.
struct ClaudeSession {
    // The session id: the transcript's file name without ".jsonl" as found on disk, or the
    // rollout's session UUID in lower case.
    QString id;
    // The shown title: at most 120 characters, line feeds replaced by spaces.
    QString title;
    QDateTime startedAt;
    QDateTime lastActivityAt;
    qint64 promptCount = 0;
    // The latest prompt that does not begin with "/", at most 200 characters.
    std::optional<QString> lastPrompt;
    // At most 100 characters.
    std::optional<QString> gitBranch;
    // Distinct model names of the agent's replies, ascending, each at most 60 characters.
    QStringList models;
    // The last 20 shell commands, oldest first.
    QList<ClaudeCommand> recentCommands;
    // The transcript or rollout file.
    QString fileURL;
    // The prompts' text kept for search: each prompt followed by a line feed, at most 5,001
    // characters.
    QString promptsText;

    // The Chats page's search: an empty query (after trimming white space and line breaks)
    // matches every session; otherwise the title or the prompts' text must contain the query,
    // ignoring case and diacritics.
    bool matches(const QString &query) const;
    // The same test with a search made once for many sessions, of the query already
    // trimmed; the caller lets an empty query match every session (an empty search finds
    // nothing).
    bool matches(const LocalizedSearch &search) const;

    // "1 prompt", or the count and " prompts" for any other count, 0 included: how the Chats
    // page's list and reader give the number of prompts.
    QString promptCountText() const;

    friend bool operator==(const ClaudeSession &, const ClaudeSession &) = default;
};

} // namespace quorvel
