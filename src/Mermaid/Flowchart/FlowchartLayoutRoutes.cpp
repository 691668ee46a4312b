// The built-in layout's edge routes, label points and self loops.
#include "Mermaid/Flowchart/FlowchartLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Flowchart/FlowchartFonts.h"

#include <algorithm>
#include <cmath>

namespace mermaid::FlowchartLayout {

namespace {

// How far a self loop runs outside the node's box, to the right and above.
constexpr double loopOffset = 24;
constexpr double loopLabelOffset = 28;

bool hasText(const std::optional<QString> &label)
{
    return label && !label->isEmpty();
}

QSizeF labelSize(const QString &label)
{
    return FlowchartFonts::measure(label, FlowchartFonts::edgeLabel()).size;
}

} // namespace

// Turns each chain into a polyline from source to target, with its ends clipped to the node
// outlines. Edges with an end that is not among the nodes are left out, so routes are matched to
// edges by edgeIndex and not by position.
std::vector<EdgeRoute> buildRoutes(const std::vector<RoutedEdge> &routedEdges, const std::vector<PositionedNode> &nodes,
                                   const QHash<QString, QPointF> &virtualPoints)
{
    QHash<QString, size_t> index;
    for (size_t i = 0; i < nodes.size(); ++i)
        index.insert(nodes[i].id, i);
    std::vector<EdgeRoute> routes;
    routes.reserve(routedEdges.size());
    for (const RoutedEdge &edge : routedEdges) {
        if (!index.contains(edge.chain.front()) || !index.contains(edge.chain.back()))
            continue;
        std::vector<QPointF> points;
        points.reserve(size_t(edge.chain.size()));
        for (const QString &id : edge.chain) {
            // Real nodes contribute the centre of their box; ids not found among them are virtual
            // nodes and are looked up in virtualPoints.
            if (const auto at = index.constFind(id); at != index.constEnd())
                points.push_back(nodes[*at].rect.center());
            else
                points.push_back(virtualPoints.value(id));
        }
        // Chains run from upper to lower end, so a reversed edge is turned back first. Otherwise
        // the clipping below would pair each end with the wrong node.
        if (edge.reversed)
            std::reverse(points.begin(), points.end());
        // Each end is clipped towards its neighbouring point, which needs at least two points; a
        // chain from expandEdges has both its ends. On a two-point route the back aims at the
        // front as already clipped, not at the centre.
        points.front() = outlineIntersection(nodes[index.value(edge.sourceID)], points[1]);
        points.back() = outlineIntersection(nodes[index.value(edge.targetID)], points[points.size() - 2]);
        EdgeRoute route{edge.sourceID, edge.targetID, points, edge.kind, edge.arrowStart, edge.arrowEnd, edge.label,
                        std::nullopt, QSizeF(0, 0), edge.originalIndex};
        if (hasText(edge.label)) {
            route.labelPoint = midpoint(route.points);
            route.labelSize = labelSize(*edge.label);
        }
        routes.push_back(std::move(route));
    }
    return routes;
}

QPointF outlineIntersection(const PositionedNode &node, QPointF towards)
{
    // A diamond's sides cut well inside its box away from the four corners: ends clipped to
    // the box would stop short of the drawn outline.
    if (node.shape == FlowNodeShape::rhombus || node.shape == FlowNodeShape::stateChoice)
        return diamondIntersection(node.rect, towards);
    return borderIntersection(node.rect, towards);
}

// Finds the point halfway along the drawn length, not the middle entry of the list. For (0,0),
// (10,0), (10,30) the total is 40; the first segment covers 10 of the 20 wanted, and a third of
// the second gives (10,10).
QPointF midpoint(const std::vector<QPointF> &points)
{
    if (points.empty())
        return QPointF(0, 0);
    if (points.size() == 1)
        return points.front();
    double total = 0;
    std::vector<double> lengths;
    lengths.reserve(points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF d = points[i + 1] - points[i];
        lengths.push_back(std::hypot(d.x(), d.y()));
        total += lengths.back();
    }
    const double half = total / 2;
    double walked = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (walked + lengths[i] >= half) {
            // The lower bound avoids dividing zero by zero when all points coincide; t is then 0
            // and the first point is returned.
            const double t = (half - walked) / std::max(lengths[i], 0.0001);
            return points[i] + t * (points[i + 1] - points[i]);
        }
        walked += lengths[i];
    }
    return points[points.size() / 2];
}

// Leaves the right side a quarter of the height above the centre, goes round the top right corner
// and comes down on the top side a quarter of the width right of the centre. For a 100 by 40 box
// centred on the origin the points are (50,-10), (74,-10), (74,-44), (25,-44) and (25,-20).
EdgeRoute makeSelfLoop(const PositionedNode &node, const FlowEdge &edge)
{
    const QRectF r = node.rect;
    const double w = r.width();
    const double h = r.height();
    const double side = r.center().y() - h * 0.25;
    const double over = r.center().x() + w * 0.25;
    std::vector<QPointF> points{
        {r.right(), side},
        {r.right() + loopOffset, side},
        {r.right() + loopOffset, r.top() - loopOffset},
        {over, r.top() - loopOffset},
        {over, r.top()},
    };
    // An edge does not know its own index, so edgeIndex stays 0 here and the real one has to come
    // from the caller.
    EdgeRoute route{edge.from, edge.to, points, edge.kind, edge.arrowStart, edge.arrowEnd, edge.label, std::nullopt,
                    QSizeF(0, 0), 0};
    if (hasText(edge.label)) {
        // Lies 4 units beyond the loop's outer corner in both directions.
        route.labelPoint = QPointF(r.right() + loopLabelOffset, r.top() - loopLabelOffset);
        route.labelSize = labelSize(*edge.label);
    }
    return route;
}

} // namespace mermaid::FlowchartLayout
