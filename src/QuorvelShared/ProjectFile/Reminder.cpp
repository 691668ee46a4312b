/*
 * Turns the parts of a reminder line into values and back: a day and a time become a point in
 * time, that point and the text form the key, and JSON carries all four fields. A new text should
 * pass through newText before it reaches the constructor, which takes it as given, cuts the date
 * to the minute and builds the key. Overloads without a zone use the user's current one, so the
 * same moment can get a different key in another zone.
 */
#include "QuorvelShared/ProjectFile/Reminder.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace quorvel {

namespace {

bool isAsciiDigits(const QString &text)
{
    // Empty text passes, so dateFrom checks the lengths first. Digits of other scripts fail.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Removes every leading "claude:" (any letter case) and the spaces after it.
QString withoutClaudePrefixes(QString text)
{
    // Repeats, so "Claude: claude: call" comes down to "call".
    while (text.startsWith(u"claude:", Qt::CaseInsensitive))
        text = trimmed(text.mid(7));
    return text;
}

// How often a text is made plain again before it is given up as unstable.
constexpr int maxReminderCleaningRounds = 8;

} // namespace

Reminder::Reminder(const QDateTime &date, const QString &text, bool toClaude)
    : Reminder(date, text, toClaude, userTimeZone())
{
}

Reminder::Reminder(const QDateTime &date, const QString &text, bool toClaude,
                   const QTimeZone &zone)
    : date(droppingSeconds(date, zone)), text(text), toClaude(toClaude)
{
    // Plain `date` would be the parameter, still with its seconds; the member holds the cut one.
    // The key is set in the body because it is declared before the date it needs.
    key = stamp(this->date, zone) + u' ' + (toClaude ? QStringLiteral("Claude: ") : QString())
        + text;
}

std::optional<QDateTime> Reminder::dateFrom(const QString &day, const QString &time)
{
    return dateFrom(day, time, userTimeZone());
}

std::optional<QDateTime> Reminder::dateFrom(const QString &day, const QString &time,
                                            const QTimeZone &zone)
{
    const QStringList dayParts = day.split(u'-');
    const QStringList timeParts = time.split(u':');
    if (dayParts.size() != 3 || timeParts.size() != 2)
        return std::nullopt;
    if (dayParts[0].size() != 4 || dayParts[1].size() != 2 || dayParts[2].size() != 2)
        return std::nullopt;
    if (timeParts[0].isEmpty() || timeParts[0].size() > 2 || timeParts[1].size() != 2)
        return std::nullopt;
    // Needed before toInt, which would take a sign: "+5" has the two characters a month needs.
    for (const QString &part : dayParts + timeParts) {
        if (!isAsciiDigits(part))
            return std::nullopt;
    }
    const int year = dayParts[0].toInt();
    const int month = dayParts[1].toInt();
    const int dayOfMonth = dayParts[2].toInt();
    const int hour = timeParts[0].toInt();
    const int minute = timeParts[1].toInt();
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31 || hour > 23 || minute > 59)
        return std::nullopt;
    // QDate refuses a day the month does not have (the 31st of April, the 29th of
    // February outside leap years) and the year 0, which the Gregorian calendar lacks.
    const QDate date(year, month, dayOfMonth);
    if (!date.isValid())
        return std::nullopt;
    return localDateTime(date, QTime(hour, minute), zone);
}

QString Reminder::stamp(const QDateTime &date)
{
    return stamp(date, userTimeZone());
}

QString Reminder::stamp(const QDateTime &date, const QTimeZone &zone)
{
    const QDateTime local = zonedTime(date, zone);
    const QDate day = local.date();
    const QTime time = local.time();
    // An invalid day prints as 0000-00-00 and an invalid time as 00:00, so the text keeps its
    // shape.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", day.isValid() ? day.year() : 0,
                             day.isValid() ? day.month() : 0, day.isValid() ? day.day() : 0,
                             time.isValid() ? time.hour() : 0, time.isValid() ? time.minute() : 0);
}

QDateTime Reminder::droppingSeconds(const QDateTime &date)
{
    return droppingSeconds(date, userTimeZone());
}

QDateTime Reminder::droppingSeconds(const QDateTime &date, const QTimeZone &zone)
{
    if (!date.isValid())
        return date;
    // The seconds are read in the zone, whose offset may itself hold seconds, but taken off in
    // UTC, where no hour repeats: 09:30:45.200 goes back by 45,200 ms.
    const QTime time = zonedTime(date, zone).time();
    if (!time.isValid())
        return date;
    return date.toUTC().addMSecs(-(qint64(time.second()) * 1000 + time.msec()));
}

QList<Reminder> Reminder::keeping(const QList<Reminder> &reminders, qsizetype limit,
                                  const QDateTime &now)
{
    limit = std::max<qsizetype>(limit, 0);
    QList<Reminder> upcoming;
    QList<Reminder> past;
    // A reminder due exactly at `now` counts as past, which agrees with isOverdue.
    for (const Reminder &reminder : reminders)
        (reminder.date > now ? upcoming : past).append(reminder);
    const auto earlier = [](const Reminder &a, const Reminder &b) { return a.date < b.date; };
    const auto later = [](const Reminder &a, const Reminder &b) { return a.date > b.date; };
    std::stable_sort(upcoming.begin(), upcoming.end(), earlier);
    std::stable_sort(past.begin(), past.end(), later);

    QList<Reminder> kept = upcoming.mid(0, std::min(limit, upcoming.size()));
    // Past ones get only the room left. With limit 3, upcoming 10:00 and 12:00, and past 07:00,
    // 08:00 and 09:00, the result is 09:00, 10:00 and 12:00.
    const qsizetype room = limit - kept.size();
    kept += past.mid(0, std::min(room, past.size()));
    std::stable_sort(kept.begin(), kept.end(), earlier);
    return kept;
}

std::optional<QString> Reminder::newText(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // A reminder must stay on one line, so line breaks become spaces before the Markdown rules see
    // the text. Going by code points keeps surrogate pairs whole.
    for (const char32_t c : codePoints(text)) {
        if (isLineBreak(c))
            cleaned += u' ';
        else
            cleaned += QString::fromUcs4(&c, 1);
    }
    // Made plain until it stays the same, so that the line written for it reads back
    // with the same text (one pass of the Markdown rules can leave new marks behind,
    // as in "[[a](b)](c)").
    bool stable = false;
    for (int round = 0; round < maxReminderCleaningRounds && !stable; ++round) {
        // The prefix is taken off within the loop because making the text plain can bring one out,
        // as in "**Claude:** call".
        const QString next = withoutClaudePrefixes(trimmed(PlainText::fromMarkdown(cleaned)));
        stable = next == cleaned;
        cleaned = next;
    }
    if (!stable)
        return std::nullopt;
    // Applies the limits shared with tasks: length, plain text and no joining character at the
    // start.
    return QuorvelFile::newTaskText(cleaned);
}

bool Reminder::startsAsCommand(const QString &text)
{
    const QString start = trimmed(text);
    return start.startsWith(u'!') || start.startsWith(u'/');
}

QString Reminder::startsAsCommandMessage()
{
    return QStringLiteral("The reminder can’t start with “!” or “/”.");
}

bool Reminder::isOverdue(const QDateTime &now) const
{
    return date <= now;
}

QDateTime Reminder::snoozed(const QDateTime &now) const
{
    // Due at 09:00 and snoozed at 10:15 gives 11:15; due at 12:00 gives 13:00.
    return std::max(date, now).addSecs(snoozeInterval);
}

QJsonObject Reminder::toJson() const
{
    return QJsonObject{{QStringLiteral("key"), key},
                       {QStringLiteral("date"), isoDateString(date)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("toClaude"), toClaude}};
}

std::optional<Reminder> Reminder::fromJson(JsonReader &reader)
{
    Reminder reminder;
    // The key is taken as stored, not formed again, so it stays the same even if the time zone has
    // changed since.
    reminder.key = reader.requiredString(QStringLiteral("key"));
    reminder.date = reader.requiredDate(QStringLiteral("date"));
    reminder.text = reader.requiredString(QStringLiteral("text"));
    reminder.toClaude = reader.requiredBool(QStringLiteral("toClaude"));
    if (!reader.ok())
        return std::nullopt;
    return reminder;
}

size_t qHash(const Reminder &reminder, size_t seed)
{
    // Covers the same fields as operator==, so equal reminders get equal hashes.
    return qHashMulti(seed, reminder.key, reminder.date, reminder.text, reminder.toClaude);
}

} // namespace quorvel
