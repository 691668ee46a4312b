#pragma once

#include "QuorvelCore/Phone/RunningClaude.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace quorvel {

// Messages from the sync folder for agents that were busy or waiting for the user when they
// came, held until the agent of their session is ready. At most maxPerSession wait for one
// session, none longer than maxWait seconds. A plain value, used on the GUI thread.
class PhoneMessageQueue {
public:
    struct Message {
        // Lower-case UUID text, as in RunningClaude::sessionID.
        QString sessionID;
        // Already cleaned by the rules.
        QString text;
        QDateTime queuedAt;
        friend bool operator==(const Message &, const Message &) = default;
    };
    // Where a message goes: the tab of a ready agent.
    struct Delivery {
        QUuid tabID;
        QString text;
        friend bool operator==(const Delivery &, const Delivery &) = default;
    };

    static constexpr qsizetype maxPerSession = 5;
    static constexpr qint64 maxWait = 3600;

    const QList<Message> &messages() const { return m_messages; }
    bool isEmpty() const { return m_messages.isEmpty(); }

    // Appends the message unless maxPerSession already wait for the session (stale ones
    // count until the next takeReady); false when refused.
    bool add(const QString &text, const QString &sessionID, const QDateTime &now);

    // Drops the messages older than maxWait and those of sessions none of `running` has, then
    // gives each ready session at most one message, its oldest, to the first of its tabs, in
    // the agents' order.
    QList<Delivery> takeReady(const QList<RunningClaude> &running, const QDateTime &now);

    friend bool operator==(const PhoneMessageQueue &, const PhoneMessageQueue &) = default;

private:
    QList<Message> m_messages;
};

} // namespace quorvel
