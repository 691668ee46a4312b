#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QWidget>

namespace quorvel {

// One message of a chat that the user sent, or that reached it from another session: the
// author and time over a bubble holding the text (the user's as typed, never Markdown), the
// answers, the tools used and the commands run, all selectable. GUI thread.
class MessageRow : public QWidget {
    Q_OBJECT
public:
    MessageRow(const ClaudeMessage &message, CodingAgent agent, QWidget *parent = nullptr);

    // The find bar's highlight behind the whole row.
    void setMatch(bool isMatch, bool isCurrentMatch);

    const ClaudeMessage &message() const { return m_message; }

    // "You", "Your answers", "Claude"/"Codex", or "Message from " and the sender.
    static QString author(const ClaudeMessage &message, CodingAgent agent);

private:
    ClaudeMessage m_message;
};

} // namespace quorvel
