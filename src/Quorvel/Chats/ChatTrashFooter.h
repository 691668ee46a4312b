#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

namespace quorvel {

class AppState;

// The trash side of the Claude chat list, under the list: it asks before moving a chat to
// the Trash and moves it, then shows the notice of the chat moved last (Put Back, dismiss)
// and the Recently Deleted button with its popover of this project's trashed chats. It takes
// no room when it has nothing to show. GUI thread.
class ChatTrashFooter : public QWidget {
    Q_OBJECT
public:
    ChatTrashFooter(AppState &state, const Project &project, QWidget *parent = nullptr);

    // Asks to confirm moving the chat to the Trash; moves it when the user agrees.
    void request(const ClaudeSession &chat);
    // The list region came on screen: records whose chats left the Trash are forgotten.
    void listShown();

signals:
    // A chat went to the Trash: the list drops every chat with this id and closes its reader.
    void moved(const QString &id);
};

} // namespace quorvel
