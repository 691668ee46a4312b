#pragma once

#include "Quorvel/Chats/ChatListView.h"

namespace quorvel {

// The Codex CLI chats of a project's usable folders, newest first: the shared chat list,
// counting only Codex tabs as running, with the folder of each chat named in a project with
// several folders (found in the load, with one pass over Codex's files). No trash, T3 Code,
// branch or outside processes. GUI thread.
class CodexChatsView : public ChatListView {
    Q_OBJECT
public:
    CodexChatsView(AppState &state, const Project &project, QWidget *parent = nullptr);

protected:
    QFuture<QList<ChatListRow>> startLoad(const Project &project, const QStringList &usablePaths) override;
    void resume(const ClaudeSession &chat) override;
    void start() override;
    QFuture<Expected<QList<ClaudeMessage>, QString>> readChat(const ClaudeSession &chat) override;
};

} // namespace quorvel
