#pragma once

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <optional>

namespace quorvel {

// The commit grid of a project's dashboard: 53 columns of seven day cells, oldest week
// first and the current week last, each cell holding the commits of its day and a shade
// level from 0 to 4 relative to the busiest day. A pure value, built afresh on every load;
// safe on any thread.
class ContributionCalendar {
public:
    static constexpr int weekCount = 53;

    // The user's calendar: the time zone that decides a commit's day (an invalid zone
    // means the C library's local time) and the day a week starts on.
    struct Calendar {
        QTimeZone zone;
        Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
        // userTimeZone() and the system locale's first day of the week.
        static Calendar current();
    };

    struct Day {
        // The start of the day in the calendar that built the grid (the first instant of
        // the day when its midnight is skipped).
        QDateTime date;
        qint64 count = 0;
        qint64 level = 0;
        const QDateTime &id() const { return date; }
        friend bool operator==(const Day &, const Day &) = default;
    };

    // Counts the commits whose day lies from the first day of the first column through
    // today (duplicates counted one by one); later and earlier dates are ignored.
    ContributionCalendar(const QList<QDateTime> &commitDates, const QDateTime &now, const Calendar &calendar);

    // 53 weeks of 7 cells each, in the calendar's order from its first weekday; a cell after
    // today, or whose start cannot be computed, is absent.
    const QList<QList<std::optional<Day>>> &weeks() const { return m_weeks; }
    // Commits counted in the grid's range.
    qint64 total() const { return m_total; }
    // The most commits on one day; 0 when there are none.
    qint64 busiestDay() const { return m_busiestDay; }

    // 0 without commits, else ceil(count / busiest × 4) held within 1 to 4.
    static qint64 level(qint64 count, qint64 busiestDay);

    friend bool operator==(const ContributionCalendar &, const ContributionCalendar &) = default;

private:
    QList<QList<std::optional<Day>>> m_weeks;
    qint64 m_total = 0;
    qint64 m_busiestDay = 0;
};

} // namespace quorvel
