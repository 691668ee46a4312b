#include "Mermaid/State/StatePostLayout.h"

#include "Mermaid/Flowchart/FlowchartLayout.h"
#include "Mermaid/Printers.h"

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

EdgeRoute route(int edgeIndex, std::vector<QPointF> points, std::optional<QPointF> labelPoint = std::nullopt)
{
    EdgeRoute r;
    r.edgeIndex = edgeIndex;
    r.points = std::move(points);
    r.labelPoint = labelPoint;
    return r;
}

PositionedFlowchart chartWith(std::vector<EdgeRoute> routes)
{
    PositionedFlowchart chart;
    chart.size = {400, 400};
    chart.edges = std::move(routes);
    chart.subgraphs = {PositionedSubgraph{QStringLiteral("P"), QStringLiteral("P"), {100, 100, 100, 100}, 0, 0},
                       PositionedSubgraph{QStringLiteral("Q"), QStringLiteral("Q"), {300, 300, 50, 50}, 0, 0}};
    return chart;
}

StateDiagram endsOf(QHash<int, StateCompositeEnds> ends)
{
    StateDiagram diagram;
    diagram.compositeEnds = std::move(ends);
    return diagram;
}

} // namespace

TEST(StatePostLayoutTest, MovedEndsStopAtTheCompositesBorder)
{
    const QString P = QStringLiteral("P");
    const PositionedFlowchart chart = chartWith({
        // X → A written directly: untouched although it shares its ends with the next one.
        route(0, {{150, 0}, {150, 140}}),
        // X → P, moved onto A: its end inside P goes, the border point comes.
        route(1, {{150, 0}, {150, 60}, {150, 140}}, QPointF(150, 70)),
        // P → X: the start side the same way, towards the first point kept.
        route(2, {{150, 150}, {150, 250}, {150, 300}}),
        // Everything inside P: the layout's points stay.
        route(3, {{120, 120}, {180, 180}}, QPointF(150, 150)),
        // A point on P's far edge counts as outside.
        route(4, {{0, 150}, {200, 150}}),
    });
    const PositionedFlowchart clipped = StatePostLayout::clipCompositeEdges(
        chart, endsOf({{1, {std::nullopt, P}}, {2, {P, std::nullopt}}, {3, {std::nullopt, P}}, {4, {std::nullopt, P}}}));
    EXPECT_EQ(clipped.edges[0].points, chart.edges[0].points);
    EXPECT_EQ(clipped.edges[1].points, (std::vector<QPointF>{{150, 0}, {150, 60}, {150, 100}}));
    EXPECT_EQ(clipped.edges[1].labelPoint, QPointF(150, 50));
    EXPECT_EQ(clipped.edges[2].points, (std::vector<QPointF>{{150, 200}, {150, 250}, {150, 300}}));
    EXPECT_FALSE(clipped.edges[2].labelPoint);
    EXPECT_EQ(clipped.edges[3].points, chart.edges[3].points);
    EXPECT_EQ(clipped.edges[3].labelPoint, QPointF(150, 150));
    EXPECT_EQ(clipped.edges[4].points, (std::vector<QPointF>{{0, 150}, {200, 150}, {200, 150}}));
    EXPECT_EQ(clipped.size, chart.size);
    EXPECT_EQ(clipped.subgraphs.size(), 2u);
}

TEST(StatePostLayoutTest, BothEndsAndMissingBoxes)
{
    const PositionedFlowchart chart = chartWith({route(0, {{150, 150}, {250, 250}, {320, 320}}),
                                                 route(1, {{150, 150}, {0, 0}})});
    const PositionedFlowchart clipped = StatePostLayout::clipCompositeEdges(
        chart, endsOf({{0, {QStringLiteral("P"), QStringLiteral("Q")}}, {1, {QStringLiteral("Gone"), std::nullopt}}}));
    // The end side first, then the start side, each towards the point kept outside.
    EXPECT_EQ(clipped.edges[0].points, (std::vector<QPointF>{{200, 200}, {250, 250}, {300, 300}}));
    EXPECT_EQ(clipped.edges[1].points, chart.edges[1].points);
    // Nothing recorded: the very same chart.
    EXPECT_EQ(StatePostLayout::clipCompositeEdges(chart, StateDiagram{}).edges[0].points, chart.edges[0].points);
}

TEST(StatePostLayoutTest, ALabelMovedPastTheEdgeKeepsThePictureAroundIt)
{
    // A tall label, inside the picture where the layout put it, moves up to the middle of its
    // shortened route and reaches into the top margin: the whole drawing moves down.
    EdgeRoute tall = route(0, {{150, 20}, {150, 60}, {150, 140}}, QPointF(150, 80));
    tall.labelSize = QSizeF(40, 100);
    const PositionedFlowchart chart = chartWith({tall});
    const PositionedFlowchart clipped
        = StatePostLayout::clipCompositeEdges(chart, endsOf({{0, {std::nullopt, QStringLiteral("P")}}}));
    const std::optional<QRectF> bounds
        = FlowchartLayout::contentBounds(clipped.nodes, clipped.edges, clipped.subgraphs);
    ASSERT_TRUE(bounds);
    EXPECT_DOUBLE_EQ(bounds->top(), 16);
    EXPECT_EQ(clipped.edges[0].labelPoint, QPointF(150, 60 + 8));
    EXPECT_EQ(clipped.subgraphs[0].rect.top(), chart.subgraphs[0].rect.top() + 8);
    EXPECT_LE(bounds->bottom(), clipped.size.height() - 16);
}
