#pragma once

#include "Quorvel/Chats/RunningChat.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/Project.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

class AppState;

// The reader of one recorded chat, in place of its list: a header (back, title and details,
// Resume or the running label and Show Terminal, T3 Code, Find, Copy, Trash), the find bar,
// and the conversation as turns, read off the GUI thread and built only near the viewport.
// GUI thread.
class ConversationView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // `trash` empty: no Trash button (Codex chats).
    ConversationView(AppState &state, const Project &project, CodingAgent agent, const ClaudeSession &session,
                     const std::optional<RunningChat> &running, const std::optional<QUrl> &t3Link, Action close,
                     Action trash, QWidget *parent = nullptr);
    ~ConversationView() override;

    // The list hands the chat in again after each reload and each change of its running
    // state or link; a newer last activity, or another chat, reads it again.
    void setChat(const ClaudeSession &session, const std::optional<RunningChat> &running,
                 const std::optional<QUrl> &t3Link);

    const ClaudeSession &session() const { return m_session; }

private:
    ClaudeSession m_session;
};

} // namespace quorvel
