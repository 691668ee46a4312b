#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

// Plane geometry of the diagram package, with the rules its layouts rely on (which differ from
// QRectF's own where noted). Pure; any thread.
namespace mermaid {

// The point where the line from the rectangle's centre towards `towards` leaves the rectangle
// (the line is extended outwards when the point lies inside); the centre itself when the point is
// the centre. A line through a corner leaves through the left or right side.
QPointF borderIntersection(const QRectF &rect, QPointF towards);
// The same for the diamond whose corners are the midpoints of the rectangle's sides.
QPointF diamondIntersection(const QRectF &rect, QPointF towards);

// A laid-out route from one box to another: the layout's points (the boxes' centres when it
// gave fewer than two), with the first moved onto `from`'s border and the last onto `to`'s.
std::vector<QPointF> routeOnBorders(std::vector<QPointF> points, const QRectF &from, const QRectF &to);

// The smallest rectangle holding both, an empty one included (QRectF::united skips rectangles
// of zero width or height). Absent stands for "nothing yet".
QRectF unitedRect(const std::optional<QRectF> &a, const QRectF &b);

// Half-open containment: inside, or on the minimum-x or minimum-y edge; a point on the
// maximum-x or maximum-y edge is outside (QRectF::contains includes them).
bool containsHalfOpen(const QRectF &rect, QPointF point);

} // namespace mermaid
