#include "Quorvel/Chats/ConversationView.h"

namespace quorvel {

ConversationView::ConversationView(AppState &, const Project &, CodingAgent, const ClaudeSession &session,
                                   const std::optional<RunningChat> &, const std::optional<QUrl> &, Action,
                                   Action, QWidget *parent)
    : QWidget(parent), m_session(session)
{
}

ConversationView::~ConversationView() = default;

void ConversationView::setChat(const ClaudeSession &session, const std::optional<RunningChat> &,
                               const std::optional<QUrl> &)
{
    m_session = session;
}

} // namespace quorvel
