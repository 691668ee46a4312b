/*
 * Holds the state of one agent session for the phone and converts it to and from a JSON payload.
 * New snapshots go through the constructor, which cuts the three free texts; decoded ones are
 * filled field by field and keep their lengths. The state travels as a string, and reading it
 * searches the same table that writes it, so the two cannot drift apart.
 */
#include "QuorvelShared/Sync/ClaudeSnapshot.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Sync/SyncSchema.h"

namespace quorvel {

namespace {

// Carries absence through: a missing text stays missing and does not become an empty one, which
// payload() would otherwise have to treat as a value.
std::optional<QString> cut(const std::optional<QString> &text, qsizetype keep)
{
    if (!text)
        return std::nullopt;
    return cutWithEllipsis(*text, keep);
}

} // namespace

// Only title, question and last reply are cut. The session id is stored whole, because the record
// name is built from it and a shortened id could collide with another session's.
ClaudeSnapshot::ClaudeSnapshot(QString id, QUuid projectID, std::optional<QString> title, State state,
    std::optional<QString> question, std::optional<QString> lastReply, QDateTime updatedAt,
    std::optional<CodingAgent> agent)
    : id(std::move(id))
    , projectID(projectID)
    , title(cut(title, maxTitleLength))
    , state(state)
    , question(cut(question, maxQuestionLength))
    , lastReply(cut(lastReply, maxReplyLength))
    , updatedAt(std::move(updatedAt))
    , agent(agent)
{
}

QString ClaudeSnapshot::rawValue(State state)
{
    // There is no default case, so compilers that check enum switches can point out a state added
    // without a string. The empty text after the switch is reached only by a value outside the
    // enum.
    switch (state) {
    case State::working:
        return QStringLiteral("working");
    case State::ready:
        return QStringLiteral("ready");
    case State::needsYou:
        return QStringLiteral("needsYou");
    }
    return {};
}

std::optional<ClaudeSnapshot::State> ClaudeSnapshot::stateFromRawValue(const QString &text)
{
    // A new state must be added to this list as well as to rawValue; left out here, it would be
    // written but not recognised when read back. The comparison is exact, so "Working" gives
    // nothing.
    for (const State state : {State::working, State::ready, State::needsYou}) {
        if (rawValue(state) == text)
            return state;
    }
    return std::nullopt;
}

QString ClaudeSnapshot::recordName() const
{
    return SyncSchema::claudeRecordName(id);
}

QJsonObject ClaudeSnapshot::payload() const
{
    // The session id goes in as plain text, unlike the project id, since it is the agent's own
    // identifier and need not be a UUID.
    QJsonObject object {
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("id"), id},
        {QStringLiteral("projectID"), SyncSchema::uuidValue(projectID)},
        {QStringLiteral("state"), rawValue(state)},
        {QStringLiteral("updatedAt"), SyncSchema::dateValue(updatedAt)},
    };
    SyncSchema::insertPresent(object, QStringLiteral("title"), title);
    SyncSchema::insertPresent(object, QStringLiteral("question"), question);
    SyncSchema::insertPresent(object, QStringLiteral("lastReply"), lastReply);
    SyncSchema::insertPresent(object, QStringLiteral("agent"), agent);
    return object;
}

ClaudeSnapshot ClaudeSnapshot::fromPayload(JsonReader &reader)
{
    // Starts from the defaults and overwrites every field, so no length limit is applied to what
    // was received.
    ClaudeSnapshot snapshot;
    snapshot.formatVersion = SyncSchema::readFormatVersion(reader);
    snapshot.id = reader.requiredString(QStringLiteral("id"));
    snapshot.projectID = reader.requiredUuid(QStringLiteral("projectID"));
    snapshot.title = reader.optionalString(QStringLiteral("title"));
    snapshot.state = SyncSchema::readEnum<State>(reader, QStringLiteral("state"), stateFromRawValue);
    snapshot.question = reader.optionalString(QStringLiteral("question"));
    snapshot.lastReply = reader.optionalString(QStringLiteral("lastReply"));
    snapshot.updatedAt = SyncSchema::readDate(reader, QStringLiteral("updatedAt"));
    snapshot.agent = SyncSchema::readOptionalAgent(reader, QStringLiteral("agent"));
    return snapshot;
}

} // namespace quorvel
