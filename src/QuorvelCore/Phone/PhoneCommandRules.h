#pragma once

#include "QuorvelCore/Phone/RunningClaude.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/ProjectFile/Reminder.h"
#include "QuorvelShared/Sync/PhoneCommand.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

// What to do with one command from the sync folder, every value in it checked and
// normalised, or why nothing is done. Equal by case and payload.
namespace PhoneCommandDecision {
struct Start {
    QUuid projectID;
    friend bool operator==(const Start &, const Start &) = default;
};
struct Resume {
    QUuid projectID;
    // Lower-case UUID text.
    QString sessionID;
    friend bool operator==(const Resume &, const Resume &) = default;
};
// A message for an agent that is ready for one now.
struct Send {
    QUuid tabID;
    QString text;
    friend bool operator==(const Send &, const Send &) = default;
};
// A message for an agent that works or waits for the user: it is queued.
struct Wait {
    QString sessionID;
    QString text;
    friend bool operator==(const Wait &, const Wait &) = default;
};
struct AddTask {
    QUuid projectID;
    QString text;
    friend bool operator==(const AddTask &, const AddTask &) = default;
};
struct TaskChat {
    QUuid projectID;
    QString text;
    QuorvelFile::Section section = QuorvelFile::Section::next;
    friend bool operator==(const TaskChat &, const TaskChat &) = default;
};
struct AddReminder {
    QUuid projectID;
    Reminder reminder;
    friend bool operator==(const AddReminder &, const AddReminder &) = default;
};
struct ReminderDone {
    QUuid projectID;
    QString key;
    friend bool operator==(const ReminderDone &, const ReminderDone &) = default;
};
struct SnoozeReminder {
    QUuid projectID;
    QString key;
    QDateTime date;
    friend bool operator==(const SnoozeReminder &, const SnoozeReminder &) = default;
};
struct SendReminder {
    QUuid projectID;
    QString key;
    friend bool operator==(const SendReminder &, const SendReminder &) = default;
};
// The sentence the user reads in the command log.
struct Refuse {
    QString message;
    friend bool operator==(const Refuse &, const Refuse &) = default;
};
} // namespace PhoneCommandDecision

using PhoneCommandDecisionValue = std::variant<PhoneCommandDecision::Start, PhoneCommandDecision::Resume,
    PhoneCommandDecision::Send, PhoneCommandDecision::Wait, PhoneCommandDecision::AddTask,
    PhoneCommandDecision::TaskChat, PhoneCommandDecision::AddReminder, PhoneCommandDecision::ReminderDone,
    PhoneCommandDecision::SnoozeReminder, PhoneCommandDecision::SendReminder, PhoneCommandDecision::Refuse>;

// The checks every command from the sync folder passes before anything happens on this
// computer, in a fixed order; the first that fails decides the refusal. Pure; any thread.
namespace PhoneCommandRules {

// What the rules know about this computer at the moment of the decision.
struct Context {
    // Commands from the sync folder are switched on.
    bool isAllowed = false;
    QDateTime now;
    // The projects a command may address: on Today here, their folder usable.
    QSet<QUuid> projectIDs;
    // The agents running now, in the terminal sessions' order.
    QList<RunningClaude> claudes;
    // The lower-case session ids the project's agent histories offer for resuming; called
    // at most once per decision.
    std::function<QSet<QString>(const QUuid &projectID)> resumableSessions;
};

// The longest text looked at for a new task, a reminder or a reminder key, in characters.
inline constexpr qsizetype maxRawTextLength = 400;
// The longest task or reminder text accepted, in characters.
inline constexpr qsizetype maxTaskLength = 200;
// How far a reminder's time may lie before now, and after it (366 days); both inclusive.
inline constexpr qint64 reminderSecondsBefore = 86400;
inline constexpr qint64 reminderSecondsAfter = 31622400;
// Marks a reminder for the agent, in any letter case, at the start of its text.
inline constexpr QLatin1String claudePrefix{"claude:"};

PhoneCommandDecisionValue decide(const PhoneCommand &command, const Context &context);

// A message as an agent gets it: CR LF and lone CR become LF; control and format characters
// (Cc, Cf) are dropped but tab and line feed; white space and line breaks trimmed at both ends.
// Linear in the text's length.
QString cleaned(const QString &text);

// The date when it lies within a day before `now` and 366 days after it, both ends included.
std::optional<QDateTime> reminderDate(const std::optional<QDateTime> &date, const QDateTime &now);

} // namespace PhoneCommandRules

} // namespace quorvel
