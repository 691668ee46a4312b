/*
 * Checks the helpers that the layered layout steps share: making ids, arranging and compacting
 * ranks, simplifying or flattening graphs, and clipping a line at a box. The graphs are built by
 * hand, with ranked supplying node labels and ranksOf reading their ranks back in node order.
 * Several tests also fix what a helper leaves alone, such as the labels of the graph passed in.
 * Ids come from one shared counter, so the test that pins exact ids resets it first.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mermaid::layered;
using Dummy = LayeredNodeLabel::DummyType;
using Point = LayeredEdgeLabel::Point;

namespace {

LayoutGraph layoutGraph(bool compound = true)
{
    return LayoutGraph(GraphOptions{.directed = true, .multigraph = true, .compound = compound});
}

// The dummy type is kept in the label's internal part, so it is set through internal() and not on
// the label itself.
std::shared_ptr<LayeredNodeLabel> ranked(int64_t rank, std::optional<Dummy> dummy = std::nullopt, int64_t order = 0)
{
    auto label = std::make_shared<LayeredNodeLabel>(10, 10);
    label->rank = rank;
    label->order = order;
    internal(*label).dummy = dummy;
    return label;
}

// Results follow the order in which the nodes were added, and each node must have a label.
std::vector<int64_t> ranksOf(const LayoutGraph &g)
{
    std::vector<int64_t> result;
    for (const auto &v : g.nodes())
        result.push_back(g.node(v)->rank);
    return result;
}

} // namespace

TEST(GraphUtilTest, UniqueIdSharesOneCounterAndSkipsTakenNames)
{
    GraphUtil::resetIdCounter();
    EXPECT_EQ(GraphUtil::uniqueId("_d"), "_d1");
    // The number goes on from the previous call although the prefix differs, so _bt gets 2 and not
    // 1.
    EXPECT_EQ(GraphUtil::uniqueId("_bt"), "_bt2");
    GraphUtil::resetIdCounter();
    EXPECT_EQ(GraphUtil::uniqueId("_d"), "_d1");

    GraphUtil::resetIdCounter();
    auto g = layoutGraph();
    g.setNode("_d1");
    g.setNode("_d2");
    // The counter starts at 1 again, finds _d1 and _d2 taken in the graph and settles on _d3.
    EXPECT_EQ(GraphUtil::uniqueId(g, "_d"), "_d3");
    // Leaves the shared counter fresh, so that later tests do not depend on this one having run.
    GraphUtil::resetIdCounter();
}

TEST(GraphUtilTest, BuildLayerMatrix)
{
    EXPECT_EQ(GraphUtil::buildLayerMatrix(layoutGraph()), Layering{{}});

    auto negative = layoutGraph();
    negative.setNode("n", ranked(-1));
    EXPECT_EQ(GraphUtil::buildLayerMatrix(negative), Layering{{}});

    // Within a layer nodes are sorted by order, so b (0) precedes a (1), and the tie between c and
    // d at 5 keeps the order of insertion. Rank 1 has no node but keeps its empty layer, so a
    // layer's index is its rank. The border node at rank -1 and the node without a label are left
    // out.
    auto g = layoutGraph();
    g.setNode("a", ranked(0, std::nullopt, 1));
    g.setNode("b", ranked(0, std::nullopt, 0));
    g.setNode("c", ranked(2, std::nullopt, 5));
    g.setNode("d", ranked(2, std::nullopt, 5));
    g.setNode("border", ranked(-1, Dummy::border));
    g.setNode("unlabelled");
    EXPECT_EQ(GraphUtil::buildLayerMatrix(g), (Layering{{"b", "a"}, {}, {"c", "d"}}));
}

TEST(GraphUtilTest, MaxRank)
{
    // Without nodes the result is the smallest 64-bit value, which a caller has to tell apart
    // before subtracting from it, as that would overflow.
    EXPECT_EQ(GraphUtil::maxRank(layoutGraph()), std::numeric_limits<int64_t>::min());
    auto g = layoutGraph();
    g.setNode("a", ranked(-4));
    g.setNode("b", ranked(-2));
    EXPECT_EQ(GraphUtil::maxRank(g), -2);
}

// The smallest rank that counts is a's -2, so everything moves by +2. The border node moves along,
// from -3 to -1, and may end up negative because it has no say in the minimum.
TEST(GraphUtilTest, NormalizeRanksIgnoresBorderAndProxyDummies)
{
    auto g = layoutGraph();
    g.setNode("border", ranked(-3, Dummy::border));
    g.setNode("a", ranked(-2));
    g.setNode("b", ranked(0, Dummy::edge));
    GraphUtil::normalizeRanks(g);
    EXPECT_EQ(ranksOf(g), (std::vector<int64_t>{-1, 0, 2}));

    // With nothing but border and proxy nodes there is no minimum to shift by, so the ranks stay
    // as they are.
    auto dummiesOnly = layoutGraph();
    dummiesOnly.setNode("border", ranked(-3, Dummy::border));
    dummiesOnly.setNode("proxy", ranked(4, Dummy::edgeProxy));
    GraphUtil::normalizeRanks(dummiesOnly);
    EXPECT_EQ(ranksOf(dummiesOnly), (std::vector<int64_t>{-3, 4}));
}

TEST(GraphUtilTest, RemoveEmptyRanks)
{
    struct Case {
        int64_t factor;
        std::vector<int64_t> before;
        std::vector<int64_t> after;
    };
    // An empty rank goes unless its distance from the smallest rank is a multiple of the factor.
    // With factor 3 and ranks 0, 2, 4, the empty rank 1 goes and 3 stays, so 2 becomes 1 and 4
    // becomes 3. With factor 2 both 1 and 3 go, and a factor of 0 removes nothing.
    const std::vector<Case> cases{
        // Every distance is a multiple of 1, so a factor of 1 keeps every empty rank.
        {1, {0, 2, 4}, {0, 2, 4}},
        {2, {0, 1, 3}, {0, 1, 3}},
        {2, {0, 2, 4}, {0, 1, 2}},
        {3, {0, 2, 4}, {0, 1, 3}},
        {0, {0, 2, 4}, {0, 2, 4}},
        // Distances count from the smallest rank, which does not move.
        {2, {3, 5, 7}, {3, 4, 5}},
    };
    for (const auto &c : cases) {
        auto g = layoutGraph(false);
        auto options = std::make_shared<LayoutOptions>();
        LabelInternals::nodeRankFactor(*options) = c.factor;
        g.setGraph(options);
        for (std::size_t i = 0; i < c.before.size(); ++i)
            g.setNode("n" + std::to_string(i), ranked(c.before[i]));
        GraphUtil::removeEmptyRanks(g);
        EXPECT_EQ(ranksOf(g), c.after) << "factor " << c.factor;
    }

    // This graph is given no options, so no factor is set on it, and the gap between 0 and 4
    // stays.
    auto nested = layoutGraph();
    nested.setNode("a", ranked(0));
    nested.setNode("b", ranked(4));
    nested.setNode("p", ranked(0));
    nested.setParent("a", "p");
    GraphUtil::removeEmptyRanks(nested);
    EXPECT_EQ(ranksOf(nested), (std::vector<int64_t>{0, 4, 0}));
}

// The merged edge takes the larger minlen, max(1, 3) = 3, and the sum of the weights, 2 + 5 = 7.
// An edge without a label counts as minlen 1.
TEST(GraphUtilTest, SimplifyMergesParallelEdgesIntoNewLabels)
{
    auto g = layoutGraph();
    auto first = std::make_shared<LayeredEdgeLabel>(1, 2);
    auto second = std::make_shared<LayeredEdgeLabel>(3, 5);
    g.setEdge("a", "b", first, "x");
    g.setEdge("a", "b", second, "y");
    g.setEdge("b", "c");
    auto s = GraphUtil::simplify(g);
    EXPECT_FALSE(s.isMultigraph());
    EXPECT_FALSE(s.isCompound());
    EXPECT_EQ(s.edgeCount(), 2);
    auto merged = s.edge("a", "b");
    EXPECT_EQ(merged->minlen, 3);
    EXPECT_EQ(merged->weight, 7);
    // Merging must write to a fresh label: adding into the first one would change the weights of
    // the graph that was passed in.
    EXPECT_NE(merged, first);
    EXPECT_EQ(first->weight, 2);
    EXPECT_EQ(second->minlen, 3);
    EXPECT_EQ(s.edge("b", "c")->minlen, 1);
    EXPECT_EQ(s.node("a"), g.node("a"));
}

TEST(GraphUtilTest, AsNonCompoundGraphDropsCompoundNodesAndSharesLabels)
{
    auto g = layoutGraph();
    auto options = std::make_shared<LayoutOptions>();
    g.setGraph(options);
    g.setNode("a", ranked(0));
    g.setNode("b", ranked(0));
    g.setNode("p", ranked(0));
    g.setParent("a", "p");
    g.setEdge("a", "b", std::make_shared<LayeredEdgeLabel>(1, 1), "e");
    // This edge starts at p, which has a child and is therefore dropped, so the edge has to go
    // with it.
    g.setEdge("p", "b", std::make_shared<LayeredEdgeLabel>(1, 1));
    auto flat = GraphUtil::asNonCompoundGraph(g);
    EXPECT_EQ(flat.nodes(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(flat.edges(), (std::vector<Edge>{{"a", "b", "e"}}));
    // Labels are compared by pointer, so ranks written to the flat graph also show up in the
    // original one.
    EXPECT_EQ(flat.node("a"), g.node("a"));
    EXPECT_EQ(flat.edge("a", "b", "e"), g.edge("a", "b", "e"));
    EXPECT_EQ(flat.graphLabelAs<LayoutOptions>(), options);
}

TEST(GraphUtilTest, IntersectRect)
{
    struct Case {
        double width, height;
        Point towards, expected;
    };
    // The box is centred on the given point, and the result lies on its border in the direction of
    // the target. For a 20 x 10 box and target (100, 10) the line leaves through the right side at
    // x = 10, where y = 10 * 10 / 100 = 1. Towards (0, -50) it leaves through the top at y = -5.
    const std::vector<Case> cases{
        {20, 10, {100, 10}, {10, 1}},
        {20, 10, {0, -50}, {0, -5}},
        {20, 10, {10, 5}, {10, 5}},
        {20, 10, {-100, -10}, {-10, -1}},
        // The clipped edge ends of a 20 x 20 box.
        {20, 20, {20, 5}, {10, 2.5}},
        {20, 20, {0, 30}, {0, 10}},
        // Boxes of width or height 0 (an empty subgraph) never divide 0 by 0.
        {0, 10, {0, 50}, {0, 5}},
        {0, 10, {0, -50}, {0, -5}},
        {0, 0, {0, 50}, {0, 0}},
        {0, 0, {30, 40}, {0, 0}},
        {20, 0, {30, 0}, {10, 0}},
        {20, 0, {0, 30}, {0, 0}},
        {0, 10, {30, 3}, {0, 0}},
    };
    for (const auto &c : cases) {
        const Point p = GraphUtil::intersectRect(0, 0, c.width, c.height, c.towards);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.width << "x" << c.height << " towards " << c.towards.x << ","
                                            << c.towards.y;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.width << "x" << c.height << " towards " << c.towards.x << ","
                                            << c.towards.y;
    }
    // With the centre at (5, 5) the target lies (100, 10) away, as in the first case, so the
    // result is that case's (10, 1) moved by the centre.
    EXPECT_EQ(GraphUtil::intersectRect(5, 5, 20, 10, Point{105, 15}), (Point{15, 6}));
    try {
        // A target at the centre gives no direction to leave in, so the call has to throw; FAIL is
        // reached if it returns.
        GraphUtil::intersectRect(0, 0, 20, 10, Point{0, 0});
        FAIL();
    } catch (const GraphError &error) {
        EXPECT_EQ(error.kind(), GraphError::Kind::intersectionAtRectangleCenter);
    }
}

TEST(GraphUtilTest, SmallHelpers)
{
    EXPECT_EQ(GraphUtil::range(3), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(GraphUtil::range(2, 5), (std::vector<int64_t>{2, 3, 4}));
    // The end is excluded when counting down too: 5, 3, 1 stops before -1 would pass 0.
    EXPECT_EQ(GraphUtil::range(5, 0, -2), (std::vector<int64_t>{5, 3, 1}));
    // A step of 0 could not reach the end, so the result is empty instead of an endless loop.
    EXPECT_TRUE(GraphUtil::range(0, 5, 0).empty());
    auto parts = GraphUtil::partition(std::vector<int>{1, 2, 3, 4}, [](int v) { return v % 2 == 0; });
    EXPECT_EQ(parts.lhs, (std::vector<int>{2, 4}));
    EXPECT_EQ(parts.rhs, (std::vector<int>{1, 3}));

    auto g = layoutGraph();
    g.setEdge("a", "b", std::make_shared<LayeredEdgeLabel>(1, 2), "x");
    g.setEdge("a", "b", std::make_shared<LayeredEdgeLabel>(1, 3), "y");
    // Without a label the edge counts with weight 1, as the predecessor weights of b show; the
    // parallel edges x and y add up to 2 + 3 = 5.
    g.setEdge("c", "b");
    auto successors = GraphUtil::successorWeights(g);
    EXPECT_EQ(successors["a"]["b"], 5);
    EXPECT_TRUE(successors["b"].empty());
    auto predecessors = GraphUtil::predecessorWeights(g);
    EXPECT_EQ(predecessors["b"], (std::map<std::string, int64_t>{{"a", 5}, {"c", 1}}));

    // The returned id is used to look the node up, since the number behind the prefix depends on
    // the shared counter.
    auto border = GraphUtil::addBorderNode(g, "_bx", 3);
    EXPECT_EQ(internal(*g.node(border)).dummy, Dummy::border);
    EXPECT_EQ(g.node(border)->rank, 3);
    EXPECT_EQ(g.node(border)->width, 0);
}
