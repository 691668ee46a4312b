#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

namespace quorvel {

std::optional<ProjectSnapshot::RecentSession> ProjectSnapshot::RecentSession::make(
    const QString &id, const QString &title, QDateTime lastActivityAt, std::optional<CodingAgent> agent)
{
    const std::optional<QUuid> uuid = parseUuid(id);
    if (!uuid)
        return std::nullopt;
    return RecentSession{uuidText(*uuid).toLower(), cutWithEllipsis(trimmedWithLineBreaks(title), maxTitleLength),
                         std::move(lastActivityAt), agent};
}

} // namespace quorvel
