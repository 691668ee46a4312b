/*
 * Turns one row of graph geometry into coloured strokes and a dot. Painting moves the origin to
 * the row's top left corner, and lines and dot both take their horizontal positions from laneX, so
 * they meet at the same point. The lines come first and the dot after them, which lets a filled
 * dot cover the line ends at its centre. Nothing is kept between calls.
 */
#include "Quorvel/Git/CommitGraphCell.h"

#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel {

namespace {

constexpr std::array<NamedColor, 10> commitGraphCellPalette {
    NamedColor::blue,
    NamedColor::orange,
    NamedColor::green,
    NamedColor::purple,
    NamedColor::pink,
    NamedColor::teal,
    NamedColor::red,
    NamedColor::yellow,
    NamedColor::indigo,
    NamedColor::brown,
};

} // namespace

NamedColor CommitGraphCell::laneColorName(int lane)
{
    const int size = static_cast<int>(commitGraphCellPalette.size());
    // A negative lane has a negative remainder in C++, so the size is added before the second
    // remainder: lane -1 gives -1, then 9, which is brown. Lane 12 gives 2, green.
    return commitGraphCellPalette[static_cast<size_t>(((lane % size) + size) % size)];
}

QColor CommitGraphCell::laneColor(int lane, const QPalette &palette)
{
    return namedColor(laneColorName(lane), palette);
}

qreal CommitGraphCell::lineWidth(qreal laneWidth)
{
    return std::min(laneWidth / 3.0, 2.0);
}

qreal CommitGraphCell::dotRadius(Dot dot, qreal laneWidth)
{
    // The caps take over at a lane width of 8, or 6 for a merge: at 14 the radius is 4 or 3, at 5
    // it is 2.5 for both.
    return std::min(laneWidth * 0.5, dot == Dot::merge ? 3.0 : 4.0);
}

qreal CommitGraphCell::laneX(int lane, qreal laneWidth)
{
    return (lane + 0.5) * laneWidth;
}

QPainterPath CommitGraphCell::linePath(const GitGraphRow::Line &line, int dotLane, qreal laneWidth, qreal height)
{
    const qreal midY = height * 0.5;
    const qreal dotX = laneX(dotLane, laneWidth);
    const qreal x = laneX(line.lane, laneWidth);
    QPainterPath path;
    switch (line.kind) {
    case GitGraphRow::Line::Kind::through:
        path.moveTo(x, 0);
        path.lineTo(x, height);
        break;
    // Both control points lie at a quarter of the height, one below the start and one above the
    // end, so the curve is vertical at both ends and joins the row above without a kink. For a
    // height of 40 they are at y 10 and the dot at 20.
    case GitGraphRow::Line::Kind::intoDot:
        path.moveTo(x, 0);
        if (line.lane == dotLane)
            path.lineTo(dotX, midY);
        else
            path.cubicTo(x, midY * 0.5, dotX, midY * 0.5, dotX, midY);
        break;
    case GitGraphRow::Line::Kind::outOfDot: {
        // The same curve in the lower half: with a height of 40, half is 10 and both control
        // points are at y 30.
        const qreal half = (height - midY) * 0.5;
        path.moveTo(dotX, midY);
        if (line.lane == dotLane)
            path.lineTo(x, height);
        else
            path.cubicTo(dotX, midY + half, x, height - half, x, height);
        break;
    }
    }
    return path;
}

QRectF CommitGraphCell::dotRect(int dotLane, Dot dot, qreal laneWidth, qreal height)
{
    const qreal r = dotRadius(dot, laneWidth);
    return {laneX(dotLane, laneWidth) - r, height * 0.5 - r, 2 * r, 2 * r};
}

void CommitGraphCell::paint(
    QPainter &painter, const QRectF &rect, const GitGraphRow &row, Dot dot, qreal laneWidth, const QPalette &palette)
{
    // Written as a negated comparison so that a NaN width is turned away too.
    if (rect.isEmpty() || !(laneWidth > 0) || !std::isfinite(laneWidth))
        return;
    const qreal height = rect.height();
    const QRectF circle = dotRect(row.lane, dot, laneWidth, height);

    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    painter.save();
    QPainterPath visible;
    visible.addRect(QRectF(QPointF(0, 0), rect.size()));
    if (dot == Dot::uncommitted) {
        // Clipping keeps whatever lies under the ring (the selection background) instead
        // of punching a hole through it.
        QPainterPath ring;
        ring.addEllipse(circle);
        visible = visible.subtracted(ring);
    }
    // The clip also cuts the round caps that would reach into the neighbouring rows.
    painter.setClipPath(visible, Qt::IntersectClip);
    for (const GitGraphRow::Line &line : row.lines) {
        QPen pen(laneColor(line.lane, palette), lineWidth(laneWidth), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawPath(linePath(line, row.lane, laneWidth, height));
    }
    // Drops the clip before the dot is drawn: the inner half of the ring's stroke lies inside the
    // circle that was cut out.
    painter.restore();

    const QColor color = laneColor(row.lane, palette);
    if (dot == Dot::uncommitted) {
        painter.setPen(QPen(color, ringWidth));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    }
    painter.drawEllipse(circle);
    painter.restore();
}

} // namespace quorvel
