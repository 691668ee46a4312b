/*
 * Checks the grid that sorts commit times into calendar days, one column per week, ending with the
 * day that holds now. The calendar's time zone decides which day a commit belongs to and its first
 * weekday decides where the columns break, so the tests vary both, clock changes included. Counts
 * per day feed the total and the busiest day, and the busiest day in turn scales the level of each
 * cell.
 */
#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include "support/TimeZoneGuard.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Calendar = ContributionCalendar::Calendar;

// The offset in the text fixes the moment, so expectations don't depend on the zone of the
// machine.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The present cells in grid order.
QList<ContributionCalendar::Day> presentDays(const ContributionCalendar &grid)
{
    QList<ContributionCalendar::Day> days;
    for (const auto &week : grid.weeks()) {
        for (const auto &cell : week) {
            if (cell)
                days.append(*cell);
        }
    }
    return days;
}

// Finds a day by the moment it starts. QDateTime compares moments, so start may be written with
// any offset, but it must be the day's true first instant, which isn't always midnight. Null when
// no present cell starts then.
const ContributionCalendar::Day *cellOn(const ContributionCalendar &grid, const QDateTime &start)
{
    for (const auto &week : grid.weeks()) {
        for (const auto &cell : week) {
            if (cell && cell->date == start)
                return &*cell;
        }
    }
    return nullptr;
}

} // namespace

TEST(ContributionCalendar, GridShapeFollowsTheFirstWeekday)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime wednesday = at("2025-06-11T12:00:00+02:00");

    const ContributionCalendar monday({}, wednesday, Calendar {berlin, Qt::Monday});
    ASSERT_EQ(monday.weeks().size(), ContributionCalendar::weekCount);
    for (const auto &week : monday.weeks())
        EXPECT_EQ(week.size(), 7);
    EXPECT_EQ(monday.total(), 0);
    EXPECT_EQ(monday.busiestDay(), 0);
    // 11 June 2025 lies in the week of Monday 9 June, and 52 weeks before that is 10 June 2024.
    EXPECT_EQ(monday.weeks().front().front()->date, at("2024-06-10T00:00:00+02:00"));
    const auto &last = monday.weeks().back();
    // With Monday first, Wednesday has index 2. The days after it are still to come, so their
    // cells are empty rather than zero, and the grid holds 52 full weeks and 3 days.
    EXPECT_EQ(last[2]->date, at("2025-06-11T00:00:00+02:00"));
    EXPECT_FALSE(last[3]);
    EXPECT_FALSE(last[6]);
    const QList<ContributionCalendar::Day> days = presentDays(monday);
    EXPECT_EQ(days.size(), 52 * 7 + 3);
    EXPECT_TRUE(std::all_of(days.begin(), days.end(), [](const auto &d) { return d.count == 0 && d.level == 0; }));

    // Sunday weeks: the same commit sits in another column.
    const ContributionCalendar sunday({at("2025-06-08T10:00:00+02:00")}, wednesday, Calendar {berlin, Qt::Sunday});
    EXPECT_EQ(sunday.weeks().front().front()->date, at("2024-06-09T00:00:00+02:00"));
    // 8 June 2025 is a Sunday: it opens the current column when weeks start on Sunday, but closes
    // the previous one, column 51 at index 6, when they start on Monday.
    EXPECT_EQ(sunday.weeks().back()[0]->count, 1);
    const ContributionCalendar mondayWithCommit(
        {at("2025-06-08T10:00:00+02:00")}, wednesday, Calendar {berlin, Qt::Monday});
    EXPECT_EQ(mondayWithCommit.weeks()[51][6]->count, 1);
}

TEST(ContributionCalendar, CountsTheDaysOfTheRangeInTheCalendarsZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now = at("2025-06-11T12:00:00+02:00");
    const ContributionCalendar grid(
        {
            at("2025-06-10T00:00:00+02:00"), at("2025-06-10T23:59:00+02:00"), // one day
            at("2025-06-10T22:30:00Z"), // the 11th in Berlin
            at("2025-06-12T09:00:00+02:00"), // tomorrow
            at("2024-06-10T00:00:00+02:00"), // the first cell
            at("2024-06-09T23:59:00+02:00"), // a day before it
        },
        now, Calendar {berlin, Qt::Monday});
    // Two commits on the 10th, one on the 11th and one in the first cell. Tomorrow's commit and
    // the one a minute before the grid begins are left out of the total as well as of the cells.
    EXPECT_EQ(grid.total(), 4);
    EXPECT_EQ(grid.busiestDay(), 2);
    EXPECT_EQ(cellOn(grid, at("2025-06-10T00:00:00+02:00"))->count, 2);
    EXPECT_EQ(cellOn(grid, at("2025-06-11T00:00:00+02:00"))->count, 1);
    // One commit against a busiest day of two is half, hence level 2 of 4.
    EXPECT_EQ(cellOn(grid, at("2024-06-10T00:00:00+02:00"))->level, 2);
    qint64 sum = 0;
    for (const auto &day : presentDays(grid))
        sum += day.count;
    EXPECT_EQ(sum, grid.total());
}

TEST(ContributionCalendar, SkippedMidnightStartsTheDayAfterTheGap)
{
    // Chile moved its clocks from 00:00 to 01:00 on 2025-09-07.
    const QTimeZone santiago("America/Santiago");
    const QDateTime now = at("2025-09-08T12:00:00-03:00");
    // The clocks jump at 04:00 UTC. 03:30 UTC is still 23:30 on the 6th at four hours behind,
    // while 04:30 UTC is already 01:30 on the 7th at three hours behind. An hour apart, they must
    // land in neighbouring cells.
    const ContributionCalendar grid(
        {at("2025-09-07T03:30:00Z"), at("2025-09-07T04:30:00Z")}, now, Calendar {santiago, Qt::Monday});
    const auto &lastTwoWeeks = grid.weeks();
    const auto &previous = lastTwoWeeks[51];
    EXPECT_EQ(previous[5]->date, at("2025-09-06T00:00:00-04:00"));
    EXPECT_EQ(previous[5]->count, 1); // 23:30 on the 6th
    // Midnight doesn't exist on this day, so the cell starts at 01:00, the first moment that does.
    EXPECT_EQ(previous[6]->date, at("2025-09-07T01:00:00-03:00"));
    EXPECT_EQ(previous[6]->count, 1);
    EXPECT_EQ(lastTwoWeeks[52][0]->date, at("2025-09-08T00:00:00-03:00"));

    // An invalid zone means the C library's local time: the same grid.
    const test::TimeZoneGuard zone("America/Santiago");
    EXPECT_EQ(ContributionCalendar(
                  {at("2025-09-07T03:30:00Z"), at("2025-09-07T04:30:00Z")}, now, Calendar {QTimeZone(), Qt::Monday}),
        grid);
}

TEST(ContributionCalendar, EveryCommitLandsOnItsDateInTheZone)
{
    // Commits every 47 minutes for 380 days, across two clock changes each year.
    for (const char *zoneName : {"America/Santiago", "Europe/Berlin", "Australia/Lord_Howe", "UTC"}) {
        const QTimeZone zone(zoneName);
        const QDateTime now = at("2025-10-01T12:00:00Z");
        QList<QDateTime> commits;
        QHash<QDate, qint64> expected;
        // 47 shares no factor with the 1440 minutes of a day, so the commits drift through every
        // minute of the clock, those around midnight and the clock changes included. 380 days
        // reach back beyond the first cell; the surplus dates stay in expected but are never
        // looked up.
        for (qint64 minutes = 0; minutes < 380 * 24 * 60; minutes += 47) {
            commits.append(now.addSecs(-minutes * 60));
            // Counts by the date Qt gives in the zone, which is independent of how the grid finds
            // its day boundaries.
            ++expected[commits.back().toTimeZone(zone).date()];
        }
        const ContributionCalendar grid(commits, now, Calendar {zone, Qt::Monday});
        for (const auto &day : presentDays(grid))
            EXPECT_EQ(day.count, expected.value(day.date.toTimeZone(zone).date()))
                << zoneName << " " << day.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(ContributionCalendar, LevelsAreQuartersOfTheBusiestDay)
{
    struct Case {
        qint64 count;
        qint64 busiest;
        qint64 level;
    };
    const Case cases[] = {
        {0, 5, 0},
        {1, 0, 0},
        {1, 3, 2},
        {2, 3, 3},
        {3, 3, 4},
        {1, 8, 1},
        {2, 8, 1},
        {3, 8, 2},
        {4, 8, 2},
        {5, 8, 3},
        {6, 8, 3},
        {7, 8, 4},
        {8, 8, 4},
        {1, 1, 4},
        {10, 10, 4},
        {1, 1000, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContributionCalendar::level(c.count, c.busiest), c.level) << c.count << "/" << c.busiest;
}
