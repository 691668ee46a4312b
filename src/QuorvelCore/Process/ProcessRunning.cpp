#include "QuorvelCore/Process/ProcessRunning.h"

#include "QuorvelShared/Foundation/FileRead.h"

namespace quorvel {

QString ProcessResult::stderrText() const
{
    // Every invalid byte sequence becomes U+FFFD; a leading byte-order mark stays.
    return decodeUtf8Repairing(standardError, false);
}

} // namespace quorvel
