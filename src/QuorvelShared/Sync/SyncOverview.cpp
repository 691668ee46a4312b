/*
 * Turns the overview record into a JSON object and back, and judges its age. Writing and reading
 * use the same keys, so a change to one side needs the same change in the other. Reading reports
 * trouble through the JsonReader, so the returned value counts only while the reader is still ok.
 */
#include "QuorvelShared/Sync/SyncOverview.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QJsonArray>

#include <utility>

namespace quorvel {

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

bool SyncOverview::isStale(const QDateTime &now) const
{
    if (!sentAt.isValid())
        return true;
    // With staleAfter at 21600 seconds, an age of 21600000 ms is still fresh and 21600001 ms is
    // stale. A sentAt later than `now` gives a negative age, which is fresh.
    return sentAt.msecsTo(now) > std::chrono::milliseconds(staleAfter).count();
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
    // Optional fields stay out of the list above because a payload never holds null.
    SyncSchema::insertPresent(object, QStringLiteral("allowsCommands"), allowsCommands);
    SyncSchema::insertPresent(object, QStringLiteral("acceptsTasks"), acceptsTasks);
    SyncSchema::insertPresent(object, QStringLiteral("acceptsReminders"), acceptsReminders);
    SyncSchema::insertPresent(object, QStringLiteral("startsAgent"), startsAgent);
    return object;
}

SyncOverview SyncOverview::fromPayload(JsonReader &reader)
{
    SyncOverview overview;
    // A whole number too large for an int, such as 3000000000, reads as 2147483647 and does not
    // fail the record.
    overview.formatVersion = SyncSchema::readFormatVersion(reader);
    overview.sentAt = SyncSchema::readDate(reader, QStringLiteral("sentAt"));
    const QString statusesKey = QStringLiteral("todayStatuses");
    const QStringList statuses = reader.requiredStringArray(statusesKey);
    // The first unknown status ends the loop: for ["active", "other"] the failure names
    // todayStatuses[1].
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
    // A missing or null agent stays absent, which startedAgent() takes as claude; one that can't
    // be decoded fails the record.
    overview.startsAgent = SyncSchema::readOptionalAgent(reader, QStringLiteral("startsAgent"));
    return overview;
}

} // namespace quorvel
