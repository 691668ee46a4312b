/*
 * Supplies the shared chat list with Codex's chats: loading the rows, resuming a chat, starting
 * one and reading one. Both the load and the read run on the worker pool with copies of what they
 * need, while resuming and starting go straight to the app state.
 */
#include "Quorvel/Chats/CodexChatsView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ConversationView.h"
#include "QuorvelCore/Agents/CodexHistory.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

CodexChatsView::CodexChatsView(AppState &state, const Project &project, QWidget *parent)
    : ChatListView(state, project, ChatListPolicy::codex(), parent)
{
    setObjectName(QStringLiteral("codexChats"));
}

QFuture<QList<ChatListRow>> CodexChatsView::startLoad(const Project &project, const QStringList &usablePaths)
{
    // Left empty for a project with one folder, which makes the worker skip the folder lookup
    // below and leave the rows unnamed.
    QList<QPair<QString, QString>> folders;
    if (project.isMultiFolder()) {
        for (const ProjectFolder &folder : project.folders())
            folders.append({folder.path, folder.name});
    }
    return QtConcurrent::run(&m_state.workers(), [history = &m_state.codexHistory(), usablePaths, folders] {
        const QList<ClaudeSession> sessions = history->sessions(usablePaths);
        QHash<QString, QString> paths;
        QStringList among;
        if (!folders.isEmpty()) {
            QStringList ids;
            ids.reserve(sessions.size());
            for (const ClaudeSession &session : sessions)
                ids.append(session.id);
            // Built in the same order as the folders, so an index into one list fits the other.
            for (const auto &folder : folders)
                among.append(folder.first);
            paths = history->projectPaths(ids, among);
        }
        QList<ChatListRow> rows;
        rows.reserve(sessions.size());
        for (const ClaudeSession &session : sessions) {
            ChatListRow row {session, std::nullopt};
            // A session without an entry keeps no folder name. A path that is found must be
            // spelled exactly as in the list handed to projectPaths(), since its index there picks
            // the name. If two folders shared a path, the first one's name would be used.
            if (const auto path = paths.constFind(session.id); path != paths.constEnd())
                row.folderName = folders[among.indexOf(*path)].second;
            rows.append(std::move(row));
        }
        return rows;
    });
}

void CodexChatsView::resume(const ClaudeSession &chat)
{
    m_state.runCodex(currentProject(), chat.id);
}

void CodexChatsView::start()
{
    const Project project = currentProject();
    // Passes a null chat id where resume() passes the chat's own, and types the command into a
    // terminal instead of calling runCodex().
    m_state.typeInTerminal(m_state.codexCommand(QString(), project), project, project.id);
}

QFuture<Expected<QList<ClaudeMessage>, QString>> CodexChatsView::readChat(const ClaudeSession &chat)
{
    // The chat is captured by value, because the read may still be running after the caller's
    // reference has gone.
    return QtConcurrent::run(
        &m_state.workers(), [chat] { return ConversationView::readMessages(CodingAgent::codex, chat); });
}

} // namespace quorvel
