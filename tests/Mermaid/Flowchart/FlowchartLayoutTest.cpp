/*
 * Feeds small charts to the flowchart layout and compares the outcome with coordinates worked out
 * by hand. The stages are tried one at a time, roughly in the order data passes through them:
 * nodes are measured, back edges found, ranks assigned, long edges split by virtual nodes, ranks
 * ordered, coordinates given out and routes cut at the node borders. The later tests run layout()
 * on parsed source, where margins, direction and self loops come together. Text sizes come from
 * the fixture's fixed numbers, so a test that changes fixed.metrics or fixed.widths has to do it
 * before the call it is meant to affect.
 */
#include "Mermaid/Flowchart/FlowchartLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/FixedMetrics.h"
#include "Mermaid/Flowchart/FlowchartParser.h"

#include <gtest/gtest.h>

using namespace mermaid;
using namespace mermaid::FlowchartLayout;

namespace {

// Measures with fixed numbers.
class FlowchartLayoutTest : public mermaid::test::FixedMetricsTest {};

FlowchartAST chartOf(const char *source)
{
    return FlowchartParser::parse(QString::fromUtf8(source));
}

// Builds a solid, unlabelled edge with a head at its target. The length is the smallest number of
// ranks the edge may span; the rank test uses 3 and 2 to push its targets down.
FlowEdge edge(const char *from, const char *to, int length = 1)
{
    return FlowEdge{QString::fromLatin1(from), QString::fromLatin1(to), FlowEdgeKind::solid, FlowArrow::none,
                    FlowArrow::arrow, std::nullopt, length};
}

// The ID doubles as the label and the rect is taken as given, so the coordinate and route tests
// start from a chosen size without measuring a node.
PositionedNode node(const char *id, QRectF rect)
{
    return PositionedNode{QString::fromLatin1(id), rect, QString::fromLatin1(id), FlowNodeShape::rect, std::nullopt};
}

// Builds what expandEdges would return for one edge. The chain runs from the lower rank number to
// the higher one whichever way the edge points, so a reversed edge has its source at the end:
// chain A, B with reversed set stands for B → A. The chain must not be empty, since both ends are
// read.
RoutedEdge routed(QStringList chain, bool reversed = false, std::optional<QString> label = std::nullopt)
{
    RoutedEdge edge;
    edge.sourceID = reversed ? chain.back() : chain.front();
    edge.targetID = reversed ? chain.front() : chain.back();
    edge.chain = chain;
    edge.reversed = reversed;
    edge.label = label;
    return edge;
}

// Finds a node by its ID, because layout may list the nodes in another order than the source. The
// reference points into the chart, which must outlive it. An unknown ID throws, so the test fails
// there instead of going on with a wrong node.
const PositionedNode &nodeNamed(const PositionedFlowchart &chart, const char *id)
{
    for (const PositionedNode &n : chart.nodes) {
        if (n.id == QLatin1String(id))
            return n;
    }
    throw std::runtime_error(id);
}

} // namespace

TEST_F(FlowchartLayoutTest, NodeSizesFollowTheShapeRule)
{
    // A line of 16 at spacing 1.15 is 18.4 high: every label block is 19 high.
    fixed.metrics = {12, 4, 0};
    struct Case {
        FlowNodeShape shape;
        double labelWidth;
        QSizeF size;
    };
    // Without their minimum, most of these boxes are the label plus 24 in height, 19 + 24 = 43,
    // and plus 36 in width, as in the circle's 50 + 36 = 86. A rhombus also grows in height with
    // its label's width: 53 for a label 40 wide, 53.5 for 42. The double circle first becomes a
    // square of 10 + 36 = 46, then its width is raised to 60 while its height stays. The four
    // state shapes have fixed sizes, which a label 500 wide does not change.
    const Case cases[] = {
        {FlowNodeShape::rect, 20, {60, 43}},
        {FlowNodeShape::note, 0, {60, 43}},
        {FlowNodeShape::rhombus, 40, {86, 53}},
        // Halves round away from zero: 87.5 × 53.5.
        {FlowNodeShape::rhombus, 42, {88, 54}},
        {FlowNodeShape::circle, 50, {86, 86}},
        // The minimum applies to each side on its own, after the square.
        {FlowNodeShape::doubleCircle, 10, {60, 46}},
        {FlowNodeShape::cylinder, 20, {68, 67}},
        {FlowNodeShape::stadium, 50, {105, 43}},
        {FlowNodeShape::trapezoidInv, 50, {105, 43}},
        {FlowNodeShape::subroutine, 50, {98, 43}},
        {FlowNodeShape::asymmetric, 50, {98, 43}},
        {FlowNodeShape::stateStart, 500, {14, 14}},
        {FlowNodeShape::stateEnd, 500, {14, 14}},
        {FlowNodeShape::stateChoice, 500, {32, 32}},
        {FlowNodeShape::stateForkJoin, 500, {70, 8}},
    };
    for (const Case &c : cases) {
        FlowchartAST chart;
        chart.nodes.insert(QStringLiteral("n"), FlowNode{QStringLiteral("n"), QStringLiteral("label"), c.shape, {}});
        // The order names an ID that has no node. It must be passed over, so one measured node is
        // expected rather than two.
        chart.nodeOrder = {QStringLiteral("n"), QStringLiteral("missing")};
        // Inserting under the same key replaces the width of the previous round, so each case is
        // measured with its own label width.
        fixed.widths.insert(QStringLiteral("label"), c.labelWidth);
        const std::vector<PositionedNode> measured = measureNodes(chart);
        ASSERT_EQ(measured.size(), 1u);
        EXPECT_EQ(measured[0].rect, QRectF(QPointF(0, 0), c.size)) << rawValue(c.shape).toStdString();
    }
    // A fork or join bar lies across the flow. With ranks running left to right it stands upright,
    // so the 70 × 8 of the table turns into 8 × 70.
    FlowchartAST bars;
    bars.direction = FlowDirection::LR;
    bars.nodes.insert(QStringLiteral("f"), FlowNode{QStringLiteral("f"), QString(), FlowNodeShape::stateForkJoin, {}});
    bars.nodeOrder = {QStringLiteral("f")};
    EXPECT_EQ(measureNodes(bars)[0].rect.size(), QSizeF(8, 70));
}

// Runs breakCycles, assignRanks and expandEdges as a sequence: the reversed keys from the first
// are needed by the other two, and the ranks from the second by the third.
TEST_F(FlowchartLayoutTest, CyclesAreBrokenAndRanksFollowTheLongestPath)
{
    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    {
        const std::vector<FlowEdge> edges{edge("A", "B"), edge("B", "A")};
        // The search starts at A, the first node in the order, and reaches B. From there B → A
        // leads back to a node still being visited, so that edge is the one to reverse. Starting
        // from B would pick the other edge.
        const QSet<EdgeKey> reversed = breakCycles(ab, buildAdjacency(ab, edges));
        EXPECT_EQ(reversed, (QSet<EdgeKey>{{QStringLiteral("B"), QStringLiteral("A")}}));
        const Ranks ranks = assignRanks(ab, edges, reversed);
        EXPECT_EQ(ranks.value("A"), 0);
        EXPECT_EQ(ranks.value("B"), 1);
        // The members must already hold the real nodes by rank, because expandEdges adds its
        // virtual nodes to these same lists. Here both edges span one rank, so nothing is added.
        RankMembers members{{0, {QStringLiteral("A")}}, {1, {QStringLiteral("B")}}};
        VirtualNodes virtualNodes;
        const std::vector<RoutedEdge> routes = expandEdges(edges, reversed, ranks, members, virtualNodes);
        EXPECT_EQ(routes[0].chain, ab);
        // B → A gets the same downward chain as A → B. Its own direction survives in the reversed
        // flag and in sourceID, which buildRoutes needs to put the points back in source-to-target
        // order.
        EXPECT_EQ(routes[1].chain, ab);
        EXPECT_FALSE(routes[0].reversed);
        EXPECT_TRUE(routes[1].reversed);
        EXPECT_EQ(routes[1].sourceID, QStringLiteral("B"));
    }
    {
        // Parallel edges turn together; the later back edge is the one reversed.
        const std::vector<FlowEdge> edges{edge("A", "B"), edge("A", "B"), edge("B", "A")};
        EXPECT_EQ(breakCycles(ab, buildAdjacency(ab, edges)),
                  (QSet<EdgeKey>{{QStringLiteral("B"), QStringLiteral("A")}}));
    }
    {
        const QStringList nodes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Z")};
        // B can be reached directly with length 3, or through C with 2 + 1 = 3, so it lands on
        // rank 3. C lands on rank 2 by its edge of length 2, and Z, which has no edges, stays on
        // rank 0.
        const std::vector<FlowEdge> edges{edge("A", "B", 3), edge("C", "B"), edge("A", "C", 2)};
        const Ranks ranks = assignRanks(nodes, edges, {});
        EXPECT_EQ(ranks.value("B"), 3);
        EXPECT_EQ(ranks.value("C"), 2);
        EXPECT_EQ(ranks.value("Z"), 0);
        RankMembers members;
        for (const QString &id : nodes)
            members[ranks.value(id)].append(id);
        VirtualNodes virtualNodes;
        const std::vector<RoutedEdge> routes = expandEdges(edges, {}, ranks, members, virtualNodes);
        // A → B goes from rank 0 to 3 and needs a virtual node on ranks 1 and 2. In a name the
        // first number counts the virtual nodes over all edges and the second is the edge's index.
        // So the node that A → C needs on rank 1 is __v3_2: third made, for edge 2.
        EXPECT_EQ(routes[0].chain, (QStringList{"A", "__v1_0", "__v2_0", "B"}));
        EXPECT_EQ(routes[2].chain, (QStringList{"A", "__v3_2", "C"}));
        EXPECT_EQ(members[1], (QStringList{"__v1_0", "__v3_2"}));
        EXPECT_EQ(virtualNodes.value("__v2_0").rank, 2);
        // The count comes from the ranks alone, without building a chain: 2 for A → B, 0 for C → B
        // and 1 for A → C.
        EXPECT_EQ(virtualNodeCount(edges, {}, ranks), 3);
    }
}

TEST_F(FlowchartLayoutTest, CycleSearchKeepsItsOwnStack)
{
    // A chain of 20,000 nodes closed into a cycle: a recursive search would need a deep stack.
    QStringList nodes;
    std::vector<FlowEdge> edges;
    for (int i = 0; i < 20000; ++i)
        nodes.append(QStringLiteral("n%1").arg(i));
    // The modulo joins the last node to the first, so n19999 → n0 is the single edge that closes
    // the cycle and the one expected to be reversed. The empty braces give the fields that do not
    // matter here their zero values.
    for (int i = 0; i < 20000; ++i)
        edges.push_back(FlowEdge{nodes[i], nodes[(i + 1) % 20000], {}, {}, {}, {}, 1});
    const QSet<EdgeKey> reversed = breakCycles(nodes, buildAdjacency(nodes, edges));
    EXPECT_EQ(reversed, (QSet<EdgeKey>{{QStringLiteral("n19999"), QStringLiteral("n0")}}));
}

TEST_F(FlowchartLayoutTest, SweepsOrderRanksByTheirNeighboursPositions)
{
    // A → D and B → C cross as listed. D's neighbour is at index 0 and C's at index 1, so sorting
    // by those keys swaps the two and removes the crossing.
    RankMembers crossed{{0, {"A", "B"}}, {1, {"C", "D"}}};
    reduceCrossings(crossed, {routed({"A", "D"}), routed({"B", "C"})});
    EXPECT_EQ(crossed[1], (QStringList{"D", "C"}));

    // X's neighbours sit at 0 and 3 (key 1.5); Y's at 2, 2 and 0 (key 4/3), so Y comes first.
    // Q has no neighbour and keeps its index; R's neighbour is in no rank (key 0).
    RankMembers means{{0, {"P0", "P1", "P2", "P3"}}, {1, {"X", "Q", "Y", "R"}}};
    // Parallel edges count separately, which is why Y's key is (2 + 2 + 0) / 3. The keys in order
    // are R 0, Q 1, Y 1.33 and X 1.5.
    reduceCrossings(means, {routed({"P0", "X"}), routed({"P3", "X"}), routed({"P2", "Y"}), routed({"P2", "Y"}),
                            routed({"P0", "Y"}), routed({"elsewhere", "R"})});
    EXPECT_EQ(means[1], (QStringList{"R", "Q", "Y", "X"}));

    // With one rank and no edges there is nothing to sort by, so the given order must be kept
    // rather than turned alphabetical.
    RankMembers single{{0, {"B", "A"}}};
    reduceCrossings(single, {});
    EXPECT_EQ(single[0], (QStringList{"B", "A"}));
}

TEST_F(FlowchartLayoutTest, CoordinatesStackRanksAndLineSlotsUpOnTheLeft)
{
    std::vector<PositionedNode> nodes{node("A", {0, 0, 60, 36}), node("B", {0, 0, 80, 36}), node("C", {0, 0, 60, 42}),
                                      node("D", {0, 0, 60, 42})};
    // Slots start at 0 and are 50 apart, so B begins at 60 + 50 = 110. Rects are changed in place
    // and looked up by ID; virtual nodes have no rect, so their centres come back in the returned
    // hash.
    const QHash<QString, QPointF> virtualPoints =
        assignCoordinates(nodes, {{0, {"A", "B"}}, {1, {"C", "__v1_0", "D"}}}, FlowDirection::TB);
    EXPECT_EQ(nodes[0].rect.topLeft(), QPointF(0, 0));
    EXPECT_EQ(nodes[1].rect.topLeft(), QPointF(110, 0));
    // Centre lines at 18 and 18 + 18 + 50 + 21 = 107.
    EXPECT_EQ(nodes[2].rect.center().y(), 107);
    // The virtual node takes a slot 30 wide after C: from 110 to 140, with its centre at 125. D
    // then follows at 140 + 50 = 190.
    EXPECT_EQ(virtualPoints.value("__v1_0"), QPointF(125, 107));
    EXPECT_EQ(nodes[3].rect.left(), 190);

    // A marker 14 high has its centre at 8 + 7 = 15, the middle of a rank 30 thick, so a rank does
    // not shrink to fit very small nodes. Its slot does: the left edge stays at 0.
    std::vector<PositionedNode> marker{PositionedNode{"s", {0, 0, 14, 14}, "", FlowNodeShape::stateStart, {}}};
    assignCoordinates(marker, {{0, {"s"}}}, FlowDirection::TB);
    EXPECT_EQ(marker[0].rect.topLeft(), QPointF(0, 8));

    // Across: a node 100 wide and 40 high makes its rank 100 thick and takes a 40-point slot.
    std::vector<PositionedNode> wide{node("W", {0, 0, 100, 40}), node("V", {0, 0, 60, 40})};
    // For LR the result is still in layout axes: x runs along the rank and y through the ranks,
    // and the turn to the final direction comes later. V's slot starts at 40 + 50 = 90, which puts
    // its centre at 110. The empty rank must be tolerated.
    assignCoordinates(wide, {{0, {"W", "V"}}, {1, {}}}, FlowDirection::LR);
    EXPECT_EQ(wide[0].rect.center(), QPointF(20, 50));
    EXPECT_EQ(wide[1].rect.center(), QPointF(110, 50));
}

TEST_F(FlowchartLayoutTest, RoutesRunBorderToBorderWithLabelsHalfway)
{
    const std::vector<PositionedNode> nodes{node("A", {0, 0, 60, 40}), node("B", {0, 110, 60, 40})};
    // Four edges go in and three routes come out, because "ghost" has no node to end on and its
    // edge is dropped.
    const std::vector<EdgeRoute> routes = buildRoutes(
        {routed({"A", "B"}, false, QStringLiteral("go")), routed({"A", "B"}, true, QString()),
         routed({"A", "__v1_0", "__v2_0", "B"}), routed({"A", "ghost"})},
        nodes, {{"__v1_0", {100, 60}}, {"__v2_0", {100, 90}}});
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0].points, (std::vector<QPointF>{{30, 40}, {30, 110}}));
    EXPECT_EQ(routes[0].labelPoint, QPointF(30, 75));
    EXPECT_EQ(routes[0].labelSize, QSizeF(20, 23));
    EXPECT_EQ(routes[1].from, QStringLiteral("B"));
    // The chain is A, B but the edge is reversed, so the points are turned round to start at B's
    // top border and end at A's bottom.
    EXPECT_EQ(routes[1].points, (std::vector<QPointF>{{30, 110}, {30, 40}}));
    // An empty label is kept as it is, yet takes no room: it has no label point and a zero size.
    EXPECT_EQ(routes[1].label, QString());
    EXPECT_FALSE(routes[1].labelPoint);
    EXPECT_EQ(routes[1].labelSize, QSizeF(0, 0));
    ASSERT_EQ(routes[2].points.size(), 4u);
    EXPECT_EQ(routes[2].points[1], QPointF(100, 60));
    EXPECT_EQ(routes[2].points[2], QPointF(100, 90));
    // The end is cut on the line from the last bend at (100, 90), not from A. Virtual points are
    // used unchanged as the bends in between.
    EXPECT_EQ(routes[2].points[3], borderIntersection(nodes[1].rect, {100, 90}));
}

TEST_F(FlowchartLayoutTest, MidpointsAndSelfLoops)
{
    // The midpoint is measured along the path. The two legs are 10 + 10 = 20 long, so half the way
    // is the corner at (10, 0). A path of no length, a single point and an empty list must not
    // divide by zero or read outside the list.
    EXPECT_EQ(midpoint({{0, 0}, {10, 0}, {10, 10}}), QPointF(10, 0));
    EXPECT_EQ(midpoint({{4, 4}, {4, 4}}), QPointF(4, 4));
    EXPECT_EQ(midpoint({{1, 2}}), QPointF(1, 2));
    EXPECT_EQ(midpoint({}), QPointF(0, 0));
    // A length that is not a number: the middle point of the list.
    EXPECT_EQ(midpoint({{0, 0}, {1, 1}, {5, 5}, {std::nan(""), 0}}), QPointF(5, 5));

    FlowEdge loop = edge("A", "A");
    loop.label = QStringLiteral("again");
    const EdgeRoute route = makeSelfLoop(node("A", {0, 0, 60, 40}), loop);
    // The loop leaves the right side a quarter of the way down (y = 10), goes 24 out, rises to 24
    // above the top and comes back down onto the top edge at three quarters of the width (x = 45).
    // The label point lies 4 beyond the outer corner in both directions.
    EXPECT_EQ(route.points, (std::vector<QPointF>{{60, 10}, {84, 10}, {84, -24}, {45, -24}, {45, 0}}));
    EXPECT_EQ(route.labelPoint, QPointF(88, -28));
    EXPECT_EQ(route.labelSize, QSizeF(50, 23));
}

TEST_F(FlowchartLayoutTest, SubgraphBoxesSurroundTheirMembers)
{
    FlowchartAST chart = chartOf("graph\nsubgraph outer [Outer]\nsubgraph inner [In]\nA\nend\nB\nend\nsubgraph plain\nend");
    // The parser gives a subgraph without brackets its ID as title, so a missing title has to be
    // set by hand. The member C is added by hand too.
    chart.subgraphs[QStringLiteral("plain")].title.reset();
    chart.subgraphs[QStringLiteral("plain")].nodeIDs = {QStringLiteral("C")};
    chart.nodes.insert(QStringLiteral("C"), FlowNode{QStringLiteral("C"), QStringLiteral("C"), FlowNodeShape::rect, {}});
    const std::vector<PositionedNode> nodes{node("A", {0, 0, 60, 40}), node("B", {100, 100, 60, 40}),
                                            node("C", {300, 0, 20, 20})};
    const std::vector<PositionedSubgraph> boxes = computeSubgraphBoxes(chart, nodes);
    ASSERT_EQ(boxes.size(), 3u);
    // Title bands are the title's 23 + 8; the outer box holds both members, and shares its top
    // edge with the inner box, which holds the topmost node.
    EXPECT_EQ(boxes[0].id, QStringLiteral("outer"));
    // A and B together cover 0 to 160 by 0 to 140. With 16 around them and 31 more at the top for
    // the title, that makes x = -16, y = -47, width 192 and height 203. The inner box is not
    // counted as content, or the outer one would need a second margin around it.
    EXPECT_EQ(boxes[0].rect, QRectF(-16, -47, 192, 203));
    EXPECT_EQ(boxes[0].titleHeight, 31);
    EXPECT_EQ(boxes[0].depth, 0);
    EXPECT_EQ(boxes[1].rect, QRectF(-16, -47, 92, 103));
    EXPECT_EQ(boxes[1].depth, 1);
    // Without a title: no band, and at least 32 wide.
    EXPECT_EQ(boxes[2].rect, QRectF(284, -16, 52, 52));
    EXPECT_EQ(boxes[2].titleHeight, 0);

    // A wide title widens its box to the right.
    fixed.widths.insert(QStringLiteral("In"), 200);
    // The title's 200 plus 16 on both sides is 232, more than the 92 its member needs. The changed
    // width works because titles are measured anew on each call.
    EXPECT_EQ(computeSubgraphBoxes(chart, nodes)[1].rect.width(), 232);
    // A subgraph whose members are not laid out gets no box.
    EXPECT_EQ(computeSubgraphBoxes(chart, {node("Z", {0, 0, 1, 1})}).size(), 0u);
}

TEST_F(FlowchartLayoutTest, LayoutPlacesTheWholeChartInItsDirection)
{
    // Labels one line of 18 (15 × 1.15 rounded up): a node is 60 × 42.
    fixed.metrics = {11, 4, 0};
    const PositionedFlowchart empty = layout(FlowchartAST{});
    // Nothing but the margin of 16 on each side is left.
    EXPECT_EQ(empty.size, QSizeF(32, 32));
    EXPECT_TRUE(empty.nodes.empty());

    const PositionedFlowchart single = layout(chartOf("graph TB\nA"));
    EXPECT_EQ(single.nodes[0].rect, QRectF(16, 16, 60, 42));
    EXPECT_EQ(single.size, QSizeF(92, 74));

    // Labels of 16 (13.9 × 1.15 rounded up): nodes 60 × 40.
    fixed.metrics = {10, 3.9, 0};
    const PositionedFlowchart down = layout(chartOf("graph TB\nA --> B"));
    EXPECT_EQ(nodeNamed(down, "A").rect.topLeft(), QPointF(16, 16));
    // A ends at 16 + 40 = 56 and the gap between ranks is 50, so B starts at 106. The picture's
    // height is 16 + 40 + 50 + 40 + 16 = 162.
    EXPECT_EQ(nodeNamed(down, "B").rect.topLeft(), QPointF(16, 106));
    EXPECT_EQ(down.edges[0].points, (std::vector<QPointF>{{46, 56}, {46, 106}}));
    EXPECT_EQ(down.size, QSizeF(92, 162));
    EXPECT_EQ(down.direction, FlowDirection::TB);

    const PositionedFlowchart up = layout(chartOf("graph BT\nA --> B"));
    EXPECT_EQ(nodeNamed(up, "B").rect.topLeft(), QPointF(16, 16));
    EXPECT_EQ(nodeNamed(up, "A").rect.topLeft(), QPointF(16, 106));
    // The nodes change places compared with TB, but the points still run from the source A to the
    // target B, here upwards.
    EXPECT_EQ(up.edges[0].points, (std::vector<QPointF>{{46, 106}, {46, 56}}));
    EXPECT_EQ(up.size, QSizeF(92, 162));
    EXPECT_EQ(up.direction, FlowDirection::BT);

    // Across, the content starts at the margin like the other directions.
    const PositionedFlowchart across = layout(chartOf("graph LR\nA"));
    EXPECT_EQ(across.nodes[0].rect, QRectF(16, 16, 60, 40));
    EXPECT_EQ(across.size, QSizeF(92, 72));
    // A label 64 wide makes a node 100 wide. Being wider than high, it shows whether width and
    // height were swapped, or the margin lost, when the layout axes were turned.
    fixed.widths.insert(QStringLiteral("Wide"), 64);
    for (const char *source : {"graph LR\nWide", "graph RL\nWide"}) {
        const PositionedFlowchart wide = layout(chartOf(source));
        EXPECT_EQ(wide.nodes[0].rect, QRectF(16, 16, 100, 40)) << source;
        EXPECT_EQ(wide.size, QSizeF(132, 72)) << source;
    }
    const PositionedFlowchart right = layout(chartOf("graph LR\nA --> B"));
    EXPECT_EQ(nodeNamed(right, "A").rect.topLeft(), QPointF(16, 16));
    EXPECT_EQ(nodeNamed(right, "B").rect.topLeft(), QPointF(126, 16));
    const PositionedFlowchart left = layout(chartOf("graph RL\nA --> B"));
    EXPECT_EQ(nodeNamed(left, "B").rect.topLeft(), QPointF(16, 16));
    EXPECT_EQ(nodeNamed(left, "A").rect.topLeft(), QPointF(126, 16));
}

TEST_F(FlowchartLayoutTest, RoutesEndOnTheNodesBordersInEveryDirection)
{
    fixed.metrics = {10, 3.9, 0};
    fixed.widths.insert(QStringLiteral("Wide"), 164);
    for (const char *direction : {"TB", "BT", "LR", "RL"}) {
        // Wide → C skips a rank and so passes through a virtual node, and C → C is a self loop,
        // which makes three kinds of route per direction. Nodes of unequal width move the ends
        // away from the plain centre lines.
        const PositionedFlowchart chart =
            layout(chartOf((QStringLiteral("graph %1\nWide --> B\nB --> C\nWide --> C\nC --> C").arg(direction)).toUtf8()));
        for (const EdgeRoute &route : chart.edges) {
            const QRectF from = nodeNamed(chart, route.from.toUtf8()).rect;
            const QRectF to = nodeNamed(chart, route.to.toUtf8()).rect;
            const QPointF first = route.points.front();
            const QPointF last = route.points.back();
            // borderIntersection maps a point that is already on the border to itself, so equality
            // means the end lies on it. QPointF compares approximately, which leaves room for
            // rounding.
            EXPECT_EQ(borderIntersection(from, first), first) << direction << " " << route.from.toStdString();
            EXPECT_EQ(borderIntersection(to, last), last) << direction << " " << route.to.toStdString();
        }
    }
}

TEST_F(FlowchartLayoutTest, SelfLoopsAreDrawnAfterTheOtherRoutesAndKeepTheirEdgeIndex)
{
    fixed.metrics = {10, 3.9, 0};
    const PositionedFlowchart chart = layout(chartOf("graph\nX --> X\nA --> B\nX --> X"));
    ASSERT_EQ(chart.edges.size(), 3u);
    // The output order is edge 1, then the loops 0 and 2. Code that goes from a route back to its
    // edge must therefore use edgeIndex and not the position in the list.
    EXPECT_EQ(chart.edges[0].edgeIndex, 1);
    EXPECT_EQ(chart.edges[1].edgeIndex, 0);
    EXPECT_EQ(chart.edges[2].edgeIndex, 2);
    EXPECT_EQ(chart.edges[1].points, chart.edges[2].points);
    // The loop rises 24 above its node, yet stays inside the picture.
    EXPECT_GE(chart.edges[1].points[2].y(), 16);
}

TEST_F(FlowchartLayoutTest, SubgraphCyclesEndInEveryWalk)
{
    // Re-opened in reverse order, a and b are each other's parent: each has one ancestor, and
    // each box holds the members of both.
    const PositionedFlowchart pair = layout(chartOf(
        "graph\nsubgraph a\nsubgraph b\nA\nend\nend\nsubgraph b\nsubgraph a\nB\nend\nend\nA --> B"));
    ASSERT_EQ(pair.subgraphs.size(), 2u);
    for (const PositionedSubgraph &box : pair.subgraphs) {
        // Walking up from a leads to b and then to a again, where the walk must stop; that leaves
        // one ancestor. The walk down through the children needs the same stop, or collecting
        // members would not end.
        EXPECT_EQ(box.depth, 1);
        EXPECT_TRUE(box.rect.contains(nodeNamed(pair, "A").rect));
        EXPECT_TRUE(box.rect.contains(nodeNamed(pair, "B").rect));
    }
    // A subgraph that is its own parent has no ancestor.
    const PositionedFlowchart self = layout(chartOf("graph LR\nsubgraph a\nsubgraph a\nA --> B\nend\nend"));
    ASSERT_EQ(self.subgraphs.size(), 1u);
    EXPECT_EQ(self.subgraphs[0].depth, 0);
    EXPECT_TRUE(self.subgraphs[0].rect.contains(nodeNamed(self, "B").rect));
}

TEST_F(FlowchartLayoutTest, ChartsWithTooManyVirtualNodesAreRefused)
{
    // A chain with an edge from its first node to each of the others needs n²/2 virtual nodes.
    QString source = QStringLiteral("graph\n");
    // Node i ends up on rank i, so n0 → ni needs i - 1 virtual nodes, 79,401 in total. The 798
    // edges stay below the parser's limit, so the refusal has to come from the layout.
    for (int i = 1; i < 400; ++i)
        source += QStringLiteral("n%1 --> n%2\nn0 --> n%2\n").arg(i - 1).arg(i);
    const FlowchartAST chart = FlowchartParser::parse(source);
    try {
        layout(chart);
        FAIL() << "laid out";
    } catch (const MermaidError &error) {
        EXPECT_EQ(error, MermaidError::layout(QStringLiteral("it is too large")));
    }
}
