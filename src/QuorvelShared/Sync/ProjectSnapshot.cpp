#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/SyncSchema.h"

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

QJsonObject ProjectSnapshot::RecentSession::payload() const
{
    QJsonObject object {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("lastActivityAt"), SyncSchema::dateValue(lastActivityAt)},
    };
    SyncSchema::insertPresent(object, QStringLiteral("agent"), agent);
    return object;
}

ProjectSnapshot::RecentSession ProjectSnapshot::RecentSession::fromPayload(JsonReader &reader)
{
    RecentSession session;
    session.id = reader.requiredString(QStringLiteral("id"));
    session.title = reader.requiredString(QStringLiteral("title"));
    session.lastActivityAt = SyncSchema::readDate(reader, QStringLiteral("lastActivityAt"));
    session.agent = SyncSchema::readOptionalAgent(reader, QStringLiteral("agent"));
    return session;
}

} // namespace quorvel
