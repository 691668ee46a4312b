#include "QuorvelShared/Sync/PhoneCommandProgress.h"

namespace quorvel {

PhoneCommandProgress PhoneCommandProgress::check(const PhoneCommand &command, bool stillInICloud, const QDateTime &now)
{
    if (!stillInICloud)
        return received;
    // A creation time that is not valid counts as long ago.
    const qint64 allowed = std::chrono::milliseconds(PhoneCommand::kMaxAge + clockAllowance).count();
    if (command.createdAt.isValid() && now.isValid() && command.createdAt.msecsTo(now) <= allowed)
        return waiting;
    return PhoneCommand::waitsForTheMac(command.action) ? queued : notReceived;
}

} // namespace quorvel
