#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace quorvel {

class JsonReader;

// One instruction from the phone to the desktop, the payload of a "Command" record: start or
// resume an agent session, send a running one a message, add a task or a reminder, or act on
// a reminder. The record stores what it is given: the desktop's checks of lengths, sections,
// times and sessions come later, when the command is carried out. A plain value, identified
// by `id`; everything here is pure and may be called from any thread.
struct PhoneCommand {
    enum class Action {
        start,
        resume,
        send,
        addTask,
        taskChat,
        addReminder,
        reminderDone,
        snoozeReminder,
        sendReminder,
    };

    static constexpr int currentFormatVersion = 1;
    // The longest message of a send command, in characters.
    static constexpr qsizetype maxTextLength = 4000;
    // How far `createdAt` may lie from the desktop's clock, either way, for an action that
    // does not wait for the computer.
    static constexpr std::chrono::seconds kMaxAge {300};
    // How old a command of an action that waits for the computer may be: three days.
    static constexpr std::chrono::seconds maxTaskAge {259200};

    int formatVersion = currentFormatVersion;
    QUuid id;
    Action action = Action::start;
    QUuid projectID;
    // An agent session's id; the desktop expects a UUID in either case.
    std::optional<QString> sessionID;
    // The message, task or reminder text, or a reminder's key.
    std::optional<QString> text;
    // A task section's raw value: "now", "next", "blocked" or "done".
    std::optional<QString> section;
    // A reminder's time.
    std::optional<QDateTime> date;
    // When the phone made the command; the age limits count from it.
    QDateTime createdAt;

    PhoneCommand() = default;
    // Sets formatVersion 1 and stores the rest unchanged.
    PhoneCommand(QUuid id, Action action, QUuid projectID, std::optional<QString> sessionID,
        std::optional<QString> text, std::optional<QString> section, std::optional<QDateTime> date,
        QDateTime createdAt);

    // The actions that stay valid while the desktop is off for up to three days: adding a
    // task or a reminder, finishing or snoozing a reminder.
    static bool waitsForTheMac(Action action);
    // maxTaskAge when the action waits for the computer, otherwise kMaxAge.
    std::chrono::seconds maxAge() const;

    // "start", "resume", "send", "addTask", "taskChat", "addReminder", "reminderDone",
    // "snoozeReminder", "sendReminder".
    static QString rawValue(Action action);
    static std::optional<Action> actionFromRawValue(const QString &text);

    // "command-" and the id in lower case.
    QString recordName() const;
    // The payload's fields (see SyncSchema).
    QJsonObject payload() const;
    // A format version beyond an int, or a date beyond those a QDateTime holds (kept as the
    // nearest one held), reads as a command of the largest format version.
    static PhoneCommand fromPayload(JsonReader &reader);

    friend bool operator==(const PhoneCommand &, const PhoneCommand &) = default;
};

} // namespace quorvel
