// Chats in the Trash: a Claude Code chat that is not running moves to the user's Trash
// and is remembered, newest first, so that it can be put back.
#include "Quorvel/App/AppState.h"
#include "Quorvel/Terminal/TerminalSessions.h"

#include "QuorvelCore/Library/ProjectLibrary.h"

namespace quorvel {

Expected<void, ClaudeHistory::DeleteError> AppState::moveClaudeSessionToTrash(const ClaudeSession &session,
                                                                             const Project &project)
{
    // Running in one of our tabs (either agent), or alive as a Claude Code process.
    QSet<QString> running = m_claudeHistory->runningSessionIDs(m_processIsAlive);
    for (const RunningClaude &claude : m_terminals->runningClaudes())
        running.insert(claude.sessionID.toLower());
    QStringList paths;
    for (const ProjectFolder &folder : project.folders())
        paths.append(folder.path);
    const QString projectPath = ClaudeHistory::projectPath(session, paths).value_or(project.folderPath);
    const auto moves = m_claudeHistory->moveSessionToTrash(session.id, projectPath, running);
    if (!moves)
        return unexpected(moves.error());

    QList<TrashedChat> chats {TrashedChat {session.id, session.title, projectPath, now(), *moves}};
    for (const TrashedChat &chat : m_trashedChats) {
        if (chats.size() >= maxTrashedChats)
            break;
        if (chat.id != session.id)
            chats.append(chat);
    }
    setTrashedChats(chats);
    return {};
}

Expected<void, ClaudeHistory::PutBackError> AppState::putBack(const TrashedChat &entry)
{
    // A copy: the entry may be one of the list's own, which changes below.
    const TrashedChat chat = entry;
    const auto moved = m_claudeHistory->putBack(chat);
    if (!moved)
        return moved;
    QList<TrashedChat> chats = m_trashedChats;
    chats.removeIf([&](const TrashedChat &entry) { return entry.id == chat.id; });
    setTrashedChats(chats);
    raiseRefreshGeneration();
    return {};
}

void AppState::forgetChatsGoneFromTrash()
{
    QList<TrashedChat> chats = m_trashedChats;
    chats.removeIf([](const TrashedChat &chat) { return !chat.isInTrash(); });
    if (chats != m_trashedChats)
        setTrashedChats(chats);
}

} // namespace quorvel
