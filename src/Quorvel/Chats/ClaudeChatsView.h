#pragma once

#include "Quorvel/Chats/ChatListView.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>

namespace quorvel {

class ChatTrashFooter;
class FolderWatcher;

// The Claude Code sessions of a project's usable folders, newest first: the shared chat
// list with T3 Code links (while T3 Code is installed), chats marked as running elsewhere
// when their Claude Code runs outside the application (a watch of Claude Code's running
// sessions and a 10-second poll, while the page shows), an open request from elsewhere in
// the application (`AppState::chatToOpen`), and the trash footer. GUI thread.
class ClaudeChatsView : public ChatListView {
    Q_OBJECT
public:
    ClaudeChatsView(AppState &state, const Project &project, QWidget *parent = nullptr);
    ~ClaudeChatsView() override;

    ChatTrashFooter *trashFooter() const { return m_footer; }
    // Reads the running sessions again now (what the watch and the poll do).
    void checkRunningSessions();

    static constexpr int pollIntervalMs = 10000;

protected:
    QFuture<QList<ChatListRow>> startLoad(const Project &project, const QStringList &usablePaths) override;
    void loaded() override;
    void resume(const ClaudeSession &chat) override;
    void start() override;
    QFuture<Expected<QList<ClaudeMessage>, QString>> readChat(const ClaudeSession &chat) override;
    void requestTrash(const ClaudeSession &chat) override;
    void pageShown() override;
    void pageHidden() override;
    void listShown() override;

private:
    void openRequestedChat();

    ChatTrashFooter *m_footer;
    LoadCoalescer<QHash<QString, QUrl>> *m_links;
    LoadCoalescer<QSet<QString>> *m_outside;
    std::unique_ptr<FolderWatcher> m_watch;
    QTimer m_poll;
};

} // namespace quorvel
