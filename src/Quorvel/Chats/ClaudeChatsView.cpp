/*
 * Fills the shared chat list with Claude Code sessions and keeps two extra facts about its rows
 * current: T3 Code links and the sessions running outside the application. The slow reads run on
 * the state's worker pool as futures, and two coalescers pass their results to the list's model.
 * The poll and the folder watch live between pageShown() and pageHidden() and both ask the same
 * coalescer for a new set. An open request stays in the state until the loaded rows contain its
 * chat, so it may come before or after the load.
 */
#include "Quorvel/Chats/ClaudeChatsView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ChatTrashFooter.h"
#include "Quorvel/Chats/ConversationView.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/T3Code.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelCore/Watch/FolderWatcher.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

ClaudeChatsView::ClaudeChatsView(AppState &state, const Project &project, QWidget *parent)
    : ChatListView(state, project, ChatListPolicy::claude(), parent)
{
    setObjectName(QStringLiteral("claudeChats"));
    m_footer = new ChatTrashFooter(state, project, this);
    footerLayout()->addWidget(m_footer);
    connect(m_footer, &ChatTrashFooter::moved, this, [this](const QString &id) { removeChats(id); });

    m_links = new LoadCoalescer<QHash<QString, QUrl>>(
        [this] {
            const QStringList paths = usablePaths(currentProject());
            // Without T3 Code the callback still runs, with an empty hash, and no worker is used.
            if (!m_state.launcher().isT3CodeInstalled())
                return QtFuture::makeReadyFuture(QHash<QString, QUrl>());
            return QtConcurrent::run(&m_state.workers(),
                [paths] { return T3Code::claudeThreadLinks(paths, T3Code::dataFolder(homeFolder())); });
        },
        [this](const QHash<QString, QUrl> &links) { m_model->setT3Links(links); }, this);
    m_links->setSpacing(std::chrono::milliseconds(refreshSpacingMs));

    m_outside = new LoadCoalescer<QSet<QString>>(
        [this] {
            // The task holds a pointer to the state's history and nothing of the view, so the
            // history must outlive a running task.
            return QtConcurrent::run(
                &m_state.workers(), [history = &m_state.claudeHistory()] { return history->runningSessionIDs(); });
        },
        [this](const QSet<QString> &ids) { m_model->setOutside(ids); }, this);

    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &ClaudeChatsView::checkRunningSessions);

    // A request that comes before the rows are there is left in the state; loaded() tries it
    // again.
    connect(&m_state, &AppState::chatToOpenChanged, this, [this] {
        if (m_model->isLoaded())
            openRequestedChat();
    });
    // A hidden page can skip this, as pageShown() requests the links itself.
    connect(&m_state, &AppState::refreshGenerationChanged, this, [this] {
        if (isVisible())
            m_links->request();
    });
}

// Defined here because FolderWatcher is incomplete in the header and the unique_ptr needs its full
// type to delete it.
ClaudeChatsView::~ClaudeChatsView() = default;

QFuture<QList<ChatListRow>> ClaudeChatsView::startLoad(const Project &project, const QStringList &usablePaths)
{
    // The folder names only tell apart the folders of a project that has several.
    QList<QPair<QString, QString>> folders;
    if (project.isMultiFolder()) {
        for (const ProjectFolder &folder : project.folders())
            folders.append({folder.path, folder.name});
    }
    return QtConcurrent::run(&m_state.workers(), [history = &m_state.claudeHistory(), usablePaths, folders] {
        QStringList among;
        for (const auto &folder : folders)
            among.append(folder.first);
        QList<ChatListRow> rows;
        const QList<ClaudeSession> sessions = history->sessions(usablePaths);
        rows.reserve(sessions.size());
        for (const ClaudeSession &session : sessions) {
            ChatListRow row {session, std::nullopt};
            if (!folders.isEmpty()) {
                // `among` has the order of `folders`, so a path's index finds its name: with /a
                // "A" and /b "B", a session in /b gives index 1 and "B". This relies on
                // projectPath() returning one of the paths it was given.
                if (const std::optional<QString> path = ClaudeHistory::projectPath(session, among))
                    row.folderName = folders[among.indexOf(*path)].second;
            }
            rows.append(std::move(row));
        }
        return rows;
    });
}

void ClaudeChatsView::loaded()
{
    openRequestedChat();
}

void ClaudeChatsView::openRequestedChat()
{
    const std::optional<QString> requested = m_state.chatToOpen();
    if (!requested || !m_model->chat(*requested))
        return;
    openChat(*requested);
    // Cleared once the chat is open, or the next load would open it again.
    m_state.setChatToOpen(std::nullopt);
}

void ClaudeChatsView::resume(const ClaudeSession &chat)
{
    m_state.runClaude(currentProject(), chat.id);
}

void ClaudeChatsView::start()
{
    m_state.runClaude(currentProject());
}

QFuture<Expected<QList<ClaudeMessage>, QString>> ClaudeChatsView::readChat(const ClaudeSession &chat)
{
    return QtConcurrent::run(
        &m_state.workers(), [chat] { return ConversationView::readMessages(CodingAgent::claude, chat); });
}

void ClaudeChatsView::requestTrash(const ClaudeSession &chat)
{
    // The menu item is disabled while the chat runs; a request that comes all the same is
    // refused by the move, with its alert.
    m_footer->request(chat);
}

void ClaudeChatsView::pageShown()
{
    m_links->request();
    // Checked at once, since the timer's first tick is 10 seconds away.
    checkRunningSessions();
    m_poll.start();
    if (!m_watch) {
        m_watch = FolderWatcher::changes(m_state.claudeHistory().runningSessionsFolder(), 0.5);
        connect(m_watch.get(), &FolderWatcher::changed, this, &ClaudeChatsView::checkRunningSessions);
    }
}

void ClaudeChatsView::pageHidden()
{
    m_poll.stop();
    m_watch.reset();
}

void ClaudeChatsView::listShown()
{
    m_footer->listShown();
}

void ClaudeChatsView::checkRunningSessions()
{
    m_outside->request();
}

} // namespace quorvel
