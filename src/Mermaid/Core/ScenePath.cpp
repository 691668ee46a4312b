/*
 * Records an outline as a list of drawing commands and works out the box it covers. The polygon,
 * ellipse, arc and polyline builders all end in the basic appending calls, so readers of the list
 * meet only those commands. bounds() replays the list with a running current point and adds the
 * places where curves turn. Curves store no start point: they begin where the command before them
 * ended.
 */
#include "Mermaid/Core/ScenePath.h"

#include "Mermaid/Core/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mermaid {

namespace {

// Calls `found` with each parameter in (0, 1) at which a t² + b t + c is zero.
template<typename Found>
void rootsInside(double a, double b, double c, Found &&found)
{
    // Both ends are left out because bounds() adds the end points itself; a NaN root fails the
    // comparisons and is dropped.
    const auto inside = [&found](double t) {
        if (t > 0 && t < 1)
            found(t);
    };
    if (a == 0) {
        if (b != 0)
            inside(-c / b);
    } else if (const double discriminant = b * b - 4 * a * c; discriminant >= 0) {
        // The form without cancellation between b and the root.
        const double q = -(b + std::copysign(std::sqrt(discriminant), b)) / 2;
        // The roots multiply to c / a, so the second is c / q. When b and c are both zero, q is
        // zero and the only root is 0, outside the interval.
        inside(q / a);
        if (q != 0)
            inside(c / q);
    }
}

QPointF quadAt(QPointF p0, QPointF p1, QPointF p2, double t)
{
    const double s = 1 - t;
    return s * s * p0 + 2 * s * t * p1 + t * t * p2;
}

QPointF cubicAt(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    const double s = 1 - t;
    return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
}

// Calls `found` with each parameter at which a quadratic or cubic Bézier turns on either axis:
// the zeros of its derivative.
template<typename Found>
void quadTurns(QPointF p0, QPointF p1, QPointF p2, Found &&found)
{
    for (const auto coordinate : {&QPointF::x, &QPointF::y}) {
        const double a = (p1.*coordinate)() - (p0.*coordinate)();
        const double b = (p2.*coordinate)() - (p1.*coordinate)();
        // Half the derivative, a + (b - a) t; the factor does not move its zero. With x running 0,
        // 10, 0, a is 10 and b is -10, so t = 0.5 and x swings to 5.
        rootsInside(0, b - a, a, found);
    }
}

template<typename Found>
void cubicTurns(QPointF p0, QPointF p1, QPointF p2, QPointF p3, Found &&found)
{
    for (const auto coordinate : {&QPointF::x, &QPointF::y}) {
        const double a = (p1.*coordinate)() - (p0.*coordinate)();
        const double b = (p2.*coordinate)() - (p1.*coordinate)();
        const double c = (p3.*coordinate)() - (p2.*coordinate)();
        // A third of the derivative, in powers of t. With y running 0, 10, 10, 0 the square term
        // vanishes, t is 0.5 and the curve reaches 7.5, not 10.
        rootsInside(a - 2 * b + c, 2 * (b - a), a, found);
    }
}

} // namespace

void ScenePath::moveTo(QPointF point)
{
    // Unused points stay at zero, because comparing two elements compares all three points.
    m_elements.push_back({Command::move, {point, {}, {}}});
}

void ScenePath::lineTo(QPointF point)
{
    m_elements.push_back({Command::line, {point, {}, {}}});
}

void ScenePath::quadTo(QPointF control, QPointF end)
{
    m_elements.push_back({Command::quad, {control, end, {}}});
}

void ScenePath::cubicTo(QPointF control1, QPointF control2, QPointF end)
{
    m_elements.push_back({Command::cubic, {control1, control2, end}});
}

void ScenePath::closeSubpath()
{
    m_elements.push_back({Command::close, {}});
}

ScenePath ScenePath::polyline(const std::vector<QPointF> &points)
{
    ScenePath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i]);
        else
            path.lineTo(points[i]);
    }
    return path;
}

void ScenePath::addPolygon(std::initializer_list<QPointF> corners)
{
    bool first = true;
    for (const QPointF &corner : corners) {
        if (first)
            moveTo(corner);
        else
            lineTo(corner);
        first = false;
    }
    if (!first)
        closeSubpath();
}

void ScenePath::addEllipse(const QRectF &rect)
{
    constexpr double k = 0.5522847498;
    const QRectF r = rect.normalized();
    const double cx = r.center().x();
    const double cy = r.center().y();
    const double rx = r.width() / 2;
    const double ry = r.height() / 2;
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    closeSubpath();
}

void ScenePath::addArc(QPointF center, double radius, double from, double to)
{
    constexpr double turn = 2 * std::numbers::pi;
    constexpr double quarter = std::numbers::pi / 2;
    double sweep = to - from;
    // The sweep is tested instead of `to`: it is not finite when `to` is not, nor when the
    // subtraction overflows.
    if (!std::isfinite(center.x()) || !std::isfinite(center.y()) || !std::isfinite(radius) || !std::isfinite(from)
        || !std::isfinite(sweep))
        return;
    // Adds whole turns until the sweep is no longer negative: from 0 to -π/2 the floor is -1, and
    // the sweep becomes 3π/2.
    if (sweep < 0)
        sweep -= turn * std::floor(sweep / turn);
    // A reduced sweep may round up to a whole turn.
    sweep = std::min(sweep, turn);
    const auto pointAt = [&](double angle) {
        return QPointF(center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle));
    };
    if (m_elements.empty())
        moveTo(pointAt(from));
    else
        lineTo(pointAt(from));
    // The small allowance keeps a rounding error just above a whole number of quarters from adding
    // a piece. A sweep of 2 radians gives two pieces of 1 radian; a zero sweep gives none and
    // leaves just the move or line above.
    const int pieces = int(std::ceil(sweep / quarter - 1e-12));
    if (pieces <= 0)
        return;
    const double step = sweep / pieces;
    const double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
    for (int i = 0; i < pieces; ++i) {
        const double a = from + step * i;
        const double b = i + 1 == pieces ? from + sweep : from + step * (i + 1);
        const QPointF start = pointAt(a);
        const QPointF end = pointAt(b);
        // The controls lie on the tangents at both ends. For a quarter from angle 0 with radius 10
        // they are about (10, 5.52) and (5.52, 10), between (10, 0) and (0, 10).
        cubicTo({start.x() - handle * std::sin(a), start.y() + handle * std::cos(a)},
            {end.x() + handle * std::sin(b), end.y() - handle * std::cos(b)}, end);
    }
}

std::optional<QRectF> ScenePath::bounds() const
{
    std::optional<QRectF> result;
    const auto include = [&result](QPointF point) { result = unitedRect(result, QRectF(point, QSizeF(0, 0))); };
    QPointF start;
    QPointF current;
    for (const Element &element : m_elements) {
        const QPointF *p = element.points;
        switch (element.command) {
        case Command::move:
            // Kept for a later close, after which a curve without a new move starts here.
            start = p[0];
            [[fallthrough]];
        case Command::line:
            current = p[0];
            include(current);
            break;
        case Command::quad:
            // The lambda reads `current` by reference, so it may move to the curve's end only
            // after the turns are done.
            quadTurns(current, p[0], p[1], [&](double t) { include(quadAt(current, p[0], p[1], t)); });
            current = p[1];
            include(current);
            break;
        case Command::cubic:
            cubicTurns(current, p[0], p[1], p[2], [&](double t) { include(cubicAt(current, p[0], p[1], p[2], t)); });
            current = p[2];
            include(current);
            break;
        case Command::close:
            // Back to the start of the subpath, which is already held.
            current = start;
            break;
        }
    }
    return result;
}

} // namespace mermaid
