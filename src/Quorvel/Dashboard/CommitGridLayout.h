#pragma once

#include "QuorvelShared/Analysis/ContributionCalendar.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QTimeZone;

namespace quorvel {

struct ClaudeSession;
struct DashboardState;

// What the commit grid of the Dashboard shows, worked out without a widget: where its cells
// lie at a width, which cell a pointer is over, which week columns carry a month label, and
// the texts of its read-out and accessible value. The grid is drawn in week columns of
// pitch p = width / 53, below a band of 1.6p for the month labels, 8.6p tall in all.
// Everything here is pure and may be called from any thread.
class CommitGridLayout {
public:
    // The widest the grid is drawn; a wider area keeps it at its leading edge.
    static constexpr qreal maximumWidth = 848;
    static constexpr qreal heightInPitches = 8.6;
    static constexpr qreal monthBandInPitches = 1.6;
    // Each cell is its pitch square inset by this share of the pitch on every side.
    static constexpr qreal cellInsetInPitches = 0.09;
    static constexpr qreal cornerRadiusInPitches = 0.2;
    static constexpr int dayRows = 7;
    // The last column that may carry a month label: a label further right would not fit.
    static constexpr int lastLabelledColumn = 50;

    struct Cell {
        int column = 0;
        int row = 0;
        friend bool operator==(const Cell &, const Cell &) = default;
    };

    struct MonthLabel {
        int column = 0;
        // The month's abbreviated stand-alone name ("Jan", "janv.").
        QString text;
        friend bool operator==(const MonthLabel &, const MonthLabel &) = default;
    };

    // The width the grid takes in an area this wide: the area's, up to `maximumWidth`.
    static qreal gridWidth(qreal areaWidth);
    // The column pitch of a grid this wide.
    static qreal pitch(qreal gridWidth) { return gridWidth / ContributionCalendar::weekCount; }
    // The height an area this wide needs for its grid, rounded up to whole pixels.
    static int heightForWidth(int areaWidth);
    // The square a cell is drawn in, inset from its pitch square.
    static QRectF cellRect(Cell cell, qreal pitch);

    // The cell under a point of a grid this wide with `columnCount` week columns: the
    // column and row are the quotients of the point by the pitch (below the month band),
    // truncated. None over the month band, left of or beyond the columns, below the last
    // row, for a grid without width, and for a point whose quotients are not finite.
    static std::optional<Cell> cellAt(const QPointF &point, qreal gridWidth, int columnCount);
    // The day at a cell of the grid; none for a cell after today or outside the grid.
    static std::optional<ContributionCalendar::Day> dayAt(
        const ContributionCalendar &grid, const std::optional<Cell> &cell);

    // The week columns that carry a month label, left to right: the first column whose
    // first present day (the topmost) falls in another month than the previous column's,
    // up to `lastLabelledColumn`; never the leftmost column. Columns without a day are
    // passed over. Months are read in `zone`, names in the ICU `locale` (none: the user's).
    static QList<MonthLabel> monthLabels(
        const ContributionCalendar &grid, const QTimeZone &zone, const char *locale = nullptr);

    // The line under the grid: the hovered day ("No commits on Monday, January 5, 2026",
    // "3 commits on …"), or without one the year's sum ("1,234 commits · 2 Claude
    // sessions"). Counts of commits are grouped as the locale groups them; the session
    // count is plain digits.
    static QString readOut(const ContributionCalendar &grid, qint64 sessionCount,
        const std::optional<ContributionCalendar::Day> &hovered, const QTimeZone &zone, const char *locale = nullptr);
    // The grid's accessible value: "<total> commits; the busiest day had <busiest>".
    static QString accessibleValue(const ContributionCalendar &grid);

    // The first day of the grid (the first present day of its first column), or `now`
    // when that column holds none.
    static QDateTime firstDay(const ContributionCalendar &grid, const QDateTime &now);
    // The sessions last active at or after `since`.
    static qint64 sessionCount(const QList<ClaudeSession> &sessions, const QDateTime &since);
    // Whether the card waits for its year: the year of commits is not loaded yet while the
    // project's Git inspection found a repository. Otherwise the grid shows what there is.
    static bool showsSpinner(const DashboardState &state);
};

} // namespace quorvel
