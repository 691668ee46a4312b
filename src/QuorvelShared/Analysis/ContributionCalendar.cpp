#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include "QuorvelShared/Foundation/LocalTime.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr int daysPerWeek = 7;

// The date of an instant in the calendar's zone.
QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return zone.isValid() ? instant.toTimeZone(zone).date() : instant.toLocalTime().date();
}

} // namespace

ContributionCalendar::Calendar ContributionCalendar::Calendar::current()
{
    return {userTimeZone(), QLocale::system().firstDayOfWeek()};
}

qint64 ContributionCalendar::level(qint64 count, qint64 busiestDay)
{
    if (count < 1 || busiestDay < 1)
        return 0;
    const double level = std::ceil(double(count) / double(busiestDay) * 4.0);
    return std::clamp<qint64>(qint64(level), 1, 4);
}

ContributionCalendar::ContributionCalendar(
    const QList<QDateTime> &commitDates, const QDateTime &now, const Calendar &calendar)
{
    // Days are stepped as dates and only then made instants: stepping an instant by days
    // goes wrong across a skipped midnight.
    const QDate today = dayOf(now, calendar.zone);
    const int sinceWeekStart = (today.dayOfWeek() - int(calendar.firstDayOfWeek) + daysPerWeek) % daysPerWeek;
    const QDate firstDay = today.addDays(-sinceWeekStart - qint64(weekCount - 1) * daysPerWeek);

    QHash<QDate, qint64> counts;
    for (const QDateTime &commit : commitDates) {
        const QDate day = dayOf(commit, calendar.zone);
        if (day < firstDay || day > today)
            continue;
        const qint64 count = ++counts[day];
        m_busiestDay = std::max(m_busiestDay, count);
        ++m_total;
    }

    m_weeks.reserve(weekCount);
    for (int week = 0; week < weekCount; ++week) {
        QList<std::optional<Day>> cells;
        cells.reserve(daysPerWeek);
        for (int weekday = 0; weekday < daysPerWeek; ++weekday) {
            const QDate day = firstDay.addDays(qint64(week) * daysPerWeek + weekday);
            const std::optional<QDateTime> start
                = day.isValid() && day <= today ? localDateTime(day, QTime(0, 0), calendar.zone) : std::nullopt;
            if (!start) {
                cells.append(std::nullopt);
                continue;
            }
            const qint64 count = counts.value(day);
            cells.append(Day {*start, count, level(count, m_busiestDay)});
        }
        m_weeks.append(std::move(cells));
    }
}

} // namespace quorvel
