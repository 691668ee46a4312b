/*
 * Groups a flat list of messages into turns and takes turns apart again. One pass gathers agent
 * messages in a pending list; a user or other-session message, or the end of the input, closes
 * that list into a single reply. A turn's id and messages are worked out from its variant on each
 * call, so nothing has to be kept in step with it.
 */
#include "QuorvelCore/Agents/ChatTurn.h"

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

// The pending agent messages as one reply: the last one with text becomes the answer; its
// tools and commands stay in the work as a step of their own.
ChatTurn::Reply closedReply(const QList<ClaudeMessage> &pending)
{
    ChatTurn::Reply reply;
    reply.work = pending;
    // Searched from the end: with texts at ids 3 and 5 and a tools-only message 6, the answer is 5
    // and the work keeps 3 and 6.
    for (qsizetype i = pending.size() - 1; i >= 0; --i) {
        const ClaudeMessage &message = pending[i];
        if (message.text.isEmpty())
            continue;
        reply.answer = ClaudeMessage{message.id, ClaudeMessage::Role::assistant, message.text, {}, {}, message.date,
                                     {}, std::nullopt};
        if (message.tools.isEmpty() && message.commands.isEmpty()) {
            // Without its text this message would be an empty step, and workSummary would count
            // it.
            reply.work.removeAt(i);
        } else {
            // The step keeps the message's id, so answer and step share one; its text is blank so
            // that it does not appear twice.
            reply.work[i] = ClaudeMessage{message.id, ClaudeMessage::Role::assistant, {}, message.tools,
                                          message.commands, message.date, {}, std::nullopt};
        }
        break;
    }
    return reply;
}

} // namespace

QList<ChatTurn> ChatTurn::turns(const QList<ClaudeMessage> &messages)
{
    QList<ChatTurn> result;
    QList<ClaudeMessage> pending;
    // Does nothing while no agent message is pending, so two prompts in a row get no empty reply
    // between them.
    const auto close = [&] {
        if (!pending.isEmpty())
            result.append(ChatTurn(closedReply(pending)));
        pending.clear();
    };
    for (const ClaudeMessage &message : messages) {
        switch (message.role) {
        case ClaudeMessage::Role::user:
            close();
            result.append(ChatTurn(User{message}));
            break;
        case ClaudeMessage::Role::assistant:
            pending.append(message);
            break;
        case ClaudeMessage::Role::otherSession:
            close();
            result.append(ChatTurn(Other{message}));
            break;
        }
    }
    // A conversation can end with agent messages, which no later message closes.
    close();
    return result;
}

qint64 ChatTurn::id() const
{
    if (const User *user = std::get_if<User>(&m_value))
        return user->message.id;
    if (const Other *other = std::get_if<Other>(&m_value))
        return other->message.id;
    const Reply &reply = std::get<Reply>(m_value);
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    // The answer may come before the work, as when tools-only messages follow the last text, so
    // both ids are compared; the maximum stands in for an absent part.
    return std::min(reply.answer ? reply.answer->id : none, reply.work.isEmpty() ? none : reply.work.first().id);
}

QList<ClaudeMessage> ChatTurn::messages() const
{
    if (const User *user = std::get_if<User>(&m_value))
        return {user->message};
    if (const Other *other = std::get_if<Other>(&m_value))
        return {other->message};
    const Reply &reply = std::get<Reply>(m_value);
    QList<ClaudeMessage> result;
    if (reply.answer)
        result.append(*reply.answer);
    result += reply.work;
    // The answer was put in front of the work; sorting moves it to its place, and only a stable
    // sort keeps it ahead of the step that shares its id.
    std::stable_sort(result.begin(), result.end(),
                     [](const ClaudeMessage &a, const ClaudeMessage &b) { return a.id < b.id; });
    return result;
}

std::optional<QString> ChatTurn::workSummary(const QList<ClaudeMessage> &work)
{
    if (work.isEmpty())
        return std::nullopt;
    QStringList parts{QString::number(work.size()) + (work.size() == 1 ? QStringLiteral(" step") : QStringLiteral(" steps"))};
    qsizetype commands = 0;
    QStringList tools;
    for (const ClaudeMessage &message : work) {
        commands += message.commands.size();
        tools += message.tools;
    }
    if (commands > 0)
        parts.append(QString::number(commands) + (commands == 1 ? QStringLiteral(" command") : QStringLiteral(" commands")));
    if (const std::optional<QString> counts = ClaudeMessage::toolCounts(tools))
        parts.append(*counts);
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace quorvel
