/*
 * Computes where lines meet box and diamond outlines, and unites and tests rectangles. The
 * intersections scale the vector from the centre to the target until it touches the outline, and
 * routes are trimmed by applying this at both ends.
 */
#include "Mermaid/Core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace mermaid {

std::vector<QPointF> routeOnBorders(std::vector<QPointF> points, const QRectF &from, const QRectF &to)
{
    if (points.size() < 2)
        points = {from.center(), to.center()};
    // Each end is aimed at its neighbour, not at the other box, so a bent route meets the border
    // in the direction of its own last segment. With just two points, the last is aimed at the
    // first after that one has moved.
    points.front() = borderIntersection(from, points[1]);
    points.back() = borderIntersection(to, points[points.size() - 2]);
    return points;
}

QPointF borderIntersection(const QRectF &rect, QPointF towards)
{
    const QPointF centre = rect.center();
    const double w = rect.width();
    const double h = rect.height();
    const double dx = towards.x() - centre.x();
    const double dy = towards.y() - centre.y();
    if (dx == 0 && dy == 0)
        return centre;
    double s = 0;
    // Compares |dx| / (w / 2) with |dy| / (h / 2) without dividing. For a 100 by 40 rectangle
    // centred on 0,0 and a target of 100,10 it is 2000 against 500, so the right side is hit: s is
    // 0.5 and the point 50,5.
    if (std::abs(dx) * h / 2 >= std::abs(dy) * w / 2)
        s = (w / 2) / std::max(std::abs(dx), 0.0001);
    else
        s = (h / 2) / std::max(std::abs(dy), 0.0001);
    return {centre.x() + s * dx, centre.y() + s * dy};
}

QPointF diamondIntersection(const QRectF &rect, QPointF towards)
{
    const QPointF centre = rect.center();
    const double dx = towards.x() - centre.x();
    const double dy = towards.y() - centre.y();
    // The diamond's sides are |x| / (w / 2) + |y| / (h / 2) = 1 about its centre.
    const double reach = std::abs(dx) / std::max(rect.width() / 2, 0.0001)
        + std::abs(dy) / std::max(rect.height() / 2, 0.0001);
    if (reach == 0)
        return centre;
    // For a 100 by 40 box and an offset of 50,20 the reach is 2, which gives the offset 25,10 on
    // the diamond's side.
    return {centre.x() + dx / reach, centre.y() + dy / reach};
}

QRectF unitedRect(const std::optional<QRectF> &a, const QRectF &b)
{
    // Negative widths or heights would swap the edges and spoil the minimum and maximum below.
    const QRectF nb = b.normalized();
    if (!a)
        return nb;
    const QRectF na = a->normalized();
    const double left = std::min(na.left(), nb.left());
    const double top = std::min(na.top(), nb.top());
    const double right = std::max(na.right(), nb.right());
    const double bottom = std::max(na.bottom(), nb.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

bool containsHalfOpen(const QRectF &rect, QPointF point)
{
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

} // namespace mermaid
