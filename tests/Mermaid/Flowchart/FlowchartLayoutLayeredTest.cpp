#include "Mermaid/Flowchart/FlowchartLayoutLayered.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/FixedMetrics.h"
#include "Mermaid/Flowchart/FlowchartLayout.h"
#include "Mermaid/Flowchart/FlowchartParser.h"
#include "Mermaid/State/StateParser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mermaid;

namespace {

// Measures with fixed numbers; lays out with the real layered layout.
class FlowchartLayoutLayeredTest : public mermaid::test::FixedMetricsTest {};

PositionedFlowchart laidOut(const char *source)
{
    return FlowchartLayoutLayered::layout(FlowchartParser::parse(QString::fromUtf8(source)));
}

const PositionedNode &nodeNamed(const PositionedFlowchart &chart, const char *id)
{
    for (const PositionedNode &n : chart.nodes) {
        if (n.id == QLatin1String(id))
            return n;
    }
    throw std::runtime_error(id);
}

bool onBorder(const QRectF &rect, QPointF point)
{
    const double e = 1e-6;
    const bool insideX = point.x() >= rect.left() - e && point.x() <= rect.right() + e;
    const bool insideY = point.y() >= rect.top() - e && point.y() <= rect.bottom() + e;
    const bool onSide = std::abs(point.x() - rect.left()) < e || std::abs(point.x() - rect.right()) < e;
    const bool onTopOrBottom = std::abs(point.y() - rect.top()) < e || std::abs(point.y() - rect.bottom()) < e;
    return insideX && insideY && (onSide || onTopOrBottom);
}

// Everything drawn lies at least a margin inside the picture.
void expectInsideMargins(const PositionedFlowchart &chart)
{
    const std::optional<QRectF> bounds = FlowchartLayout::contentBounds(chart.nodes, chart.edges, chart.subgraphs);
    ASSERT_TRUE(bounds);
    EXPECT_GE(bounds->left(), 16 - 1e-6);
    EXPECT_GE(bounds->top(), 16 - 1e-6);
    EXPECT_LE(bounds->right(), chart.size.width() - 16 + 1e-6);
    EXPECT_LE(bounds->bottom(), chart.size.height() - 16 + 1e-6);
}

// How far the point lies from the outline of the diamond drawn in the box.
double distanceFromDiamond(const QRectF &box, QPointF point)
{
    const double a = box.width() / 2;
    const double b = box.height() / 2;
    const double reach = std::abs(point.x() - box.center().x()) / a + std::abs(point.y() - box.center().y()) / b;
    return std::abs(reach - 1) / std::hypot(1 / a, 1 / b);
}

} // namespace

// Edges that leave or enter a decision at a slant end on its slanted sides, not on its box.
TEST_F(FlowchartLayoutLayeredTest, EdgesMeetADecisionOnItsDiamondInBothLayouts)
{
    for (const char *direction : {"LR", "TB", "RL"}) {
        const QString source
            = QStringLiteral("flowchart %1\nIn --> D{Decide}\nD -->|yes| A\nD -->|no| B\nD --> C").arg(direction);
        const FlowchartAST chart = FlowchartParser::parse(source);
        for (const PositionedFlowchart &placed : {FlowchartLayoutLayered::layout(chart), FlowchartLayout::layout(chart)}) {
            const QRectF decision = nodeNamed(placed, "D").rect;
            ASSERT_EQ(placed.edges.size(), 4u);
            for (const EdgeRoute &route : placed.edges) {
                const QPointF end = route.from == u"D" ? route.points.front() : route.points.back();
                EXPECT_LE(distanceFromDiamond(decision, end), 1) << direction << " " << route.to.toStdString();
            }
        }
    }
}

TEST_F(FlowchartLayoutLayeredTest, NodesKeepTheirSizesAndEdgesEndOnTheirBorders)
{
    const PositionedFlowchart chart = laidOut("graph LR\nA --> Bee");
    EXPECT_EQ(chart.direction, FlowDirection::LR);
    const PositionedFlowchart builtin = FlowchartLayout::layout(FlowchartParser::parse(QStringLiteral("graph LR\nA --> Bee")));
    EXPECT_EQ(nodeNamed(chart, "A").rect.size(), nodeNamed(builtin, "A").rect.size());
    EXPECT_EQ(nodeNamed(chart, "Bee").rect.size(), nodeNamed(builtin, "Bee").rect.size());
    const QRectF a = nodeNamed(chart, "A").rect;
    const QRectF b = nodeNamed(chart, "Bee").rect;
    EXPECT_GT(b.left(), a.right());
    EXPECT_EQ(a.center().y(), b.center().y());
    ASSERT_EQ(chart.edges.size(), 1u);
    EXPECT_TRUE(onBorder(a, chart.edges[0].points.front()));
    EXPECT_TRUE(onBorder(b, chart.edges[0].points.back()));
    expectInsideMargins(chart);
}

TEST_F(FlowchartLayoutLayeredTest, SelfLoopsKeepTheirPlaceAndStayInsideThePicture)
{
    const PositionedFlowchart chart = laidOut("graph\nA --> B\nA --> A\nB --> C");
    ASSERT_EQ(chart.edges.size(), 3u);
    EXPECT_EQ(chart.edges[0].edgeIndex, 0);
    EXPECT_EQ(chart.edges[1].edgeIndex, 1);
    EXPECT_EQ(chart.edges[2].edgeIndex, 2);
    const QRectF a = nodeNamed(chart, "A").rect;
    const std::vector<QPointF> &loop = chart.edges[1].points;
    ASSERT_EQ(loop.size(), 5u);
    EXPECT_EQ(loop.front(), QPointF(a.right(), a.center().y() - a.height() * 0.25));
    EXPECT_EQ(loop.back(), QPointF(a.center().x() + a.width() * 0.25, a.top()));
    // The loop rises above A, a node of the top rank: the picture moved down to hold it.
    expectInsideMargins(chart);
}

TEST_F(FlowchartLayoutLayeredTest, LabelsTravelWithTheirMeasuredSize)
{
    fixed.widths.insert(QStringLiteral("forty"), 40);
    const PositionedFlowchart chart = laidOut("graph\nA -->|forty| B\nB -->|| C\nC --> D");
    EXPECT_EQ(chart.edges[0].labelSize, QSizeF(40, 23));
    ASSERT_TRUE(chart.edges[0].labelPoint);
    const double y = chart.edges[0].labelPoint->y();
    EXPECT_GT(y, nodeNamed(chart, "A").rect.bottom());
    EXPECT_LT(y, nodeNamed(chart, "B").rect.top());
    EXPECT_EQ(chart.edges[1].label, QString());
    EXPECT_FALSE(chart.edges[1].labelPoint);
    EXPECT_EQ(chart.edges[1].labelSize, QSizeF(0, 0));
    // A longer arrow spans more ranks.
    const PositionedFlowchart longer = laidOut("graph\nA ---> B\nA --> C");
    EXPECT_GT(nodeNamed(longer, "B").rect.top(), nodeNamed(longer, "C").rect.bottom());
}

TEST_F(FlowchartLayoutLayeredTest, RoutesWithoutALabelHaveAZeroLabelSizeInBothLayouts)
{
    EXPECT_EQ(EdgeRoute{}.labelSize, QSizeF(0, 0));
    fixed.widths.insert(QStringLiteral("loop"), 40);
    // No label, an empty label, a self loop without and one with a label.
    const FlowchartAST source =
        FlowchartParser::parse(QStringLiteral("graph\nA --> B\nB -->|| C\nC --> C\nC -->|loop| C"));
    for (const bool layered : {false, true}) {
        const PositionedFlowchart chart =
            layered ? FlowchartLayoutLayered::layout(source) : FlowchartLayout::layout(source);
        ASSERT_EQ(chart.edges.size(), 4u) << layered;
        for (const EdgeRoute &route : chart.edges)
            EXPECT_EQ(route.labelSize, route.edgeIndex == 3 ? QSizeF(40, 23) : QSizeF(0, 0))
                << (layered ? "layered, edge " : "built-in, edge ") << route.edgeIndex;
    }
}

TEST_F(FlowchartLayoutLayeredTest, SubgraphsBecomeBoxesWithTitleBandsAndDepths)
{
    const PositionedFlowchart chart =
        laidOut("graph\nsubgraph outer [Outer]\nsubgraph inner\nA --> B\nend\nC\nend\nsubgraph empty\nend\nD --> C");
    ASSERT_EQ(chart.subgraphs.size(), 3u);
    const PositionedSubgraph &outer = chart.subgraphs[0];
    const PositionedSubgraph &inner = chart.subgraphs[1];
    EXPECT_EQ(outer.titleHeight, 31);
    EXPECT_EQ(inner.titleHeight, 31);
    EXPECT_EQ(outer.depth, 0);
    EXPECT_EQ(inner.depth, 1);
    EXPECT_TRUE(inner.rect.contains(nodeNamed(chart, "A").rect));
    EXPECT_TRUE(outer.rect.contains(inner.rect));
    EXPECT_TRUE(outer.rect.contains(nodeNamed(chart, "C").rect));
    EXPECT_FALSE(outer.rect.contains(nodeNamed(chart, "D").rect));
    EXPECT_EQ(chart.subgraphs[2].rect.size(), QSizeF(0, 0));
    // The empty subgraph's title, 50 wide around a box of no width, stays inside the picture.
    EXPECT_GE(chart.subgraphs[2].rect.center().x() - 25, 16);
    EXPECT_LE(chart.subgraphs[2].rect.center().x() + 25, chart.size.width() - 16);
}

TEST_F(FlowchartLayoutLayeredTest, ANodeAndASubgraphOfOneNameStayApart)
{
    const PositionedFlowchart chart = laidOut("graph\nsubgraph S\nA\nend\nX --> S");
    const PositionedNode &node = nodeNamed(chart, "S");
    EXPECT_EQ(node.rect.size(), QSizeF(60, 47));
    ASSERT_EQ(chart.subgraphs.size(), 1u);
    EXPECT_TRUE(chart.subgraphs[0].rect.contains(nodeNamed(chart, "A").rect));
    EXPECT_FALSE(chart.subgraphs[0].rect.intersects(node.rect));
    EXPECT_TRUE(onBorder(node.rect, chart.edges[0].points.back()));
}

TEST_F(FlowchartLayoutLayeredTest, SubgraphCyclesStillLayOut)
{
    for (const char *source : {"graph\nsubgraph a\nsubgraph b\nA\nend\nend\nsubgraph b\nsubgraph a\nB\nend\nend\nA --> B",
                               "graph\nsubgraph a\nsubgraph a\nA --> B\nend\nend"}) {
        const PositionedFlowchart chart = laidOut(source);
        EXPECT_EQ(chart.nodes.size(), 2u) << source;
        EXPECT_FALSE(chart.subgraphs.empty()) << source;
        for (const PositionedSubgraph &box : chart.subgraphs)
            EXPECT_LE(box.depth, 1) << source;
    }
}

TEST_F(FlowchartLayoutLayeredTest, EmptyAndOversizedCharts)
{
    const PositionedFlowchart empty = FlowchartLayoutLayered::layout(FlowchartAST{});
    EXPECT_EQ(empty.size, QSizeF(32, 32));

    // 1,000 arrows of length 10 ask for 20,000 dummy nodes: refused before any graph is built.
    QString source = QStringLiteral("graph\n");
    for (int i = 0; i < 1000; ++i)
        source += QStringLiteral("a%1 -----------> b%1\n").arg(i);
    try {
        FlowchartLayoutLayered::layout(FlowchartParser::parse(source));
        FAIL() << "laid out";
    } catch (const MermaidError &error) {
        EXPECT_EQ(error, MermaidError::layout(QStringLiteral("it is too large")));
    }
    // Deep nesting gives every subgraph border nodes on every rank it spans: 200 levels around
    // one edge are refused as well.
    QString nested = QStringLiteral("stateDiagram-v2\n");
    for (int i = 0; i < 200; ++i)
        nested += QStringLiteral("state s%1 {\n").arg(i);
    nested += QStringLiteral("A --> B\n");
    EXPECT_THROW(FlowchartLayoutLayered::layout(StateParser::parse(nested).flowchart), MermaidError);
}

TEST_F(FlowchartLayoutLayeredTest, EdgesAndSubgraphsAreCountedOverTheRanksTheySpan)
{
    // A chain of 150 nodes holds every node on a rank of its own; each ends an edge from the
    // first, which must run past all the ranks between: about 11,000 ranks crossed, doubled for
    // labels. Twenty subgraphs reaching from the chain's top to its bottom each take border nodes
    // on all its ranks. Counted at their minimum length both looked small, and the layered layout
    // made hundreds of thousands of nodes for a source of a few thousand characters.
    QString chain = QStringLiteral("graph\nn0");
    for (int i = 1; i < 150; ++i)
        chain += QStringLiteral("-->n%1").arg(i);
    QString fan = chain + QStringLiteral("\nn0-->");
    for (int i = 2; i < 150; ++i)
        fan += QStringLiteral("%1n%2").arg(i > 2 ? QStringLiteral("&") : QString()).arg(i);
    QString spanned = chain + QStringLiteral("\n");
    for (int i = 0; i < 20; ++i)
        spanned += QStringLiteral("subgraph s%1\na%1-->n0\nn149-->b%1\nend\n").arg(i);
    for (const QString &source : {fan, spanned}) {
        try {
            FlowchartLayoutLayered::layout(FlowchartParser::parse(source));
            ADD_FAILURE() << "laid out: " << source.right(40).toStdString();
        } catch (const MermaidError &error) {
            EXPECT_EQ(error, MermaidError::layout(QStringLiteral("it is too large")));
        }
    }

    // Sixty sources feeding the last node of a chain of 300 sit just above it, not at the top:
    // their edges are short, and the chart lays out.
    QString fed = QStringLiteral("graph\nn0");
    for (int i = 1; i < 300; ++i)
        fed += QStringLiteral("-->n%1").arg(i);
    for (int i = 0; i < 60; ++i)
        fed += QStringLiteral("\nsource%1-->n299").arg(i);
    const PositionedFlowchart laid = FlowchartLayoutLayered::layout(FlowchartParser::parse(fed));
    EXPECT_EQ(laid.nodes.size(), 360u);
}
