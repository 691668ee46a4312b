#pragma once

#include "support/FuzzTarget.h"

#include "QuorvelCore/Agents/ChatTurn.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"

#include <QSet>

#include <algorithm>

namespace quorvel::fuzz {

// What the Chats page and the Markdown export make of a conversation read from any file:
// every message lands in a turn (a reply never empty, its ids within its messages'), the
// shown forms and summaries are made, and every command fence is longer than any run of
// backticks in what it fences.
inline void checkConversation(const QList<ClaudeMessage> &messages, CodingAgent agent)
{
    QSet<qint64> ids;
    for (const ClaudeMessage &message : messages) {
        ids.insert(message.id);
        (void)ClaudeMessage::shownText(message.text);
        (void)message.toolSummary();
        const QString body = message.commands.join(u'\n');
        const QString fence = ClaudeHistory::codeFence(body);
        FUZZ_CHECK(fence.size() >= 3 && !body.contains(fence));
    }
    QSet<qint64> turnIds;
    for (const ChatTurn &turn : ChatTurn::turns(messages)) {
        const QList<ClaudeMessage> inTurn = turn.messages();
        FUZZ_CHECK(!inTurn.isEmpty() && turn.id() == inTurn.first().id);
        for (const ClaudeMessage &message : inTurn)
            turnIds.insert(message.id);
        if (const auto *reply = std::get_if<ChatTurn::Reply>(&turn.value()))
            FUZZ_CHECK(ChatTurn::workSummary(reply->work).has_value() == !reply->work.isEmpty());
    }
    FUZZ_CHECK(turnIds == ids);
    (void)ClaudeHistory::markdown(QStringLiteral("Chat"), messages, agent);
}

} // namespace quorvel::fuzz
