/*
 * Checks the functions of CommitGridLayout that turn a width, a pointer position or a year of
 * commits into what the commit grid shows. The geometry tests work on plain numbers: gridWidth
 * caps the width, a 53rd of the result is the pitch, and cells and height follow from it. The text
 * and session tests first build a ContributionCalendar from commit dates, a given now and a Berlin
 * calendar, and hand that to the layout. Because now is written into the tests, their results do
 * not depend on the day they run.
 */
#include "Quorvel/Dashboard/CommitGridLayout.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelCore/Agents/ClaudeSession.h"

#include "support/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace quorvel;

namespace {

using Calendar = ContributionCalendar::Calendar;
using Cell = CommitGridLayout::Cell;

// Parses an ISO date with its UTC offset, such as 2026-01-14T12:00:00+01:00. QDateTime compares by
// instant, so the result equals a Berlin date of the same moment although it carries an offset and
// no zone. Text that does not parse gives an invalid date, not an error.
QDateTime commitGridLayoutAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Handed to both calendar and layout, so that days and months change at Berlin midnight whatever
// zone the machine is in. The offsets in the dates below match it: +01:00 in January, +02:00 in
// September.
const QTimeZone commitGridLayoutBerlin("Europe/Berlin");

// `count` commits at each of the instants.
QList<QDateTime> commitGridLayoutCommits(std::initializer_list<std::pair<const char *, int>> days)
{
    QList<QDateTime> dates;
    for (const auto &[iso, count] : days) {
        // A count of 1200 appends the same instant 1200 times, since the calendar takes one date
        // per commit and does the counting itself.
        for (int i = 0; i < count; ++i)
            dates.append(commitGridLayoutAt(iso));
    }
    return dates;
}

} // namespace

TEST(CommitGridLayoutTest, PointerMapsToCellByTruncatedQuotients)
{
    // Converting a NaN, an infinity or a number beyond the integer's range to an integer is
    // undefined in C++, so such quotients must be ruled out before truncating. The position 1e300
    // and the width 1e-300 give quotients that are finite but still far too large.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, width;
        // Limits which columns can be hit without changing the pitch: with 2 columns at 848, x =
        // 33 still divides by 16, gives column 2 and so hits nothing.
        int columns;
        std::optional<Cell> cell;
    };
    // At 848 wide the pitch is 16 and the month band 25.6 tall; at 530 the pitch is 10.
    const Case cases[] = {
        {0, 25.6, 848, 53, Cell {0, 0}},
        {15.99, 41.59, 848, 53, Cell {0, 0}},
        {16, 41.6, 848, 53, Cell {1, 1}},
        {847.9, 137.5, 848, 53, Cell {52, 6}},
        {105, 51, 530, 53, Cell {10, 3}},
        // The month band, which truncation alone would count as the first row.
        {100, 25.59, 848, 53, std::nullopt},
        {100, 12, 848, 53, std::nullopt},
        // Just left of the grid, which truncation alone would count as the first column.
        {-0.5, 30, 848, 53, std::nullopt},
        // Beyond the columns, the rows, or the 848 the grid is at most wide.
        {848, 30, 848, 53, std::nullopt},
        {900, 30, 1000, 53, std::nullopt},
        {100, 137.6, 848, 53, std::nullopt},
        {100, 30, 848, 0, std::nullopt},
        {33, 30, 848, 2, std::nullopt},
        // No width, or quotients that are no finite number.
        {0, 30, 0, 53, std::nullopt},
        {0, 30, -10, 53, std::nullopt},
        {0, 30, nan, 53, std::nullopt},
        {nan, 30, 848, 53, std::nullopt},
        {100, nan, 848, 53, std::nullopt},
        {infinity, 30, 848, 53, std::nullopt},
        {100, infinity, 848, 53, std::nullopt},
        {1e300, 30, 848, 53, std::nullopt},
        {100, 30, 1e-300, 53, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " in " << c.width);
        // Capped first, as cellAt divides by the pitch of the drawn grid: 1000 becomes 848, and x
        // = 900 gives 56.25, past the last column, 52. For (105, 51) at 530 the column is 105 / 10
        // = 10.5, cut to 10, and the row (51 - 16) / 10 = 3.5, cut to 3.
        const qreal gridWidth = CommitGridLayout::gridWidth(c.width);
        EXPECT_EQ(CommitGridLayout::cellAt({c.x, c.y}, gridWidth, c.columns), c.cell);
    }
}

TEST(CommitGridLayoutTest, GeometryFollowsThePitch)
{
    EXPECT_EQ(CommitGridLayout::gridWidth(2000), 848);
    EXPECT_EQ(CommitGridLayout::gridWidth(530), 530);
    // The month band takes 1.6 pitches and the seven rows one each: 8.6 * 16 = 137.6, which
    // becomes 138, and 8.6 * 10 = 86. Widths above 848 add no height.
    EXPECT_EQ(CommitGridLayout::heightForWidth(848), 138); // 137.6
    EXPECT_EQ(CommitGridLayout::heightForWidth(1200), 138);
    EXPECT_EQ(CommitGridLayout::heightForWidth(530), 86);
    EXPECT_EQ(CommitGridLayout::heightForWidth(0), 0);
    // Cells of 0.82 pitch with gaps of 0.18, the rows below the month band.
    const QRectF cell = CommitGridLayout::cellRect({2, 3}, 16);
    // Column 2 starts at 2 * 16 = 32. The gap of 0.18 * 16 = 2.88 is split evenly, which puts 1.44
    // before the cell and 1.44 after it.
    EXPECT_DOUBLE_EQ(cell.left(), 32 + 1.44);
    EXPECT_DOUBLE_EQ(cell.top(), 25.6 + 48 + 1.44);
    EXPECT_DOUBLE_EQ(cell.width(), 13.12);
    EXPECT_DOUBLE_EQ(cell.height(), 13.12);
}

TEST(CommitGridLayoutTest, MonthLabelsMarkColumnsWhereTheMonthChanges)
{
    struct Case {
        const char *now;
        Qt::DayOfWeek firstDay;
        const char *locale;
        QList<CommitGridLayout::MonthLabel> labels;
    };
    // A label belongs to the column whose first day lies in another month than the first day of
    // the column before. With weeks from Monday, column 33 begins on 1 September 2025 and carries
    // Sep; with weeks from Sunday it begins on 31 August, so Sep moves to column 34, which begins
    // on 7 September.
    const Case cases[] = {
        // From Monday 13 January 2025: January 2026 begins in column 51, which is too far
        // right for a label.
        {"2026-01-14T12:00:00+01:00", Qt::Monday, "en_US",
            {{3, "Feb"}, {7, "Mar"}, {12, "Apr"}, {16, "May"}, {20, "Jun"}, {25, "Jul"}, {29, "Aug"}, {33, "Sep"},
                {38, "Oct"}, {42, "Nov"}, {46, "Dec"}}},
        {"2026-01-14T12:00:00+01:00", Qt::Monday, "de_DE",
            {{3, "Feb"}, {7, "Mär"}, {12, "Apr"}, {16, "Mai"}, {20, "Jun"}, {25, "Jul"}, {29, "Aug"}, {33, "Sep"},
                {38, "Okt"}, {42, "Nov"}, {46, "Dez"}}},
        // Weeks from Sunday: Sunday 31 August and 30 November begin columns of their own.
        {"2026-01-14T12:00:00+01:00", Qt::Sunday, "en_US",
            {{3, "Feb"}, {7, "Mar"}, {12, "Apr"}, {16, "May"}, {20, "Jun"}, {25, "Jul"}, {29, "Aug"}, {34, "Sep"},
                {38, "Oct"}, {42, "Nov"}, {47, "Dec"}}},
        // The first column begins on 1 September, and is still not labelled; so do the
        // columns of 1 December and 1 June, read in Berlin where their start is the
        // evening before in UTC.
        {"2026-09-02T12:00:00+02:00", Qt::Monday, "en_US",
            {{5, "Oct"}, {9, "Nov"}, {13, "Dec"}, {18, "Jan"}, {22, "Feb"}, {26, "Mar"}, {31, "Apr"}, {35, "May"},
                {39, "Jun"}, {44, "Jul"}, {48, "Aug"}}},
        // September 2026 begins in the last column, which never carries a label.
        {"2026-09-09T12:00:00+02:00", Qt::Monday, "en_US",
            {{4, "Oct"}, {8, "Nov"}, {12, "Dec"}, {17, "Jan"}, {21, "Feb"}, {25, "Mar"}, {30, "Apr"}, {34, "May"},
                {38, "Jun"}, {43, "Jul"}, {47, "Aug"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " " << c.locale << " from day " << int(c.firstDay));
        // No commits are needed, as the labels follow from the dates alone. The last column is the
        // week of now: for 14 January 2026 that is Monday 12 January, and 52 weeks earlier lies
        // column 0.
        const ContributionCalendar grid({}, commitGridLayoutAt(c.now), Calendar {commitGridLayoutBerlin, c.firstDay});
        const QList<CommitGridLayout::MonthLabel> labels
            = CommitGridLayout::monthLabels(grid, commitGridLayoutBerlin, c.locale);
        // Stops here on a mismatch, because the loop indexes both lists by the same position.
        ASSERT_EQ(labels.size(), c.labels.size());
        for (qsizetype i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].column, c.labels[i].column) << i;
            EXPECT_EQ(labels[i].text, c.labels[i].text) << i;
        }
    }
}

TEST(CommitGridLayoutTest, ReadOutSumsTheYearOrNamesTheHoveredDay)
{
    const QDateTime now = commitGridLayoutAt("2026-01-14T12:00:00+01:00");
    const Calendar calendar {commitGridLayoutBerlin, Qt::Monday};
    const ContributionCalendar none({}, now, calendar);
    const ContributionCalendar one(commitGridLayoutCommits({{"2026-01-05T10:00:00+01:00", 1}}), now, calendar);
    // The two days add up to 1234, enough to need a thousands separator, while the busiest day
    // alone has 1200.
    const ContributionCalendar many(
        commitGridLayoutCommits({{"2026-01-05T10:00:00+01:00", 1200}, {"2026-01-06T10:00:00+01:00", 34}}), now,
        calendar);
    // The hovered day brings its own count, and the read-out uses that one: with a count of 0 it
    // says "No commits" although the calendar holds 1200 on that day.
    const auto day = [](const char *iso, qint64 count) {
        return ContributionCalendar::Day {commitGridLayoutAt(iso), count, 0};
    };

    struct Case {
        const ContributionCalendar *grid;
        qint64 sessions;
        std::optional<ContributionCalendar::Day> hovered;
        const char *locale;
        QString text;
    };
    // The locale decides the separator in the commit count and the form of the date. The other
    // words stay English, and the session count is written without a separator, as 1234 in the
    // German row shows.
    const Case cases[] = {
        {&none, 0, std::nullopt, "en_US", u"0 commits · 0 Claude sessions"_qs},
        {&one, 1, std::nullopt, "en_US", u"1 commit · 1 Claude session"_qs},
        {&many, 2, std::nullopt, "en_US", u"1,234 commits · 2 Claude sessions"_qs},
        {&many, 1234, std::nullopt, "de_DE", u"1.234 commits · 1234 Claude sessions"_qs},
        {&many, 0, day("2026-01-05T00:00:00+01:00", 0), "en_US", u"No commits on Monday, January 5, 2026"_qs},
        {&many, 0, day("2026-01-05T00:00:00+01:00", 1), "en_US", u"1 commit on Monday, January 5, 2026"_qs},
        {&many, 0, day("2026-01-05T00:00:00+01:00", 1200), "en_US", u"1,200 commits on Monday, January 5, 2026"_qs},
        {&many, 0, day("2026-01-05T00:00:00+01:00", 1200), "de_DE", u"1.200 commits on Montag, 5. Januar 2026"_qs},
        {&none, 0, day("2026-01-05T00:00:00+01:00", 0), "de_DE", u"No commits on Montag, 5. Januar 2026"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CommitGridLayout::readOut(*c.grid, c.sessions, c.hovered, commitGridLayoutBerlin, c.locale), c.text);
    }
    // Takes no locale, so 1234 has no separator here.
    EXPECT_EQ(CommitGridLayout::accessibleValue(one), "1 commits; the busiest day had 1");
    EXPECT_EQ(CommitGridLayout::accessibleValue(many), "1234 commits; the busiest day had 1200");
}

TEST(CommitGridLayoutTest, SessionsAreCountedFromTheGridsFirstDay)
{
    const QDateTime now = commitGridLayoutAt("2026-01-14T12:00:00+01:00");
    const ContributionCalendar grid({}, now, Calendar {commitGridLayoutBerlin, Qt::Monday});
    const QDateTime first = CommitGridLayout::firstDay(grid, now);
    EXPECT_EQ(first, commitGridLayoutAt("2025-01-13T00:00:00+01:00"));

    const auto session = [](const QDateTime &lastActivity) {
        ClaudeSession made;
        made.lastActivityAt = lastActivity;
        return made;
    };
    // The border is inclusive: a session at the very start of the first day counts, one a second
    // earlier does not. The session without a valid date is left out too, which leaves the second
    // and third.
    const QList<ClaudeSession> sessions {
        session(first.addSecs(-1)),
        session(first),
        session(now),
        session(QDateTime()),
        session(first.addDays(-30)),
    };
    EXPECT_EQ(CommitGridLayout::sessionCount(sessions, first), 2);
    EXPECT_EQ(CommitGridLayout::sessionCount({}, first), 0);
}

TEST(CommitGridLayoutTest, SpinnerOnlyWhileARepositorysYearLoads)
{
    // An empty git means no inspection result yet, and an empty year means no commits delivered
    // yet. A list without entries is a finished load, so it ends the spinner.
    struct Case {
        std::optional<GitInspection> git;
        std::optional<QList<QDateTime>> year;
        bool spinner;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {GitInspection::repository({}), std::nullopt, true},
        {GitInspection::repository({}), QList<QDateTime>(), false},
        {GitInspection::notARepository(), std::nullopt, false},
        {GitInspection::failed(GitInspectionError::timedOut()), std::nullopt, false},
    };
    for (const Case &c : cases) {
        DashboardState state;
        state.git = c.git;
        state.yearOfCommits = c.year;
        EXPECT_EQ(CommitGridLayout::showsSpinner(state), c.spinner);
    }
}
