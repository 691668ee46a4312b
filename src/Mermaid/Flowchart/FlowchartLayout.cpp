// The built-in layout's entry, subgraph boxes, bounds and turn.
#include "Mermaid/Flowchart/FlowchartLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Flowchart/FlowchartFonts.h"
#include "Mermaid/Flowchart/FlowchartRenderer.h"
#include "Mermaid/Flowchart/SubgraphTree.h"

#include <algorithm>
#include <cmath>

namespace mermaid::FlowchartLayout {

namespace {

// Space between the members and their box on each of the four sides.
constexpr double boxPadding = 16;
// Added to the height of the title text to make the title band.
constexpr double titleGap = 8;
// The total added to the title's width, not a value per side.
constexpr double titleWidthPadding = 32;
// The blank edge kept around the whole picture.
constexpr double margin = 16;

// The box rule of both box steps: members grown by the padding, a title band on top, at least as
// wide as the title.
std::vector<PositionedSubgraph> subgraphBoxes(const FlowchartAST &chart, const std::vector<PositionedNode> &nodes)
{
    QHash<QString, QRectF> rectOf;
    for (const PositionedNode &node : nodes)
        rectOf.insert(node.id, node.rect);
    // The position in `tree.ids()` is the index used for `own`, `withDescendants` and `depth`
    // alike.
    const SubgraphTree tree(chart);
    // The union of the laid-out nodes each subgraph holds directly.
    std::vector<std::optional<QRectF>> own(size_t(tree.ids().size()));
    for (qsizetype i = 0; i < tree.ids().size(); ++i) {
        // The result of `constFind` is used unchecked, so each id of the tree must have its entry
        // in `chart.subgraphs`. Nodes without a rectangle are passed over below.
        for (const QString &nodeID : chart.subgraphs.constFind(tree.ids().at(i))->nodeIDs) {
            if (const auto rect = rectOf.constFind(nodeID); rect != rectOf.constEnd())
                own[size_t(i)] = unitedRect(own[size_t(i)], *rect);
        }
    }
    std::vector<PositionedSubgraph> boxes;
    for (int i = 0; i < int(tree.ids().size()); ++i) {
        const FlowSubgraph &subgraph = *chart.subgraphs.constFind(tree.ids().at(i));
        // A child adds the union of its own members, not its box.
        std::optional<QRectF> members;
        for (int member : tree.withDescendants(i)) {
            if (own[size_t(member)])
                members = unitedRect(members, *own[size_t(member)]);
        }
        // A subgraph with no placed node in it gets no box, so positions in `boxes` need not match
        // those in the tree.
        if (!members)
            continue;
        // Without a title this floor of 32 has no effect, since the padding alone makes a box 2 *
        // 16 wide.
        double titleWidth = titleWidthPadding;
        double titleTextHeight = 0;
        if (subgraph.title) {
            const QSizeF title = FlowchartFonts::measure(*subgraph.title, FlowchartFonts::subgraphTitle()).size;
            titleWidth = title.width() + titleWidthPadding;
            titleTextHeight = title.height();
        }
        const double band = titleTextHeight > 0 ? titleTextHeight + titleGap : 0;
        const QRectF grown = members->adjusted(-boxPadding, -boxPadding, boxPadding, boxPadding);
        // A wide title extends the box to the right only. Members of 100 x 40 at (50, 60) grow to
        // 132 x 72 at (34, 44); a title of 150 x 20 asks for a width of 182 and a band of 28, so
        // the box is 182 x 100 at (34, 16).
        const QRectF rect(grown.left(), grown.top() - band, std::max(grown.width(), titleWidth), grown.height() + band);
        boxes.push_back(PositionedSubgraph{subgraph.id, subgraph.title, rect, band, tree.depth(i)});
    }
    return boxes;
}

// Takes a rectangle from the top-down frame to the chart's direction; `size` is the picture before
// the turn. BT mirrors it: with a height of 200, a box at y 30 that is 40 high lands at 130. LR
// and RL swap the centre's coordinates but keep width and height, so that boxes stay upright.
QRectF turned(const QRectF &rect, FlowDirection direction, QSizeF size)
{
    const double H = size.height();
    switch (direction) {
    case FlowDirection::TB:
        return rect;
    case FlowDirection::BT:
        return QRectF(rect.x(), H - rect.y() - rect.height(), rect.width(), rect.height());
    case FlowDirection::LR: {
        QRectF result(QPointF(), rect.size());
        result.moveCenter(QPointF(rect.center().y(), rect.center().x()));
        return result;
    }
    case FlowDirection::RL: {
        QRectF result(QPointF(), rect.size());
        result.moveCenter(QPointF(H - rect.center().y(), rect.center().x()));
        return result;
    }
    }
    return rect;
}

// Moves a point as the other overload moves a centre, so routes and boxes stay together. In LR and
// RL a point's offsets from its node's centre swap axes while the node keeps its sides, which is
// why `layout` routes against transposed rectangles.
QPointF turned(QPointF point, FlowDirection direction, QSizeF size)
{
    switch (direction) {
    case FlowDirection::TB:
        return point;
    case FlowDirection::BT:
        return QPointF(point.x(), size.height() - point.y());
    case FlowDirection::LR:
        return QPointF(point.y(), point.x());
    case FlowDirection::RL:
        return QPointF(size.height() - point.y(), point.x());
    }
    return point;
}

} // namespace

std::vector<PositionedSubgraph> computeSubgraphBoxes(const FlowchartAST &chart, const std::vector<PositionedNode> &nodes)
{
    return subgraphBoxes(chart, nodes);
}

// The smallest rectangle around boxes, curves and labels, or nothing for an empty chart.
std::optional<QRectF> contentBounds(const std::vector<PositionedNode> &nodes, const std::vector<EdgeRoute> &routes,
                                    const std::vector<PositionedSubgraph> &subgraphs)
{
    std::optional<QRectF> bounds;
    for (const PositionedNode &node : nodes)
        bounds = unitedRect(bounds, node.rect);
    for (const PositionedSubgraph &box : subgraphs)
        bounds = unitedRect(bounds, box.rect);
    for (const EdgeRoute &route : routes) {
        // The curve drawn through the points, which swings past them where the route bends.
        if (const std::optional<QRectF> curve = FlowchartRenderer::smoothPath(route.points).bounds())
            bounds = unitedRect(bounds, *curve);
        if (route.labelPoint) {
            const QSizeF s = route.labelSize;
            // The label's box is 4 wider on the left and right and 2 taller above and below: a
            // label of 40 x 16 centred at (100, 50) takes up 48 x 20 from (76, 40).
            bounds = unitedRect(
                bounds, QRectF(*route.labelPoint - QPointF(s.width() / 2 + 4, s.height() / 2 + 2), s + QSizeF(8, 4)));
        }
    }
    return bounds;
}

// Routes and label points hold absolute positions, so they must shift by the same offset as the
// boxes or they would come loose from them.
void moveContent(QPointF offset, std::vector<PositionedNode> &nodes, std::vector<EdgeRoute> &routes,
                 std::vector<PositionedSubgraph> &subgraphs)
{
    for (PositionedNode &node : nodes)
        node.rect.translate(offset);
    for (PositionedSubgraph &box : subgraphs)
        box.rect.translate(offset);
    for (EdgeRoute &route : routes) {
        for (QPointF &point : route.points)
            point += offset;
        if (route.labelPoint)
            *route.labelPoint += offset;
    }
}

// Corrects a finished chart by growing it: content moves only right or down, and the size does not
// shrink. A chart that already keeps its margins is left as it is.
void keepInside(PositionedFlowchart &chart)
{
    std::optional<QRectF> bounds = contentBounds(chart.nodes, chart.edges, chart.subgraphs);
    if (!bounds)
        return;
    for (const PositionedSubgraph &box : chart.subgraphs) {
        if (!box.title || box.title->isEmpty())
            continue;
        const QSizeF title = FlowchartFonts::measure(*box.title, FlowchartFonts::subgraphTitle()).size;
        // A title centred on its box can stick out on both sides when it is wider, which the box's
        // rectangle alone does not show.
        bounds = unitedRect(bounds, QRectF(box.rect.center().x() - title.width() / 2, box.rect.top(), title.width(),
                                           title.height() + 4));
    }
    // A left edge at 5 gives a shift of 11; one at 30 gives 0, where `finalize` would pull the
    // content back to 16.
    const QPointF offset(std::max(0.0, margin - bounds->left()), std::max(0.0, margin - bounds->top()));
    if (!offset.isNull())
        moveContent(offset, chart.nodes, chart.edges, chart.subgraphs);
    // With the content from 5 to 300 and a width of 310, the shift is 11 and the new width is the
    // larger of 321 and 300 + 11 + 16 = 327.
    chart.size.setWidth(std::max(chart.size.width() + offset.x(), bounds->right() + offset.x() + margin));
    chart.size.setHeight(std::max(chart.size.height() + offset.y(), bounds->bottom() + offset.y() + margin));
}

// Moves the content in either direction until its top left corner stands exactly at the margin,
// and derives the size from its bounds. An empty chart comes out as 32 x 32, the margins alone.
Finalized finalize(std::vector<PositionedNode> nodes, std::vector<EdgeRoute> routes,
                   std::vector<PositionedSubgraph> subgraphs)
{
    const std::optional<QRectF> bounds = contentBounds(nodes, routes, subgraphs);
    const QPointF offset = bounds ? QPointF(margin - bounds->left(), margin - bounds->top()) : QPointF(margin, margin);
    moveContent(offset, nodes, routes, subgraphs);
    const QSizeF extent = bounds ? bounds->size() : QSizeF(0, 0);
    return Finalized{extent + QSizeF(2 * margin, 2 * margin), std::move(nodes), std::move(routes),
                     std::move(subgraphs)};
}

PositionedFlowchart rotate(FlowDirection direction, PositionedFlowchart flowchart)
{
    // Copied because each turn needs the size from before the turn, while `flowchart.size` is
    // replaced at the end.
    const QSizeF size = flowchart.size;
    for (PositionedNode &node : flowchart.nodes)
        node.rect = turned(node.rect, direction, size);
    for (PositionedSubgraph &box : flowchart.subgraphs)
        box.rect = turned(box.rect, direction, size);
    for (EdgeRoute &route : flowchart.edges) {
        for (QPointF &point : route.points)
            point = turned(point, direction, size);
        if (route.labelPoint)
            route.labelPoint = turned(*route.labelPoint, direction, size);
    }
    if (direction == FlowDirection::LR || direction == FlowDirection::RL)
        flowchart.size = size.transposed();
    return flowchart;
}

// Makes the boxes anew from the turned nodes: a turned box keeps its old width and height and
// would no longer enclose its members, nor have its title band on top. The size is extended only
// to the right and bottom; a box that reaches past the left or top is brought in by the `finalize`
// that follows in `layout`.
PositionedFlowchart rebuildSubgraphs(const FlowchartAST &chart, PositionedFlowchart flowchart)
{
    flowchart.subgraphs = subgraphBoxes(chart, flowchart.nodes);
    for (const PositionedSubgraph &box : flowchart.subgraphs) {
        flowchart.size.setWidth(std::max(flowchart.size.width(), box.rect.right() + margin));
        flowchart.size.setHeight(std::max(flowchart.size.height(), box.rect.bottom() + margin));
    }
    return flowchart;
}

// Places the chart as if it ran top-down and turns it at the end. The steps build on each other:
// cycles are broken before ranks are assigned, long edges are split before crossings are reduced,
// and routes are built once coordinates exist. Throws a layout error when the chart is too large.
PositionedFlowchart layout(const FlowchartAST &chart)
{
    std::vector<PositionedNode> nodes = measureNodes(chart);

    std::vector<FlowEdge> edges;
    std::vector<int> chartIndex;
    std::vector<int> selfLoops;
    // An edge from a node to itself cannot lead to another rank, so it is set aside. For A-B, B-B,
    // B-C, `edges` holds two entries, `chartIndex` is {0, 2} and `selfLoops` is {1}.
    for (int i = 0; i < int(chart.edges.size()); ++i) {
        const FlowEdge &edge = chart.edges[size_t(i)];
        if (edge.from == edge.to) {
            selfLoops.push_back(i);
        } else {
            edges.push_back(edge);
            chartIndex.push_back(i);
        }
    }

    const Adjacency adjacency = buildAdjacency(chart.nodeOrder, edges);
    const QSet<EdgeKey> reversed = breakCycles(chart.nodeOrder, adjacency);
    const Ranks ranks = assignRanks(chart.nodeOrder, edges, reversed);
    // Checked before `expandEdges`, so that an oversized chart is refused before the costly steps;
    // the virtual nodes count towards the limit as well.
    if (chart.nodeOrder.size() + virtualNodeCount(edges, reversed, ranks) > maximumLayoutNodes)
        throw MermaidError::layout(QStringLiteral("it is too large"));

    // Each rank starts in `nodeOrder`, and `reduceCrossings` then works on these same lists.
    RankMembers rankMembers;
    for (const QString &id : chart.nodeOrder)
        rankMembers[ranks.value(id)].append(id);
    VirtualNodes virtualNodes;
    const std::vector<RoutedEdge> routedEdges = expandEdges(edges, reversed, ranks, rankMembers, virtualNodes);

    reduceCrossings(rankMembers, routedEdges);
    const QHash<QString, QPointF> virtualPoints = assignCoordinates(nodes, rankMembers, chart.direction);

    // Across (LR, RL) the frame reads each node's sides the other way round, and the turn swaps
    // them back: routes end on the borders of the boxes as they will stand after the turn.
    std::vector<PositionedNode> routed = nodes;
    // Only the copy is changed: `nodes` keeps the real sides for the boxes and the turn.
    if (chart.direction == FlowDirection::LR || chart.direction == FlowDirection::RL) {
        for (PositionedNode &node : routed) {
            // Saved first, because `setSize` holds the top left corner and so shifts the centre.
            const QPointF centre = node.rect.center();
            node.rect.setSize(node.rect.size().transposed());
            node.rect.moveCenter(centre);
        }
    }
    std::vector<EdgeRoute> routes = buildRoutes(routedEdges, routed, virtualPoints);
    // Routes count within the filtered `edges`; this leads back to the chart's own numbering.
    for (EdgeRoute &route : routes)
        route.edgeIndex = chartIndex[size_t(route.edgeIndex)];
    QHash<QString, size_t> nodeIndex;
    // Runs backwards because `insert` replaces: if an id stands twice, the first node wins.
    for (size_t i = routed.size(); i-- > 0;)
        nodeIndex.insert(routed[i].id, i);
    for (int index : selfLoops) {
        const FlowEdge &edge = chart.edges[size_t(index)];
        const auto node = nodeIndex.constFind(edge.from);
        if (node == nodeIndex.constEnd())
            continue;
        EdgeRoute route = makeSelfLoop(routed[*node], edge);
        route.edgeIndex = index;
        // Loops go after the other routes, so the order of `routes` is not the order of the edges;
        // use `edgeIndex` to match them.
        routes.push_back(std::move(route));
    }

    // Must come before `nodes` is moved from in the next statement.
    std::vector<PositionedSubgraph> boxes = computeSubgraphBoxes(chart, nodes);
    Finalized placed = finalize(std::move(nodes), std::move(routes), std::move(boxes));
    // The turn mirrors within `placed.size`, so the first `finalize` has to come before it.
    PositionedFlowchart turnedChart =
        rotate(chart.direction, PositionedFlowchart{placed.size, chart.direction, std::move(placed.nodes),
                                                    std::move(placed.routes), std::move(placed.subgraphs)});
    turnedChart = rebuildSubgraphs(chart, std::move(turnedChart));

    // The bounds were taken before the turn from rectangles whose sides the placement read
    // across, so in LR and RL content could fall outside the picture: take them again.
    Finalized result = finalize(std::move(turnedChart.nodes), std::move(turnedChart.edges),
                                std::move(turnedChart.subgraphs));
    return PositionedFlowchart{result.size, chart.direction, std::move(result.nodes), std::move(result.routes),
                               std::move(result.subgraphs)};
}

} // namespace mermaid::FlowchartLayout
