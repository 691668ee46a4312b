/*
 * Cuts the routes of transitions written on composites back to the composites' boxes, working on a
 * copy of the laid-out chart. Each route is matched to its record by edge index, trimmed at its
 * end and then at its start, and given a new label point. If the changed content then reaches
 * beyond the earlier bounds, the whole picture is adjusted once at the end.
 */
#include "Mermaid/State/StatePostLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Flowchart/FlowchartLayout.h"

namespace mermaid::StatePostLayout {

namespace {

// Compares the bounds of all content, side by side. Without content now the answer is false; with
// content now but none before it is true.
bool reachesPast(const PositionedFlowchart &after, const PositionedFlowchart &before)
{
    const std::optional<QRectF> now = FlowchartLayout::contentBounds(after.nodes, after.edges, after.subgraphs);
    const std::optional<QRectF> was = FlowchartLayout::contentBounds(before.nodes, before.edges, before.subgraphs);
    if (!now)
        return false;
    return !was || now->left() < was->left() || now->top() < was->top() || now->right() > was->right()
        || now->bottom() > was->bottom();
}

} // namespace

PositionedFlowchart clipCompositeEdges(const PositionedFlowchart &flowchart, const StateDiagram &diagram)
{
    if (diagram.compositeEnds.isEmpty())
        return flowchart;
    QHash<QString, QRectF> boxes;
    for (const PositionedSubgraph &box : flowchart.subgraphs) {
        if (!boxes.contains(box.id))
            boxes.insert(box.id, box.rect);
    }
    const auto boxOf = [&boxes](const std::optional<QString> &composite) -> std::optional<QRectF> {
        if (!composite)
            return std::nullopt;
        const auto found = boxes.constFind(*composite);
        return found == boxes.constEnd() ? std::nullopt : std::optional(*found);
    };
    PositionedFlowchart result = flowchart;
    bool moved = false;
    for (EdgeRoute &route : result.edges) {
        const auto ends = diagram.compositeEnds.constFind(route.edgeIndex);
        if (ends == diagram.compositeEnds.constEnd())
            continue;
        // A copy, so that a route which cannot be shortened stays exactly as it was laid out.
        std::vector<QPointF> points = route.points;
        if (const std::optional<QRectF> box = boxOf(ends->toComposite)) {
            // Drops points from the end while they lie in the box, but keeps at least one. With x
            // from 100 to 200 inside, points at x 0, 90 and 150 lose the last, and a border point
            // computed from the one at 90 is added.
            while (points.size() >= 2 && containsHalfOpen(*box, points.back()))
                points.pop_back();
            if (!points.empty() && !containsHalfOpen(*box, points.back()))
                points.push_back(borderIntersection(*box, points.back()));
        }
        if (const std::optional<QRectF> box = boxOf(ends->fromComposite)) {
            // Works on what the cut at the other end has left.
            while (points.size() >= 2 && containsHalfOpen(*box, points.front()))
                points.erase(points.begin());
            if (!points.empty() && !containsHalfOpen(*box, points.front()))
                points.insert(points.begin(), borderIntersection(*box, points.front()));
        }
        // Fewer than two points make no line, for example when the whole route ran inside the box.
        if (points.size() < 2)
            continue;
        route.points = std::move(points);
        if (route.labelPoint)
            route.labelPoint = FlowchartLayout::midpoint(route.points);
        moved = true;
    }
    // A label moved to the middle of its shortened route can reach past what the layout placed,
    // and past the picture's edge.
    if (moved && reachesPast(result, flowchart))
        FlowchartLayout::keepInside(result);
    return result;
}

} // namespace mermaid::StatePostLayout
