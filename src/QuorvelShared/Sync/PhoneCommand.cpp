/*
 * Carries an instruction from the phone, such as starting a session or adding a task, to and from
 * its JSON payload, and decides how long it stays valid. The action drives the rest: its string
 * form goes into the payload and its group selects the age limit. All strings and dates are stored
 * as given, without cutting. Reading adds one rule of its own, marking a command whose dates are
 * out of range as belonging to a newer format.
 */
#include "QuorvelShared/Sync/PhoneCommand.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <array>
#include <limits>
#include <utility>

namespace quorvel {

namespace {

// The actions that reading can recognise: actionFromRawValue searches this list. An action with a
// string in rawValue but missing here could be sent and would not be understood on arrival.
constexpr std::array phoneCommandActions {
    PhoneCommand::Action::start,
    PhoneCommand::Action::resume,
    PhoneCommand::Action::send,
    PhoneCommand::Action::addTask,
    PhoneCommand::Action::taskChat,
    PhoneCommand::Action::addReminder,
    PhoneCommand::Action::reminderDone,
    PhoneCommand::Action::snoozeReminder,
    PhoneCommand::Action::sendReminder,
};

} // namespace

// No check ties the optional fields to the action, so code that handles a command must itself test
// that the text, section, date or session it needs is present.
PhoneCommand::PhoneCommand(QUuid id, Action action, QUuid projectID, std::optional<QString> sessionID,
    std::optional<QString> text, std::optional<QString> section, std::optional<QDateTime> date, QDateTime createdAt)
    : id(id)
    , action(action)
    , projectID(projectID)
    , sessionID(std::move(sessionID))
    , text(std::move(text))
    , section(std::move(section))
    , date(std::move(date))
    , createdAt(std::move(createdAt))
{
}

// Splits the actions in two: adding a task and adding, finishing or snoozing a reminder may wait,
// while those that start or address a session, sendReminder included, may not. The answer selects
// the limit in maxAge.
bool PhoneCommand::waitsForTheMac(Action action)
{
    switch (action) {
    case Action::addTask:
    case Action::addReminder:
    case Action::reminderDone:
    case Action::snoozeReminder:
        return true;
    case Action::start:
    case Action::resume:
    case Action::send:
    case Action::taskChat:
    case Action::sendReminder:
        return false;
    }
    // Reached only by a value outside the enum, which then gets the limit for actions that do not
    // wait.
    return false;
}

// Returns only the limit; comparing it with createdAt is left to the caller.
std::chrono::seconds PhoneCommand::maxAge() const
{
    return waitsForTheMac(action) ? maxTaskAge : kMaxAge;
}

// These strings are the wire format: changing one makes commands already written with the old
// string unreadable, even though the enum stays the same.
QString PhoneCommand::rawValue(Action action)
{
    switch (action) {
    case Action::start:
        return QStringLiteral("start");
    case Action::resume:
        return QStringLiteral("resume");
    case Action::send:
        return QStringLiteral("send");
    case Action::addTask:
        return QStringLiteral("addTask");
    case Action::taskChat:
        return QStringLiteral("taskChat");
    case Action::addReminder:
        return QStringLiteral("addReminder");
    case Action::reminderDone:
        return QStringLiteral("reminderDone");
    case Action::snoozeReminder:
        return QStringLiteral("snoozeReminder");
    case Action::sendReminder:
        return QStringLiteral("sendReminder");
    }
    return {};
}

std::optional<PhoneCommand::Action> PhoneCommand::actionFromRawValue(const QString &text)
{
    // Searching through rawValue keeps a single table of strings. The match is exact, and an
    // unknown action gives nothing, not a default that might run something unintended.
    for (const Action action : phoneCommandActions) {
        if (rawValue(action) == text)
            return action;
    }
    return std::nullopt;
}

QString PhoneCommand::recordName() const
{
    return SyncSchema::commandRecordName(id);
}

QJsonObject PhoneCommand::payload() const
{
    QJsonObject object {
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("id"), SyncSchema::uuidValue(id)},
        {QStringLiteral("action"), rawValue(action)},
        {QStringLiteral("projectID"), SyncSchema::uuidValue(projectID)},
        {QStringLiteral("createdAt"), SyncSchema::dateValue(createdAt)},
    };
    // The four optional fields are added apart from the required ones, in step with the optional
    // reads in fromPayload; which of them a command carries depends on what its creator supplied.
    SyncSchema::insertPresent(object, QStringLiteral("sessionID"), sessionID);
    SyncSchema::insertPresent(object, QStringLiteral("text"), text);
    SyncSchema::insertPresent(object, QStringLiteral("section"), section);
    SyncSchema::insertPresent(object, QStringLiteral("date"), date);
    return object;
}

// Fills a default-constructed command in place of calling the constructor, because formatVersion
// is not among the constructor's parameters and must come from the payload here.
PhoneCommand PhoneCommand::fromPayload(JsonReader &reader)
{
    PhoneCommand command;
    command.formatVersion = SyncSchema::readFormatVersion(reader);
    command.id = reader.requiredUuid(QStringLiteral("id"));
    command.action = SyncSchema::readEnum<Action>(reader, QStringLiteral("action"), actionFromRawValue);
    command.projectID = reader.requiredUuid(QStringLiteral("projectID"));
    command.sessionID = reader.optionalString(QStringLiteral("sessionID"));
    command.text = reader.optionalString(QStringLiteral("text"));
    command.section = reader.optionalString(QStringLiteral("section"));
    // One flag is handed to both date reads and tested once after the second, so the test must
    // stay below them. It then replaces the version read at the top with the largest int, which no
    // real format number exceeds, while the other fields keep what was read, so the id is still
    // there for a log entry.
    bool beyond = false;
    command.date = SyncSchema::readOptionalDateWithin(reader, QStringLiteral("date"), beyond);
    command.createdAt = SyncSchema::readDateWithin(reader, QStringLiteral("createdAt"), beyond);
    // A date no calendar here holds comes from no writer this program knows: the command
    // reads as one of a newer format, which the desktop refuses and logs, rather than as
    // no command at all, which would be deleted unseen.
    if (beyond)
        command.formatVersion = std::numeric_limits<int>::max();
    return command;
}

} // namespace quorvel
