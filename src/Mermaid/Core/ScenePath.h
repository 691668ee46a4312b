#pragma once

#include <QPointF>
#include <QRectF>

#include <initializer_list>
#include <optional>
#include <vector>

// An outline of a scene: moves, straight lines, quadratic and cubic curves and closes, kept in
// the order they were added so that the SVG writer writes exactly these commands. A plain value.
namespace mermaid {

class ScenePath {
public:
    enum class Command { move, line, quad, cubic, close };

    // One command with its points: move and line use points[0]; quad uses the control point
    // points[0] and the end points[1]; cubic the controls points[0], points[1] and the end
    // points[2]; close uses none.
    struct Element {
        Command command = Command::move;
        QPointF points[3];

        friend bool operator==(const Element &, const Element &) = default;
    };

    void moveTo(QPointF point);
    void lineTo(QPointF point);
    void quadTo(QPointF control, QPointF end);
    void cubicTo(QPointF control1, QPointF control2, QPointF end);
    void closeSubpath();

    // A closed polygon through the corners, in order.
    void addPolygon(std::initializer_list<QPointF> corners);
    // An open line through the points, in order (nothing for no points).
    static ScenePath polyline(const std::vector<QPointF> &points);
    // The ellipse inscribed in the rectangle as four cubic quarters (circle constant
    // 0.5522847498), starting at the middle of the right side and running through the bottom,
    // the left and the top; closed.
    void addEllipse(const QRectF &rect);
    // The arc of the circle around `center` from angle `from` to angle `to` (radians, growing
    // from +x towards +y, so clockwise on screen), always in the direction of increasing angle:
    // the sweep `to` - `from` is reduced into one turn, so an end before the start goes the long
    // way round, and a sweep of a full turn or more is the whole circle. A line to the arc's start
    // (a move when the path is empty), then cubic pieces of equal sweep, each at most a quarter
    // turn, with the handle length 4/3 tan(sweep / 4) × radius (0.5522847498 × radius for a
    // quarter). Nothing when an argument is not finite.
    void addArc(QPointF center, double radius, double from, double to);

    const std::vector<Element> &elements() const { return m_elements; }
    bool isEmpty() const { return m_elements.empty(); }

    // The smallest rectangle holding every point the outline passes through: curves count
    // where they swing, not where their control points lie. None for a path without commands.
    std::optional<QRectF> bounds() const;

    friend bool operator==(const ScenePath &, const ScenePath &) = default;

private:
    std::vector<Element> m_elements;
};

} // namespace mermaid
