/*
 * Builds the alerts sent to the phone, words their notification text, and converts them to and
 * from a JSON payload. Limits are applied once, in the cutting constructor; fromPayload bypasses
 * it by filling a default-constructed alert, so a decoded one may hold longer texts. Kinds travel
 * as the strings of rawValue, which kindFromRawValue must accept again, and payload and
 * fromPayload must agree on field names and on which fields are optional.
 */
#include "QuorvelShared/Sync/ClaudeAlert.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"
#include "QuorvelShared/Sync/SyncSchema.h"

namespace quorvel {

QString ClaudeAlert::genericTitle()
{
    return QStringLiteral("Quorvel");
}

// Fixed wording that names no project and no session, unlike body(), which is built from the
// alert's own values.
QString ClaudeAlert::genericBody()
{
    return QStringLiteral("Claude or Codex on your computer needs you, or is done.");
}

// The parameters share the members' names; in the initializers the inner name is the parameter.
// formatVersion is not listed and so takes its default, the current version.
ClaudeAlert::ClaudeAlert(QUuid id, Kind kind, QUuid projectID, const QString &projectName,
    std::optional<QString> sessionID, const std::optional<QString> &text, QDateTime createdAt,
    std::optional<CodingAgent> agent)
    : id(id)
    , kind(kind)
    , projectID(projectID)
    , projectName(cutWithEllipsis(projectName, maxProjectNameLength))
    , sessionID(std::move(sessionID))
    , createdAt(std::move(createdAt))
    , agent(agent)
{
    // Reduction to one line comes before the cut, so the 180 characters are counted on the text as
    // shown and not on Markdown marks. When oneLine gives nothing, the member stays absent and
    // body() uses its standard sentence.
    if (text) {
        if (const std::optional<QString> line = PlainText::oneLine(*text))
            this->text = cutWithEllipsis(*line, maxTextLength);
    }
}

QString ClaudeAlert::body() const
{
    const QString name = agent.value_or(CodingAgent::claude).name();
    // A question stands alone, without the agent's name, while a done text gets it as a prefix:
    // with "Tests pass" and no agent set, a done alert reads "<claude's name> is done: Tests
    // pass".
    if (kind == Kind::needsYou)
        return text ? *text : name + QStringLiteral(" needs you.");
    return text ? name + QStringLiteral(" is done: ") + *text : name + QStringLiteral(" is done.");
}

QString ClaudeAlert::rawValue(Kind kind)
{
    return kind == Kind::done ? QStringLiteral("done") : QStringLiteral("needsYou");
}

// Matches exactly, including case; an unknown kind gives nothing instead of falling back to a
// default.
std::optional<ClaudeAlert::Kind> ClaudeAlert::kindFromRawValue(const QString &text)
{
    if (text == QLatin1String("needsYou"))
        return Kind::needsYou;
    if (text == QLatin1String("done"))
        return Kind::done;
    return std::nullopt;
}

QString ClaudeAlert::recordName() const
{
    return SyncSchema::alertRecordName(id);
}

QJsonObject ClaudeAlert::payload() const
{
    QJsonObject object {
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("id"), SyncSchema::uuidValue(id)},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("projectID"), SyncSchema::uuidValue(projectID)},
        {QStringLiteral("projectName"), projectName},
        {QStringLiteral("createdAt"), SyncSchema::dateValue(createdAt)},
    };
    // The three optional members are added apart from the required ones above, matching the
    // optional reads in fromPayload.
    SyncSchema::insertPresent(object, QStringLiteral("sessionID"), sessionID);
    SyncSchema::insertPresent(object, QStringLiteral("text"), text);
    SyncSchema::insertPresent(object, QStringLiteral("agent"), agent);
    return object;
}

ClaudeAlert ClaudeAlert::fromPayload(JsonReader &reader)
{
    // Default construction keeps the text as received; going through the cutting constructor would
    // reduce and shorten it again.
    ClaudeAlert alert;
    alert.formatVersion = SyncSchema::readFormatVersion(reader);
    alert.id = reader.requiredUuid(QStringLiteral("id"));
    alert.kind = SyncSchema::readEnum<Kind>(reader, QStringLiteral("kind"), kindFromRawValue);
    alert.projectID = reader.requiredUuid(QStringLiteral("projectID"));
    alert.projectName = reader.requiredString(QStringLiteral("projectName"));
    alert.sessionID = reader.optionalString(QStringLiteral("sessionID"));
    alert.text = reader.optionalString(QStringLiteral("text"));
    alert.createdAt = SyncSchema::readDate(reader, QStringLiteral("createdAt"));
    alert.agent = SyncSchema::readOptionalAgent(reader, QStringLiteral("agent"));
    return alert;
}

} // namespace quorvel
