/*
 * Holds messages in the order they came and hands them out as agents become ready. add() appends,
 * so the first match for a session is its oldest message, and takeReady() prunes before it
 * delivers, so nothing stale goes out.
 */
#include "QuorvelCore/Phone/PhoneMessageQueue.h"

#include <QSet>

#include <algorithm>

namespace quorvel {

bool PhoneMessageQueue::add(const QString &text, const QString &sessionID, const QDateTime &now)
{
    const auto waiting = std::count_if(m_messages.cbegin(), m_messages.cend(),
        [&](const Message &message) { return message.sessionID == sessionID; });
    if (waiting >= maxPerSession)
        return false;
    m_messages.append({sessionID, text, now});
    return true;
}

QList<PhoneMessageQueue::Delivery> PhoneMessageQueue::takeReady(const QList<RunningClaude> &running, const QDateTime &now)
{
    QSet<QString> runningSessions;
    for (const RunningClaude &claude : running)
        runningSessions.insert(claude.sessionID);
    m_messages.removeIf([&](const Message &message) {
        // maxWait is in seconds and msecsTo in milliseconds: a message 3600000 ms old stays, one
        // of 3600001 ms goes.
        return message.queuedAt.msecsTo(now) > maxWait * 1000 || !runningSessions.contains(message.sessionID);
    });

    QList<Delivery> deliveries;
    QSet<QString> served;
    for (const RunningClaude &claude : running) {
        // Without `served`, a session open in two ready tabs would get two messages in one call.
        if (claude.activity.kind() != ClaudeActivity::Kind::ready || served.contains(claude.sessionID))
            continue;
        const auto first = std::find_if(m_messages.begin(), m_messages.end(),
            [&](const Message &message) { return message.sessionID == claude.sessionID; });
        if (first == m_messages.end())
            continue;
        deliveries.append({claude.tabID, first->text});
        m_messages.erase(first);
        served.insert(claude.sessionID);
    }
    return deliveries;
}

} // namespace quorvel
