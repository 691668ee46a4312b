/*
 * Decides what a chat row says and offers, for either agent. The two factories fill in switches
 * and texts, and the other methods read those switches instead of asking for the agent, except
 * running, which also compares it with each tab's. The result of running feeds menuItems, where it
 * decides between showing a terminal and resuming.
 */
#include "Quorvel/Chats/ChatListPolicy.h"

#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

ChatListPolicy ChatListPolicy::claude()
{
    ChatListPolicy policy;
    policy.agent = CodingAgent::claude;
    policy.countsOutsideProcesses = true;
    policy.hasT3Code = true;
    policy.showsBranch = true;
    policy.canTrash = true;
    policy.rowHelp = QStringLiteral("Open this session");
    policy.emptyTitle = QStringLiteral("No Claude sessions yet");
    policy.emptyDescription = QStringLiteral("Sessions you run with Claude Code in this folder will appear here.");
    policy.startTitle = QStringLiteral("Start Claude");
    policy.resumeCommandPrefix = QStringLiteral("claude --resume ");
    return policy;
}

ChatListPolicy ChatListPolicy::codex()
{
    // The four switches keep their false defaults: no outside processes, T3 Code links, branch or
    // Trash for Codex.
    ChatListPolicy policy;
    policy.agent = CodingAgent::codex;
    policy.rowHelp = QStringLiteral("Open this chat");
    policy.emptyTitle = QStringLiteral("No Codex chats yet");
    policy.emptyDescription = QStringLiteral("Chats you run with Codex CLI in this folder will appear here.");
    policy.startTitle = QStringLiteral("Start Codex");
    policy.resumeCommandPrefix = QStringLiteral("codex resume ");
    return policy;
}

std::optional<RunningChat> ChatListPolicy::running(
    const QString &chatID, const QUuid &projectID, const QList<RunningClaude> &tabs, const QSet<QString> &outside) const
{
    const QString id = chatID.toLower();
    bool elsewhere = false;
    // A match in another project is only noted and the loop goes on, so a later tab of this
    // project still wins. Tab ids are compared as they are with the lower-cased chat id.
    for (const RunningClaude &tab : tabs) {
        if (tab.sessionID != id || (agent == CodingAgent::codex && tab.agent != CodingAgent::codex))
            continue;
        if (tab.projectID == projectID)
            return RunningChat::inTab(tab.tabID, tab.activity, tab.agent);
        elsewhere = true;
    }
    if (elsewhere || (countsOutsideProcesses && outside.contains(id)))
        return RunningChat::elsewhere();
    return std::nullopt;
}

QString ChatListPolicy::shownTitle(const QString &title)
{
    const QChar ellipsis(0x2026);
    // Titles of up to 119 characters pass unchanged. One of 120 counts as cut: 119 are kept at
    // first and the ellipsis makes 120 again.
    if (title.endsWith(ellipsis) || graphemeCount(title) < titleLength)
        return title;
    // Room for the "…" within the same length.
    QString kept = graphemePrefix(title, titleLength - 1);
    // A word cut in two loses its start too, unless that would lose more than a few words.
    const bool cutInWord = !title.at(kept.size()).isSpace() && !kept.back().isSpace();
    // With 119 units kept, a last space at 112 is past 89, so the title is cut there; one at 50 is
    // too far back and the broken word stays. Without a space, lastIndexOf gives -1, which also
    // leaves it.
    if (cutInWord) {
        const qsizetype space = kept.lastIndexOf(u' ');
        if (space >= kept.size() - 30)
            kept.truncate(space);
    }
    // Drops what would dangle before the ellipsis: "fix the parser, " becomes "fix the parser…".
    while (!kept.isEmpty() && (kept.back().isSpace() || QStringLiteral(",;:-").contains(kept.back())))
        kept.chop(1);
    return kept + ellipsis;
}

QString ChatListPolicy::rowDetails(const ClaudeSession &chat, const std::optional<QString> &folderName, bool hasT3Link,
    const QDateTime &now, const QTimeZone &zone, const char *locale, DetailsText text) const
{
    const auto outside = [text](const QString &part) {
        return text == DetailsText::painted ? isolatedText(part) : part;
    };
    QStringList parts;
    if (folderName)
        parts.append(outside(*folderName));
    parts.append(relativeDate(chat.lastActivityAt, now, zone, locale));
    parts.append(chat.promptCountText());
    if (showsBranch && chat.gitBranch)
        parts.append(outside(*chat.gitBranch));
    if (hasT3Code && hasT3Link)
        parts.append(QStringLiteral("in T3 Code"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<ChatListPolicy::MenuItem> ChatListPolicy::menuItems(
    const std::optional<RunningChat> &running, bool hasT3Link) const
{
    using Kind = MenuItem::Kind;
    QList<MenuItem> items;
    // A chat running elsewhere has no tab here to show, so it gets the resume item, but disabled.
    // Only a chat that runs nowhere can be resumed.
    if (running && running->isInTab())
        items.append({Kind::showTerminal, QStringLiteral("Show Terminal")});
    else
        items.append({Kind::resume, QStringLiteral("Resume in Terminal"), !running.has_value()});
    if (hasT3Code && hasT3Link)
        items.append({Kind::openInT3Code, QStringLiteral("Open in T3 Code")});
    items.append({Kind::copyResumeCommand, QStringLiteral("Copy Resume Command")});
    items.append({Kind::copyMarkdown, QStringLiteral("Copy Chat as Markdown")});
    // Disabled while the chat runs anywhere, in a tab or elsewhere; the last value puts a divider
    // before it.
    if (canTrash)
        items.append({Kind::moveToTrash, QStringLiteral("Move to Trash\u2026"), !running.has_value(), true});
    return items;
}

} // namespace quorvel
