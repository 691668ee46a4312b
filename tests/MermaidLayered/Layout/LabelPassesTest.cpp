/*
 * Runs the passes that deal with edge text, self edges and subgraph borders one at a time, on
 * small graphs whose ranks and orders are written in by hand. Passes that belong together share a
 * test, because the later one works on what the earlier one left in the graph: self edges are
 * taken out, come back as placeholder nodes and then become loops, and label proxies are injected
 * and then removed. Results are read from the public label fields and from the internal ones
 * reached through internal(). Exact generated names depend on a shared id counter, which has to be
 * reset before they are compared.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Layout/LabelPasses.h"
#include "MermaidLayered/Util/AddBorderSegments.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;
using Dummy = LayeredNodeLabel::DummyType;
using Point = LayeredEdgeLabel::Point;
using Position = LayeredNodeLabel::LabelPosition;

namespace {

LayoutGraph layoutGraph()
{
    return LayoutGraph(GraphOptions{.directed = true, .multigraph = true, .compound = true});
}

// Rank and order are set directly, in place of the ranking and ordering passes, so that a test can
// start right at the pass it checks.
std::shared_ptr<LayeredNodeLabel> node(int64_t rank, int64_t order = 0, double width = 10, double height = 10)
{
    auto label = std::make_shared<LayeredNodeLabel>(width, height);
    label->rank = rank;
    label->order = order;
    return label;
}

std::shared_ptr<LayeredEdgeLabel> edgeText(double width, double height, Position position = Position::center)
{
    auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
    label->width = width;
    label->height = height;
    label->labelpos = position;
    return label;
}

// Every node needs a label here, because the label is dereferenced without a check. The result
// keeps the order of g.nodes(), and the self-edge test relies on that to match placeholder 0 with
// its first edge.
std::vector<std::string> nodesOfKind(const LayoutGraph &g, Dummy kind)
{
    std::vector<std::string> result;
    for (const auto &v : g.nodes()) {
        if (internal(*g.node(v)).dummy == kind)
            result.push_back(v);
    }
    return result;
}

} // namespace

TEST(LabelPassesTest, MakeSpaceForEdgeLabels)
{
    struct Case {
        Position position;
        LayoutOptions::RankDirection direction;
        double width, height;
    };
    // Text beside the edge gains the label offset of 10 across the ranks: 40 + 10 = 50 wide in
    // vertical drawings, 12 + 10 = 22 high in sideways ones. Centred text keeps its 40 x 12.
    const std::vector<Case> cases{
        {Position::center, LayoutOptions::RankDirection::topBottom, 40, 12},
        {Position::left, LayoutOptions::RankDirection::topBottom, 50, 12},
        {Position::right, LayoutOptions::RankDirection::bottomTop, 50, 12},
        {Position::left, LayoutOptions::RankDirection::leftRight, 40, 22},
        {Position::right, LayoutOptions::RankDirection::rightLeft, 40, 22},
    };
    for (const auto &c : cases) {
        auto g = layoutGraph();
        const auto label = edgeText(40, 12, c.position);
        g.setEdge("a", "b", label);
        // An edge with no label, which the pass has to tolerate.
        g.setEdge("a", "c");
        LayoutOptions options;
        options.rankdir = c.direction;
        LabelPasses::makeSpaceForEdgeLabels(g, options);
        // The rank separation is halved from 50 to 25 while minlen doubles from 1 to 2. The
        // distance between the ends stays the same, and a rank in the middle becomes free for the
        // text.
        EXPECT_EQ(options.ranksep, 25);
        EXPECT_EQ(label->minlen, 2);
        EXPECT_EQ(label->width, c.width);
        EXPECT_EQ(label->height, c.height);
    }
}

TEST(LabelPassesTest, SelfEdgesLeaveAndComeBackAsFivePointLoops)
{
    auto g = layoutGraph();
    g.setNode("a", node(0, 0, 20, 30));
    g.setNode("b", node(0, 1));
    g.setNode("c", node(1, 0));
    const auto first = edgeText(8, 6);
    const auto second = edgeText(0, 0);
    // Two parallel loops on one node, told apart by name. Their order here is the order in which
    // they are listed and later get their placeholders.
    g.setEdge("a", "a", first, "x");
    g.setEdge("a", "a", second, "y");
    g.setEdge("a", "c");
    g.setEdge("c", "c"); // without a label: stays in the graph
    const auto selfEdges = LabelPasses::removeSelfEdges(g);
    ASSERT_EQ(selfEdges.size(), 1u);
    // The result is keyed by node, and the unlabelled loop on c must not appear in it.
    ASSERT_EQ(selfEdges.at("a").size(), 2u);
    EXPECT_EQ(selfEdges.at("a")[0].edge, Edge("a", "a", "x"));
    EXPECT_EQ(selfEdges.at("a")[0].label, first);
    EXPECT_FALSE(g.hasEdge("a", "a", "x"));
    EXPECT_TRUE(g.hasEdge("c", "c"));

    LabelPasses::insertSelfEdges(g, selfEdges);
    const auto placeholders = nodesOfKind(g, Dummy::selfedge);
    ASSERT_EQ(placeholders.size(), 2u);
    // Placeholders go directly after their node: a keeps order 0, the loops take 1 and 2, and b
    // moves from 1 to 3. Node c is on another rank, where counting starts again at 0.
    EXPECT_EQ(g.node(placeholders[0])->order, 1);
    EXPECT_EQ(g.node(placeholders[1])->order, 2);
    EXPECT_EQ(g.node(placeholders[0])->width, 8);
    EXPECT_EQ(g.node(placeholders[0])->rank, 0);
    EXPECT_EQ(g.node("b")->order, 3);
    EXPECT_EQ(g.node("c")->order, 0);

    // Place node a and the first placeholder, as coordinate assignment would.
    g.node("a")->x = 100;
    g.node("a")->y = 50;
    g.node(placeholders[0])->x = 130;
    g.node(placeholders[0])->y = 50;
    LabelPasses::positionSelfEdges(g);
    EXPECT_TRUE(nodesOfKind(g, Dummy::selfedge).empty());
    ASSERT_EQ(g.edge("a", "a", "x"), first);
    // Right side at 110, so dx = 20.
    const std::vector<Point> expected{{110 + 40.0 / 3, 35}, {110 + 100.0 / 6, 35}, {130, 50},
                                      {110 + 100.0 / 6, 65}, {110 + 40.0 / 3, 65}};
    // Node a is 30 high, so the outer points lie at 50 - 15 = 35 and 50 + 15 = 65. Their x values
    // are two thirds and five sixths of dx past the right side: 110 + 13.33 and 110 + 16.67.
    ASSERT_EQ(first->points.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(first->points[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(first->points[i].y, expected[i].y) << i;
    }
    // The label position is the placeholder's centre, which is also the loop's far point.
    EXPECT_EQ(first->x, 130);
    EXPECT_EQ(first->y, 50);
    EXPECT_TRUE(internal(*first).hasLabelPosition);
    EXPECT_TRUE(g.hasEdge("a", "a", "y"));
}

TEST(LabelPassesTest, EdgeLabelProxiesFixTheLabelRank)
{
    struct Case {
        int64_t from, to, expected;
    };
    // The expected rank follows from + (to - from) / 2, with integer division cutting toward zero.
    // For 0 to 5 that is 0 + 2 = 2, and for the descending pair 4 to 1 it is 4 - 1 = 3, where (4 +
    // 1) / 2 would give 2.
    const std::vector<Case> cases{{0, 5, 2}, {1, 4, 2}, {4, 1, 3}};
    for (const auto &c : cases) {
        auto g = layoutGraph();
        g.setNode("v", node(c.from));
        g.setNode("w", node(c.to));
        const auto text = edgeText(40, 12);
        // Text without height gets no proxy, so only one is expected below and this edge's
        // labelRank stays empty.
        const auto flat = edgeText(40, 0);
        g.setEdge("v", "w", text, "e");
        g.setEdge("v", "w", flat, "f");
        LabelPasses::injectEdgeLabelProxies(g);
        const auto proxies = nodesOfKind(g, Dummy::edgeProxy);
        ASSERT_EQ(proxies.size(), 1u);
        EXPECT_EQ(g.node(proxies[0])->rank, c.expected);
        // The proxy remembers the edge it was made for. Removal has to carry the proxy's rank back
        // to that edge's label.
        EXPECT_EQ(internal(*g.node(proxies[0])).origin->edge, Edge("v", "w", "e"));
        EXPECT_EQ(g.node(proxies[0])->width, 0);

        LabelPasses::removeEdgeLabelProxies(g);
        EXPECT_TRUE(nodesOfKind(g, Dummy::edgeProxy).empty());
        EXPECT_EQ(internal(*text).labelRank, c.expected);
        EXPECT_FALSE(internal(*flat).labelRank.has_value());
    }
}

TEST(LabelPassesTest, AssignRankMinMaxFromBorderNodes)
{
    auto g = layoutGraph();
    auto compoundNode = node(0);
    internal(*compoundNode).extra().borderTop = "t";
    internal(*compoundNode).extra().borderBottom = "b";
    g.setNode("sub", compoundNode);
    g.setNode("t", node(2));
    g.setNode("b", node(4));
    // The bottom border names a node that is not in the graph. The top one exists, yet minRank
    // must stay unset instead of leaving half a range.
    auto missingBottom = node(0);
    internal(*missingBottom).extra().borderTop = "t";
    internal(*missingBottom).extra().borderBottom = "gone";
    g.setNode("other", missingBottom);
    LabelPasses::assignRankMinMax(g);
    EXPECT_EQ(internal(*compoundNode).extra().minRank, 2);
    EXPECT_EQ(internal(*compoundNode).extra().maxRank, 4);
    EXPECT_FALSE(internal(*missingBottom).extra().minRank.has_value());
}

TEST(LabelPassesTest, BorderSegmentsChainPerRankInnerFirst)
{
    GraphUtil::resetIdCounter();
    auto g = layoutGraph();
    auto outer = node(0);
    internal(*outer).extra().minRank = 1;
    internal(*outer).extra().maxRank = 4;
    auto inner = node(0);
    internal(*inner).extra().minRank = 2;
    internal(*inner).extra().maxRank = 3;
    g.setNode("outer", outer);
    g.setNode("inner", inner);
    g.setNode("leaf", node(2));
    g.setParent("inner", "outer");
    g.setParent("leaf", "inner");
    AddBorderSegments::run(g);

    // The inner subgraph is handled first, so it gets the first four ids: left 1 and right 2 on
    // rank 2, then left 3 and right 4 on rank 3.
    EXPECT_EQ(internal(*inner).extra().borderLeft, (std::map<int64_t, std::string>{{2, "_bl1"}, {3, "_bl3"}}));
    EXPECT_EQ(internal(*inner).extra().borderRight, (std::map<int64_t, std::string>{{2, "_br2"}, {3, "_br4"}}));
    ASSERT_EQ(internal(*outer).extra().borderLeft.size(), 4u);
    EXPECT_EQ(internal(*outer).extra().borderLeft.begin()->first, 1);
    for (const auto &[rank, name] : internal(*outer).extra().borderLeft) {
        EXPECT_EQ(g.parent(name), "outer");
        EXPECT_EQ(g.node(name)->rank, rank);
        EXPECT_EQ(internal(*g.node(name)).borderType, LayeredNodeLabel::BorderType::left);
        EXPECT_EQ(internal(*g.node(name)).dummy, Dummy::border);
    }
    EXPECT_EQ(g.parent("_bl1"), "inner");
    EXPECT_TRUE(g.hasEdge("_bl1", "_bl3"));
    EXPECT_TRUE(g.hasEdge("_br2", "_br4"));
    // Each side is a chain with one edge fewer than it has ranks. Inner spans 2 ranks, giving 1
    // edge per side, and outer spans 4, giving 3 per side: 2 + 6 = 8.
    EXPECT_EQ(g.edgeCount(), 2 + 2 * 3);
    GraphUtil::resetIdCounter();
}

TEST(LabelPassesTest, BorderSegmentsSurviveDeepNesting)
{
    auto g = layoutGraph();
    // A walk that recursed once per level would need 100000 stack frames here. Only the deepest
    // node gets a rank range, so it alone receives border nodes.
    const int depth = 100000;
    for (int i = 0; i < depth; ++i) {
        auto label = node(0);
        if (i == depth - 1) {
            internal(*label).extra().minRank = 0;
            internal(*label).extra().maxRank = 0;
        }
        g.setNode("n" + std::to_string(i), label);
    }
    // Linked from the bottom up, so that each parent check walks a short chain.
    for (int i = depth - 1; i > 0; --i)
        g.setParent("n" + std::to_string(i), "n" + std::to_string(i - 1));
    AddBorderSegments::run(g);
    EXPECT_EQ(internal(*g.node("n" + std::to_string(depth - 1))).extra().borderLeft.size(), 1u);
    EXPECT_EQ(g.parent(internal(*g.node("n" + std::to_string(depth - 1))).extra().borderLeft.at(0)), "n" + std::to_string(depth - 1));
}
