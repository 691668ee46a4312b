#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

class QJsonObject;
class QTimeZone;

namespace quorvel {

class JsonReader;

// One reminder line of QUORVEL.md: when it is due, what it says, and whether it is meant
// for the coding agent. Its key is the canonical text of the line, by which edits,
// notifications and phone commands find it again:
//   "<yyyy-MM-dd HH:mm in local time> [Claude: ]<text>"
struct Reminder {
    // How far a snooze moves a reminder, in seconds.
    static constexpr qint64 snoozeInterval = 3600;
    // The longest reminder text, in user-perceived characters.
    static constexpr qsizetype maxTextLength = 200;

    QString key;
    QDateTime date; // always the start of a minute, in UTC
    QString text;   // plain text without the Claude prefix
    bool toClaude = false;

    Reminder() = default;
    // A reminder at the start of the minute that holds `date`; text and flag are taken
    // as they are (clean them with newText first) and the key is formed from them.
    Reminder(const QDateTime &date, const QString &text, bool toClaude);
    // The same in a given zone (for callers that build many reminders at once).
    Reminder(const QDateTime &date, const QString &text, bool toClaude, const QTimeZone &zone);

    const QString &id() const { return key; }

    // The point in time of a reminder line's day ("2026-05-04") and time ("9:30" or
    // "09:30") in the current time zone; nothing when the texts break the line rules or
    // name a day the month does not have. A time in a daylight-saving gap gives the end of
    // the gap; a repeated time gives its earlier instant.
    static std::optional<QDateTime> dateFrom(const QString &day, const QString &time);
    static std::optional<QDateTime> dateFrom(const QString &day, const QString &time,
                                             const QTimeZone &zone);

    // "%04d-%02d-%02d %02d:%02d" of the point in time in the current time zone.
    static QString stamp(const QDateTime &date);
    static QString stamp(const QDateTime &date, const QTimeZone &zone);

    // The start of the minute (local time) that holds the point in time.
    static QDateTime droppingSeconds(const QDateTime &date);
    static QDateTime droppingSeconds(const QDateTime &date, const QTimeZone &zone);

    // At most `limit` reminders: upcoming ones (after `now`) first, earliest first, then
    // the most recent past ones; returned sorted by date (stable: equal dates keep their
    // order).
    static QList<Reminder> keeping(const QList<Reminder> &reminders, qsizetype limit,
                                   const QDateTime &now);

    // A reminder text typed by the user or sent from the phone, cleaned: line breaks
    // become spaces, Markdown is made plain, every leading "claude:" is removed; nothing
    // when the result is empty, longer than 200 characters or not plain text. The result
    // reads back unchanged from a reminder line.
    static std::optional<QString> newText(const QString &text);

    // Whether the text, blanks trimmed, begins with "!" or "/": an agent given it as its
    // first prompt would take it as a shell or a slash command.
    static bool startsAsCommand(const QString &text);
    // What the user is told when a reminder can't go to an agent for that reason.
    static QString startsAsCommandMessage();

    // Due at or before `now`.
    bool isOverdue(const QDateTime &now) const;
    // The later of the reminder's date and `now`, plus snoozeInterval.
    QDateTime snoozed(const QDateTime &now) const;

    // JSON form: "key", "date" (ISO 8601), "text", "toClaude", all required.
    QJsonObject toJson() const;
    static std::optional<Reminder> fromJson(JsonReader &reader);

    friend bool operator==(const Reminder &, const Reminder &) = default;
};

size_t qHash(const Reminder &reminder, size_t seed = 0);

} // namespace quorvel
