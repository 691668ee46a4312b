#pragma once

#include "Quorvel/Chats/RunningChat.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Phone/RunningClaude.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace quorvel {

// What tells the Claude chat list from the Codex one: the agent, which running chats count,
// what a row shows and offers, and the texts. Plain values and pure functions, so that the
// rows, menus and running marks are decided without a display. Any thread.
struct ChatListPolicy {
    CodingAgent agent = CodingAgent::claude;
    // Claude Code processes outside the application's tabs count as running elsewhere.
    bool countsOutsideProcesses = false;
    // Chats can have T3 Code links.
    bool hasT3Code = false;
    // A row names the chat's Git branch.
    bool showsBranch = false;
    // Chats can be moved to the Trash.
    bool canTrash = false;
    QString rowHelp;
    QString emptyTitle;
    QString emptyDescription;
    QString startTitle;
    // The copied command, followed by the chat's id as stored.
    QString resumeCommandPrefix;

    static ChatListPolicy claude();
    static ChatListPolicy codex();

    // The histories keep a chat's title to this many characters.
    static constexpr qsizetype titleLength = 120;
    // The title as the list, the reader and the Trash show it: one the history cut at
    // `titleLength` ends with "…", after its last whole word when one ends near the cut.
    static QString shownTitle(const QString &title);

    // Where the chat runs now: the first tab of this project that reports its id (any agent
    // for Claude, only Codex tabs for Codex) → in that tab; another project's tab → elsewhere;
    // else, where outside processes count, an id among `outside` (lower-case ids) →
    // elsewhere; else nothing.
    std::optional<RunningChat> running(const QString &chatID, const QUuid &projectID, const QList<RunningClaude> &tabs,
        const QSet<QString> &outside) const;

    // The row's summary line: the folder name (given only for projects with several folders),
    // the age relative to `now`, "1 prompt" or "N prompts", the branch (Claude) and "in T3
    // Code" when the chat has a link, joined by " · ". As painted, the folder's name and the
    // branch show their direction controls as marks, each on a run of its own; as written, the
    // line is read aloud.
    enum class DetailsText { asWritten, painted };
    QString rowDetails(const ClaudeSession &chat, const std::optional<QString> &folderName, bool hasT3Link,
        const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr,
        DetailsText text = DetailsText::asWritten) const;

    // One item of a row's menu, in order.
    struct MenuItem {
        enum class Kind { resume, showTerminal, openInT3Code, copyResumeCommand, copyMarkdown, moveToTrash };
        Kind kind = Kind::resume;
        QString text;
        bool enabled = true;
        // A divider stands before the item.
        bool dividerBefore = false;
        friend bool operator==(const MenuItem &, const MenuItem &) = default;
    };
    QList<MenuItem> menuItems(const std::optional<RunningChat> &running, bool hasT3Link) const;

    QString resumeCommand(const QString &chatID) const { return resumeCommandPrefix + chatID; }
};

} // namespace quorvel
