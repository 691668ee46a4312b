#include "QuorvelShared/Sync/SyncOverview.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QJsonArray>

#include <utility>

namespace quorvel {

namespace {

void syncOverviewInsert(QJsonObject &object, const QString &key, std::optional<bool> value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

SyncOverview::SyncOverview(QDateTime sentAt, QList<ProjectStatus> todayStatuses, qint64 projectCount,
    std::optional<bool> allowsCommands, std::optional<bool> acceptsTasks, std::optional<bool> acceptsReminders,
    std::optional<CodingAgent> startsAgent)
    : sentAt(std::move(sentAt))
    , todayStatuses(std::move(todayStatuses))
    , projectCount(projectCount)
    , allowsCommands(allowsCommands)
    , acceptsTasks(acceptsTasks)
    , acceptsReminders(acceptsReminders)
    , startsAgent(startsAgent)
{
}

QString SyncOverview::recordName() const
{
    return SyncSchema::overviewName();
}

QJsonObject SyncOverview::payload() const
{
    QJsonArray statuses;
    for (const ProjectStatus status : todayStatuses)
        statuses.append(rawValue(status));
    QJsonObject object {
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("sentAt"), SyncSchema::dateValue(sentAt)},
        {QStringLiteral("todayStatuses"), statuses},
        {QStringLiteral("projectCount"), projectCount},
    };
    syncOverviewInsert(object, QStringLiteral("allowsCommands"), allowsCommands);
    syncOverviewInsert(object, QStringLiteral("acceptsTasks"), acceptsTasks);
    syncOverviewInsert(object, QStringLiteral("acceptsReminders"), acceptsReminders);
    if (startsAgent)
        object.insert(QStringLiteral("startsAgent"), startsAgent->encode());
    return object;
}

SyncOverview SyncOverview::fromPayload(JsonReader &reader)
{
    SyncOverview overview;
    overview.formatVersion = SyncSchema::readFormatVersion(reader);
    overview.sentAt = SyncSchema::readDate(reader, QStringLiteral("sentAt"));
    const QString statusesKey = QStringLiteral("todayStatuses");
    const QStringList statuses = reader.requiredStringArray(statusesKey);
    for (qsizetype i = 0; i < statuses.size() && reader.ok(); ++i) {
        if (const std::optional<ProjectStatus> status = projectStatusFromRawValue(statuses[i]))
            overview.todayStatuses.append(*status);
        else
            reader.fail(QStringLiteral("%1[%2]").arg(statusesKey).arg(i), QStringLiteral("unknown project status"));
    }
    overview.projectCount = reader.requiredInt64(QStringLiteral("projectCount"));
    overview.allowsCommands = reader.optionalBool(QStringLiteral("allowsCommands"));
    overview.acceptsTasks = reader.optionalBool(QStringLiteral("acceptsTasks"));
    overview.acceptsReminders = reader.optionalBool(QStringLiteral("acceptsReminders"));
    overview.startsAgent = SyncSchema::readOptionalAgent(reader, QStringLiteral("startsAgent"));
    return overview;
}

} // namespace quorvel
