#include "QuorvelCore/Reminders/ReminderTimes.h"

#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QTimeZone>

namespace quorvel::ReminderTimes {

namespace {

// The day `offset` days after the one that holds `now` at the hour, looking forward from the
// day's start: the next existing time when the hour is skipped, the first of two when it is
// repeated; `now` itself when the calendar cannot give that day.
QDateTime reminderTimesDayAt(const QDateTime &now, const QTimeZone &zone, int offset, int hour)
{
    const QDate day = zonedTime(now, zone).date().addDays(offset);
    return localDateTime(day, QTime(hour, 0), zone).value_or(now);
}

} // namespace

QDateTime inOneHour(const QDateTime &now, const QTimeZone &zone)
{
    const QDateTime later = now.addSecs(3600);
    const QTime time = zonedTime(later, zone).time();
    if (!time.isValid())
        return later;
    const QDateTime minute = later.toUTC().addMSecs(-(qint64(time.second()) * 1000 + time.msec()));
    return minute.addSecs(qint64((5 - time.minute() % 5) % 5) * 60);
}

QDateTime tomorrowMorning(const QDateTime &now, const QTimeZone &zone)
{
    return reminderTimesDayAt(now, zone, 1, 9);
}

QList<Choice> quickChoices(const QDateTime &now, const QTimeZone &zone)
{
    QList<Choice> choices{{QStringLiteral("In 1 hour"), inOneHour(now, zone)}};
    if (const QDateTime evening = reminderTimesDayAt(now, zone, 0, 18); evening > now.addSecs(1800))
        choices.append({QStringLiteral("This evening, 18:00"), evening});
    choices.append({QStringLiteral("Tomorrow, 9:00"), tomorrowMorning(now, zone)});
    // dayOfWeek counts Monday as 1; a Monday looks a whole week ahead.
    const int daysToMonday = (8 - zonedTime(now, zone).date().dayOfWeek()) % 7;
    choices.append({QStringLiteral("Next Monday, 9:00"),
                    reminderTimesDayAt(now, zone, daysToMonday == 0 ? 7 : daysToMonday, 9)});
    return choices;
}

QString label(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    if (!date.isValid())
        return {};
    const QDate today = zonedTime(now, zone).date();
    const QDate day = zonedTime(date, zone).date();
    const qint64 days = today.daysTo(day);
    const auto withTime = [&](QLatin1StringView day) -> QString { return day + shortTime(date, zone, locale); };
    switch (days) {
    case 0:
        return withTime(QLatin1StringView("Today "));
    case 1:
        return withTime(QLatin1StringView("Tomorrow "));
    case -1:
        return withTime(QLatin1StringView("Yesterday "));
    default:
        // A day of another year names it: a year ahead or long past reads as one of this year's.
        return formattedDate(date, day.year() == today.year() ? "EEEdMMMjmm" : "EEEdMMMyjmm", zone, locale);
    }
}

} // namespace quorvel::ReminderTimes
