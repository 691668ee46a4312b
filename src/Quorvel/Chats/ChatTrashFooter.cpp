#include "Quorvel/Chats/ChatTrashFooter.h"

namespace quorvel {

ChatTrashFooter::ChatTrashFooter(AppState &, const Project &, QWidget *parent)
    : QWidget(parent)
{
    setVisible(false);
}

void ChatTrashFooter::request(const ClaudeSession &)
{
}

void ChatTrashFooter::listShown()
{
}

} // namespace quorvel
