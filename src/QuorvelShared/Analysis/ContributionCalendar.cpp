/*
 * Sorts commit instants into calendar days and lays the days out as a grid of weeks. The
 * constructor fixes the first day and today, counts commits per date through DayFinder, and only
 * then fills the cells. That order matters because each cell's level depends on the final count of
 * the busiest day.
 */
#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include "QuorvelShared/Foundation/LocalTime.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel {

namespace {

constexpr int daysPerWeek = 7;
constexpr qint64 msecsPerDay = 86'400'000;
constexpr qint64 unixEpochJulianDay = 2'440'588;

// The date of an instant in the calendar's zone.
QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return zone.isValid() ? instant.toTimeZone(zone).date() : instant.toLocalTime().date();
}

// The dates of instants within a window, from the zone's offset changes in that window: a
// table look-up per instant instead of a zone conversion. Instants outside the window give
// nothing.
class DayFinder {
public:
    DayFinder(const QTimeZone &zone, const QDateTime &from, const QDateTime &to)
        : m_zone(zone)
        , m_from(from.toMSecsSinceEpoch())
        , m_to(to.toMSecsSinceEpoch())
    {
        // An invalid zone leaves the tables empty; dayOf then converts each instant through local
        // time instead.
        if (!zone.isValid())
            return;
        m_initialOffset = zone.offsetFromUtc(from);
        for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
            m_changes.push_back(change.atUtc.toMSecsSinceEpoch());
            m_offsets.push_back(change.offsetFromUtc);
        }
    }

    std::optional<QDate> dayOf(const QDateTime &instant) const
    {
        const qint64 msecs = instant.toMSecsSinceEpoch();
        if (msecs < m_from || msecs > m_to)
            return std::nullopt;
        if (!m_zone.isValid())
            return instant.toLocalTime().date();
        // Finds the first change after the instant, so the entry before it holds the offset in
        // force. An instant exactly on a change takes the new offset, and one before every change
        // takes the initial offset.
        const auto next = std::upper_bound(m_changes.begin(), m_changes.end(), msecs);
        const int offset = next == m_changes.begin() ? m_initialOffset : m_offsets[next - m_changes.begin() - 1];
        const qint64 local = msecs + qint64(offset) * 1000;
        // Rounds down for negative values, where plain division would round toward zero: -1 ms
        // gives day -1, 31 December 1969, not day 0.
        const qint64 day = local >= 0 ? local / msecsPerDay : -((-local - 1) / msecsPerDay) - 1;
        return QDate::fromJulianDay(unixEpochJulianDay + day);
    }

private:
    QTimeZone m_zone;
    qint64 m_from;
    qint64 m_to;
    int m_initialOffset = 0;
    // Parallel to m_offsets: entry i is the instant from which offset i applies. The binary search
    // needs it ascending.
    std::vector<qint64> m_changes;
    std::vector<int> m_offsets;
};

} // namespace

ContributionCalendar::Calendar ContributionCalendar::Calendar::current()
{
    return {userTimeZone(), QLocale::system().firstDayOfWeek()};
}

qint64 ContributionCalendar::level(qint64 count, qint64 busiestDay)
{
    if (count < 1 || busiestDay < 1)
        return 0;
    // With a busiest day of 10, 1 commit gives 0.4 and so level 1, 5 give 2, and 6 give 2.4 and so
    // level 3. The clamp holds a count above the busiest day at 4.
    const double level = std::ceil(double(count) / double(busiestDay) * 4.0);
    return std::clamp<qint64>(qint64(level), 1, 4);
}

ContributionCalendar::ContributionCalendar(
    const QList<QDateTime> &commitDates, const QDateTime &now, const Calendar &calendar)
{
    // Days are stepped as dates and only then made instants: stepping an instant by days
    // goes wrong across a skipped midnight.
    const QDate today = dayOf(now, calendar.zone);
    // Adding 7 keeps the remainder from going negative: a Monday in a week that starts on Sunday
    // gives (1 - 7 + 7) % 7 = 1.
    const int sinceWeekStart = (today.dayOfWeek() - int(calendar.firstDayOfWeek) + daysPerWeek) % daysPerWeek;
    const QDate firstDay = today.addDays(-sinceWeekStart - qint64(weekCount - 1) * daysPerWeek);

    // Every instant of the grid's days lies within a day of their UTC dates.
    const DayFinder finder(calendar.zone, QDateTime(firstDay.addDays(-2), QTime(0, 0), QTimeZone::utc()),
        QDateTime(today.addDays(2), QTime(0, 0), QTimeZone::utc()));
    QHash<QDate, qint64> counts;
    for (const QDateTime &commit : commitDates) {
        const std::optional<QDate> day = finder.dayOf(commit);
        // The finder's window is wider than the grid, so its dates are checked again. Only dates
        // are compared, so a commit later today than `now` still counts.
        if (!day || *day < firstDay || *day > today)
            continue;
        const qint64 count = ++counts[*day];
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
