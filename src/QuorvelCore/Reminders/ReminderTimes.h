#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QTimeZone;

// The calendar arithmetic of reminders: the ready-made times the Reminders card offers and
// starts from, the next-morning time of a snooze, and the short wording of a reminder's date
// that the card's calendar button and every reminder row show. Pure functions: each takes
// the current time, the time zone (an invalid zone means the C library's local-time rules)
// and, for texts, the ICU locale name ("en_US"; null for the user's) as arguments, so they
// may be called from any thread.
namespace quorvel::ReminderTimes {

// One quick time of the card's "Quick" menu; the title is unique among the choices and
// serves as the item's identity.
struct Choice {
    QString title;
    QDateTime date;

    friend bool operator==(const Choice &, const Choice &) = default;
};

// An hour from now, dropped to the minute and moved up to the next multiple of five
// minutes: more than 59 and at most 64 minutes ahead (10:03:30 gives 11:05).
QDateTime inOneHour(const QDateTime &now, const QTimeZone &zone);
// 9:00 of the day after today (the next existing time on a day whose 9:00 is skipped).
QDateTime tomorrowMorning(const QDateTime &now, const QTimeZone &zone);
// "In 1 hour", "This evening, 18:00" (while 18:00 is more than half an hour away),
// "Tomorrow, 9:00" and "Next Monday, 9:00" (a week ahead on a Monday).
QList<Choice> quickChoices(const QDateTime &now, const QTimeZone &zone);
// "Today ", "Tomorrow " or "Yesterday " and the short time; otherwise the locale's
// arrangement of weekday, day, month, hour and minute, with the year for a day of another
// year than now's.
QString label(const QDateTime &date, const QDateTime &now, const QTimeZone &zone,
              const char *locale = nullptr);

} // namespace quorvel::ReminderTimes
