#pragma once

#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Git/GitGraph.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QPalette;

namespace quorvel {

// One row of the commit graph, drawn by the commit list's delegate: the lane lines that
// cross the row and the commit's dot. Consecutive rows drawn at the same lane width join
// into one graph. Only painting functions and the geometry behind them; GUI thread.
class CommitGraphCell {
public:
    CommitGraphCell() = delete;

    // How the row's own entry is drawn: a filled dot for a commit, a smaller one for a
    // merge, a hollow ring for the working copy's changes.
    enum class Dot { commit, merge, uncommitted };

    // Lanes cycle through ten colours: blue, orange, green, purple, pink, teal, red,
    // yellow, indigo, brown. Negative lanes are treated like their distance from 0 mod 10.
    static NamedColor laneColorName(int lane);
    static QColor laneColor(int lane, const QPalette &palette);

    // The width of every line: a third of a lane, at most 2.
    static qreal lineWidth(qreal laneWidth);
    // The dot's radius: half a lane, at most 3 for a merge and 4 otherwise.
    static qreal dotRadius(Dot dot, qreal laneWidth);
    // The stroke of the uncommitted ring.
    static constexpr qreal ringWidth = 1.5;

    // The centre line of a lane, from the cell's left edge.
    static qreal laneX(int lane, qreal laneWidth);
    // One line of the row in cell coordinates (origin at the cell's top left, `height` the
    // row's height): straight when it stays in one lane, a cubic curve into or out of the
    // dot when it changes lanes.
    static QPainterPath linePath(const GitGraphRow::Line &line, int dotLane, qreal laneWidth, qreal height);
    // The dot's circle in cell coordinates.
    static QRectF dotRect(int dotLane, Dot dot, qreal laneWidth, qreal height);

    // Draws the row into `rect` on whatever the painter already holds (a selection
    // background stays): every line in its own lane's colour, then the dot in the row's
    // lane colour. The uncommitted ring's inside is kept clear of lines by clipping the
    // circle out of them. Draws nothing for an empty rectangle or a lane width that is not
    // positive. The painter's state is restored afterwards.
    static void paint(QPainter &painter, const QRectF &rect, const GitGraphRow &row, Dot dot, qreal laneWidth,
        const QPalette &palette);
};

} // namespace quorvel
