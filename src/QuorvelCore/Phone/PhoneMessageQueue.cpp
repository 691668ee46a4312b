#include "QuorvelCore/Phone/PhoneMessageQueue.h"

namespace quorvel {

bool PhoneMessageQueue::add(const QString &, const QString &, const QDateTime &)
{
    return false;
}

QList<PhoneMessageQueue::Delivery> PhoneMessageQueue::takeReady(const QList<RunningClaude> &, const QDateTime &)
{
    return {};
}

} // namespace quorvel
