/*
 * Maps between days and places in the commit grid and turns days and totals into text. It holds no
 * state: width, grid, zone and locale come in as arguments. Drawing goes from a width over the
 * pitch to cellRect; a pointer goes the other way through cellAt, dayAt and readOut, which pass an
 * optional along, so a miss at an early step ends as the year's sum. Both directions must use the
 * same pitch and month band, or the pointer would read out a neighbouring day.
 */
#include "Quorvel/Dashboard/CommitGridLayout.h"

#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The truncated quotient as an index below `limit`; none when it is not finite or falls
// outside 0 to limit - 1.
std::optional<int> commitGridIndex(double quotient, int limit)
{
    // Converting NaN, infinity or an out-of-range double to int is undefined, so both checks come
    // before the cast.
    if (!std::isfinite(quotient))
        return std::nullopt;
    const double index = std::trunc(quotient);
    if (index < 0 || index >= limit)
        return std::nullopt;
    return int(index);
}

QString commitGridCommitWord(qint64 count)
{
    return count == 1 ? QStringLiteral("commit") : QStringLiteral("commits");
}

} // namespace

qreal CommitGridLayout::gridWidth(qreal areaWidth)
{
    if (!std::isfinite(areaWidth) || areaWidth <= 0)
        return 0;
    return std::min(areaWidth, maximumWidth);
}

int CommitGridLayout::heightForWidth(int areaWidth)
{
    // Seven rows and the month band make 8.6 pitches: a width of 848 has pitch 16, and 137.6
    // rounds up to 138. The 1e-9 keeps rounding noise just above a whole height, such as 43 at a
    // width of 265, from adding a pixel.
    return int(std::ceil(gridWidth(areaWidth) / ContributionCalendar::weekCount * heightInPitches - 1e-9));
}

QRectF CommitGridLayout::cellRect(Cell cell, qreal pitch)
{
    const qreal inset = cellInsetInPitches * pitch;
    // At pitch 16, column 2 and row 3 give a square at (32, 73.6) with side 16; the inset of 1.44
    // leaves 13.12 to draw.
    const QRectF square(cell.column * pitch, (monthBandInPitches + cell.row) * pitch, pitch, pitch);
    return square.adjusted(inset, inset, -inset, -inset);
}

std::optional<CommitGridLayout::Cell> CommitGridLayout::cellAt(const QPointF &point, qreal gridWidth, int columnCount)
{
    if (!std::isfinite(gridWidth) || gridWidth <= 0)
        return std::nullopt;
    const double p = pitch(gridWidth);
    const double x = point.x();
    const double y = point.y();
    // Truncation carries a point just left of the grid or just above the first row into
    // the first column or row, so both edges are checked before it.
    if (!(x >= 0) || !(y >= monthBandInPitches * p))
        return std::nullopt;
    // The whole pitch square counts, so a point in the gap between two drawn cells still hits one.
    // At pitch 16 the point (40, 80) gives 2.5 and 3.4, hence column 2 and row 3.
    const std::optional<int> column = commitGridIndex(x / p, columnCount);
    const std::optional<int> row = commitGridIndex((y - monthBandInPitches * p) / p, dayRows);
    if (!column || !row)
        return std::nullopt;
    return Cell {*column, *row};
}

std::optional<ContributionCalendar::Day> CommitGridLayout::dayAt(
    const ContributionCalendar &grid, const std::optional<Cell> &cell)
{
    if (!cell || cell->column < 0 || cell->column >= grid.weeks().size())
        return std::nullopt;
    const QList<std::optional<ContributionCalendar::Day>> &week = grid.weeks()[cell->column];
    if (cell->row < 0 || cell->row >= week.size())
        return std::nullopt;
    return week[cell->row];
}

QList<CommitGridLayout::MonthLabel> CommitGridLayout::monthLabels(
    const ContributionCalendar &grid, const QTimeZone &zone, const char *locale)
{
    QList<MonthLabel> labels;
    std::optional<int> previousMonth;
    bool firstColumn = true;
    for (int column = 0; column < grid.weeks().size(); ++column) {
        const QList<std::optional<ContributionCalendar::Day>> &week = grid.weeks()[column];
        const auto first = std::find_if(week.begin(), week.end(), [](const auto &day) { return day.has_value(); });
        if (first == week.end())
            continue;
        const int month = zonedTime((*first)->date, zone).date().month();
        if (column <= lastLabelledColumn && !firstColumn && month != previousMonth)
            labels.append({column, formattedDate((*first)->date, "LLL", zone, locale)});
        // Updated for unlabelled columns too, so that a month is labelled where it begins and not
        // again: first days of January 28, February 4 and February 11 label just the second
        // column.
        firstColumn = false;
        previousMonth = month;
    }
    return labels;
}

QString CommitGridLayout::readOut(const ContributionCalendar &grid, qint64 sessionCount,
    const std::optional<ContributionCalendar::Day> &hovered, const QTimeZone &zone, const char *locale)
{
    if (hovered) {
        const QString count
            = hovered->count == 0 ? QStringLiteral("No") : formattedNumber(double(hovered->count), locale);
        return count + u' ' + commitGridCommitWord(hovered->count) + QStringLiteral(" on ")
            + formattedDate(hovered->date, "yMMMMEEEEd", zone, locale);
    }
    return formattedNumber(double(grid.total()), locale) + u' ' + commitGridCommitWord(grid.total())
        + QStringLiteral(" · ") + QString::number(sessionCount) + QStringLiteral(" Claude ")
        + (sessionCount == 1 ? QStringLiteral("session") : QStringLiteral("sessions"));
}

QString CommitGridLayout::accessibleValue(const ContributionCalendar &grid)
{
    return QStringLiteral("%1 commits; the busiest day had %2").arg(grid.total()).arg(grid.busiestDay());
}

QDateTime CommitGridLayout::firstDay(const ContributionCalendar &grid, const QDateTime &now)
{
    // Calling front() on an empty list is undefined.
    if (grid.weeks().isEmpty())
        return now;
    for (const std::optional<ContributionCalendar::Day> &day : grid.weeks().front()) {
        if (day)
            return day->date;
    }
    return now;
}

qint64 CommitGridLayout::sessionCount(const QList<ClaudeSession> &sessions, const QDateTime &since)
{
    return std::count_if(sessions.begin(), sessions.end(), [&](const ClaudeSession &session) {
        // A session without a valid time is left out, whatever `since` holds.
        return session.lastActivityAt.isValid() && session.lastActivityAt >= since;
    });
}

bool CommitGridLayout::showsSpinner(const DashboardState &state)
{
    // Asks whether the list was loaded, not whether it has entries: a loaded year without commits
    // ends the wait.
    return !state.yearOfCommits && state.git && state.git->isRepository();
}

} // namespace quorvel
