/*
 * Exercises the steps that arrange nodes within ranks: counting weighted crossings, building an
 * initial layering, sweeping to reduce crossings, and building the per-rank layer graphs and
 * subgraph constraints. Small helpers create ranked nodes and weighted edges, and most
 * expectations depend on insertion order, because the initial order and ties follow it. Order::run
 * writes its result into the order field of the node labels, which the tests read directly or
 * through GraphUtil::buildLayerMatrix. Layer graphs use their own node numbers and map back to
 * layout nodes through node().
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Order/AddSubgraphConstraints.h"
#include "MermaidLayered/Order/BuildLayerGraph.h"
#include "MermaidLayered/Order/CrossCount.h"
#include "MermaidLayered/Order/InitOrder.h"
#include "MermaidLayered/Order/Order.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace mermaid::layered;

namespace {

LayoutGraph makeGraph(bool compound = false)
{
    // The flags are directed, multigraph and compound, in that order; subgraph tests need the last
    // one for setParent.
    return LayoutGraph(GraphOptions{true, true, compound});
}

void addNode(LayoutGraph &g, const std::string &v, int64_t rank, int64_t order = 0)
{
    auto label = std::make_shared<LayeredNodeLabel>(10, 10);
    label->rank = rank;
    label->order = order;
    g.setNode(v, label);
}

// The first label argument, minlen, is fixed at 1. Parallel edges need different names to remain
// separate.
void addEdge(LayoutGraph &g, const std::string &v, const std::string &w, int64_t weight = 1,
             const std::optional<std::string> &name = std::nullopt)
{
    g.setEdge(v, w, std::make_shared<LayeredEdgeLabel>(1, weight), name);
}

int64_t orderOf(const LayoutGraph &g, const std::string &v)
{
    return g.node(v)->order;
}

} // namespace

TEST(CrossCountTest, CountsWeightedCrossingsBetweenLayers)
{
    LayoutGraph g = makeGraph();
    for (const char *v : {"a", "b"})
        addNode(g, v, 0);
    for (const char *v : {"c", "d"})
        addNode(g, v, 1);
    addEdge(g, "a", "d", 2);
    addEdge(g, "b", "c", 3);
    // a -> d and b -> c cross once, and a crossing counts the product of the two weights: 2 * 3 =
    // 6. Swapping the south layer to d, c removes it.
    EXPECT_EQ(CrossCount::twoLayerCrossCount(g, {"a", "b"}, {"c", "d"}), 6);
    EXPECT_EQ(CrossCount::twoLayerCrossCount(g, {"a", "b"}, {"d", "c"}), 0);
    EXPECT_EQ(CrossCount::twoLayerCrossCount(g, {"a", "b"}, {}), 0);
    // A single layer has no neighbouring layer to cross with.
    EXPECT_EQ(CrossCount::count(g, {{"a", "b"}}), 0);

    // Parallel edges add their weights: two a -> d edges of weight 1 cross b -> c of weight 3 twice.
    LayoutGraph parallel = makeGraph();
    addEdge(parallel, "a", "d", 1, "x");
    addEdge(parallel, "a", "d", 1, "y");
    addEdge(parallel, "b", "c", 3);
    EXPECT_EQ(CrossCount::count(parallel, {{"a", "b"}, {"c", "d"}}), 6);
}

TEST(CrossCountTest, MatchesPairwiseCountOnDenseLayers)
{
    // Every edge pair of a complete bipartite graph between 3 and 5 nodes, against a brute-force count.
    LayoutGraph g = makeGraph();
    std::vector<std::string> north{"n0", "n1", "n2"};
    std::vector<std::string> south{"s0", "s1", "s2", "s3", "s4"};
    // Weights run from 1 to 7 and differ between edges, so attributing a crossing to the wrong
    // edge would change the total.
    for (std::size_t i = 0; i < north.size(); ++i) {
        for (std::size_t j = 0; j < south.size(); ++j)
            addEdge(g, north[i], south[j], static_cast<int64_t>(i + j + 1));
    }
    int64_t expected = 0;
    // Two edges cross when their north ends and south ends are in opposite order. Requiring i1 <
    // i2 and j2 < j1 counts each such pair once and leaves out edges sharing an end.
    for (std::size_t i1 = 0; i1 < 3; ++i1)
        for (std::size_t j1 = 0; j1 < 5; ++j1)
            for (std::size_t i2 = i1 + 1; i2 < 3; ++i2)
                for (std::size_t j2 = 0; j2 < j1; ++j2)
                    expected += static_cast<int64_t>((i1 + j1 + 1) * (i2 + j2 + 1));
    EXPECT_EQ(CrossCount::twoLayerCrossCount(g, north, south), expected);
}

TEST(InitOrderTest, WalksDepthFirstFromLowRanks)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0);
    addNode(g, "b", 0);
    addNode(g, "c", 1);
    addNode(g, "d", 1);
    addEdge(g, "a", "d");
    addEdge(g, "b", "c");
    // The walk goes from a straight to d before it starts at b, so d precedes c although c was
    // added first.
    EXPECT_EQ(InitOrder::run(g), (Layering{{"a", "b"}, {"d", "c"}}));
    EXPECT_TRUE(InitOrder::run(makeGraph()).empty());
}

TEST(InitOrderTest, LongChainDoesNotExhaustTheStack)
{
    // Each node leads to the next, so a depth-first walk goes 100000 levels deep, which one call
    // frame per level could not be relied on to survive.
    LayoutGraph g = makeGraph();
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        addNode(g, "n" + std::to_string(i), i);
    for (int i = 1; i < n; ++i)
        addEdge(g, "n" + std::to_string(i - 1), "n" + std::to_string(i));
    const Layering layers = InitOrder::run(g);
    ASSERT_EQ(layers.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(layers.back(), std::vector<std::string>{"n" + std::to_string(n - 1)});
}

TEST(OrderTest, SweepsRemoveACrossingTheInitialOrderHas)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0);
    addNode(g, "b", 0);
    addNode(g, "c", 1);
    addNode(g, "d", 1);
    addNode(g, "e", 1);
    addEdge(g, "a", "c");
    addEdge(g, "a", "d");
    addEdge(g, "b", "c");
    addEdge(g, "b", "e");
    // The initial layers are a, b and c, d, e. There a -> d runs from 0 to 1 and b -> c from 1 to
    // 0, which is the one crossing.
    ASSERT_EQ(CrossCount::count(g, InitOrder::run(g)), 1);

    Order::run(g);
    EXPECT_EQ(orderOf(g, "a"), 0);
    EXPECT_EQ(orderOf(g, "b"), 1);
    // c is shared by a and b, so it belongs between d, which only a reaches, and e, which only b
    // reaches.
    EXPECT_EQ(orderOf(g, "d"), 0);
    EXPECT_EQ(orderOf(g, "c"), 1);
    EXPECT_EQ(orderOf(g, "e"), 2);
    EXPECT_EQ(CrossCount::count(g, GraphUtil::buildLayerMatrix(g)), 0);
}

TEST(OrderTest, DisabledOptimisationKeepsTheInitialOrder)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0);
    addNode(g, "b", 0);
    addNode(g, "c", 1);
    addNode(g, "d", 1);
    addNode(g, "e", 1);
    addEdge(g, "a", "c");
    addEdge(g, "a", "d");
    addEdge(g, "b", "c");
    addEdge(g, "b", "e");
    // The second argument turns the sweeps off, so the crossing between a -> d and b -> c stays in
    // the result.
    Order::run(g, true);
    EXPECT_EQ(GraphUtil::buildLayerMatrix(g), (Layering{{"a", "b"}, {"c", "d", "e"}}));
}

TEST(OrderTest, EmptyAndSingleRankGraphs)
{
    LayoutGraph empty = makeGraph();
    EXPECT_NO_THROW(Order::run(empty));

    LayoutGraph flat = makeGraph();
    // The preset orders 7 and 3 must not influence the result: they are overwritten with 0 and 1
    // in insertion order, not sorted.
    addNode(flat, "x", 0, 7);
    addNode(flat, "y", 0, 3);
    Order::run(flat);
    EXPECT_EQ(orderOf(flat, "x"), 0);
    EXPECT_EQ(orderOf(flat, "y"), 1);
}

TEST(OrderTest, CustomOrderHookAloneDecides)
{
    LayoutGraph g = makeGraph();
    // Orders 5 and 6 differ from the 0 that any ordering of one-node layers would assign, so
    // finding them unchanged shows that Order::run wrote nothing itself.
    addNode(g, "a", 0, 5);
    addNode(g, "b", 1, 6);
    addEdge(g, "a", "b");
    int calls = 0;
    Layering received;
    Order::run(g, false, [&](LayoutGraph &graph, const Layering &layering) {
        ++calls;
        received = layering;
        // The hook must receive the caller's graph and not a copy, since assigning orders is left
        // to it.
        EXPECT_EQ(&graph, &g);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, (Layering{{"a"}, {"b"}}));
    EXPECT_EQ(orderOf(g, "a"), 5);
    EXPECT_EQ(orderOf(g, "b"), 6);
}

TEST(OrderTest, SubgraphMembersStayContiguousBetweenTheirBorders)
{
    // Rank 0: subgraph S = {p, q} with its border nodes, and a plain node r; rank 1: x, y. The initial
    // order puts the borders last; the sweep brings them to the two ends of S's block.
    LayoutGraph g = makeGraph(true);
    addNode(g, "p", 0);
    addNode(g, "q", 0);
    addNode(g, "r", 0);
    addNode(g, "bl", 0);
    addNode(g, "br", 0);
    addNode(g, "x", 1);
    addNode(g, "y", 1);
    internal(*g.node("bl")).dummy = LayeredNodeLabel::DummyType::border;
    internal(*g.node("br")).dummy = LayeredNodeLabel::DummyType::border;
    auto s = std::make_shared<LayeredNodeLabel>();
    internal(*s).extra().minRank = 0;
    internal(*s).extra().maxRank = 0;
    // Borders are keyed by rank. S covers rank 0 alone, so it has one left and one right border
    // node.
    internal(*s).extra().borderLeft[0] = "bl";
    internal(*s).extra().borderRight[0] = "br";
    g.setNode("S", s);
    for (const char *v : {"p", "q", "bl", "br"})
        g.setParent(v, std::string("S"));
    addEdge(g, "p", "y");
    addEdge(g, "q", "y");
    addEdge(g, "r", "x");
    // Guards the premise of the test: the borders start behind r, so only the sweep can have moved
    // them around p and q.
    ASSERT_EQ(InitOrder::run(g)[0], (std::vector<std::string>{"p", "q", "r", "bl", "br"}));
    Order::run(g);
    // The compound node itself keeps its rank 0 and shows up in that layer; only its members matter.
    std::vector<std::string> rank0 = GraphUtil::buildLayerMatrix(g)[0];
    std::erase(rank0, "S");
    EXPECT_EQ(rank0, (std::vector<std::string>{"bl", "p", "q", "br", "r"}));
}

TEST(BuildLayerGraphTest, CompoundNodeSpansItsRanksWithThatRanksBorders)
{
    LayoutGraph g = makeGraph(true);
    auto s = std::make_shared<LayeredNodeLabel>();
    internal(*s).extra().minRank = 1;
    internal(*s).extra().maxRank = 3;
    g.setNode("S", s);
    for (int64_t r = 1; r <= 3; ++r) {
        for (const char *side : {"bl", "br"}) {
            // Gives S its own border pair on each of the ranks 1 to 3, so a layer picking another
            // rank's border would be noticed by name.
            const std::string border = side + std::to_string(r);
            addNode(g, border, r);
            g.setParent(border, std::string("S"));
            (side[1] == 'l' ? internal(*s).extra().borderLeft : internal(*s).extra().borderRight)[r] = border;
        }
    }
    addNode(g, "a", 2);
    g.setParent("a", std::string("S"));
    addNode(g, "u", 1);
    addEdge(g, "u", "a", 2, "one");
    addEdge(g, "u", "a", 3, "two");
    // Takes the first candidate for the root's name, which forces "_root1". Its rank 5 keeps it
    // off the ranks built below.
    addNode(g, "_root0", 5);

    // Translates a layout node's name to its number within one layer graph, or none when the layer
    // does not hold it. Numbers from one layer mean nothing in another.
    const auto local = [&g](const BuildLayerGraph::LayerGraph &lg, const std::string &v) {
        for (int k = 0; k < lg.size(); ++k) {
            if (lg.node(k) == g.indexOf(v))
                return k;
        }
        return BuildLayerGraph::none;
    };
    const auto nameOf = [&g](const BuildLayerGraph::LayerGraph &lg, int k) { return g.nameAt(lg.node(k)); };
    for (const char *relationship : {BuildLayerGraph::inEdgesRelationship, BuildLayerGraph::outEdgesRelationship}) {
        for (int64_t rank = 1; rank <= 3; ++rank) {
            SCOPED_TRACE(testing::Message() << relationship << " rank " << rank);
            const auto layer = BuildLayerGraph::build(g, rank, relationship);
            EXPECT_EQ(layer.rootName, "_root1");
            // The root is artificial and therefore stands for no layout node.
            EXPECT_EQ(layer.node(layer.root), BuildLayerGraph::none);
            const int sub = local(layer, "S");
            ASSERT_NE(sub, BuildLayerGraph::none);
            EXPECT_EQ(layer.parent(sub), layer.root);
            EXPECT_EQ(nameOf(layer, layer.borderLeft(sub)), "bl" + std::to_string(rank));
            EXPECT_EQ(nameOf(layer, layer.borderRight(sub)), "br" + std::to_string(rank));
            EXPECT_EQ(layer.parent(layer.borderLeft(sub)), sub);
        }
    }
    // Parallel in-edges become one layer edge carrying the summed weight.
    const auto rank2 = BuildLayerGraph::build(g, 2, BuildLayerGraph::inEdgesRelationship);
    const int a = local(rank2, "a");
    EXPECT_EQ(rank2.parent(a), local(rank2, "S"));
    // The two edges u -> a have weights 2 and 3, so the merged edge weighs 5.
    ASSERT_EQ(rank2.inEdges(a).size(), 1u);
    EXPECT_EQ(rank2.inEdges(a)[0].from, local(rank2, "u"));
    EXPECT_EQ(rank2.inEdges(a)[0].weight, 5);
    // S's children on rank 2, in the order they entered: its borders, then a.
    std::vector<std::string> children;
    for (const int c : rank2.children(local(rank2, "S")))
        children.push_back(nameOf(rank2, c));
    EXPECT_EQ(children, (std::vector<std::string>{"bl2", "br2", "a"}));
    // An empty rank still has its root.
    const auto rank4 = BuildLayerGraph::build(g, 4, BuildLayerGraph::inEdgesRelationship);
    // No node has rank 4 and S ends at rank 3, so the root is all that remains and gets number 0.
    EXPECT_EQ(rank4.size(), 1);
    EXPECT_EQ(rank4.root, 0);
}

TEST(AddSubgraphConstraintsTest, RecordsSiblingSubgraphOrder)
{
    // root > S1 > a, root > S2 > b, root > c; T nested in S2 holds d. Each stands for the layout
    // node of the same number.
    BuildLayerGraph::LayerGraph lg;
    lg.root = lg.addNode(BuildLayerGraph::none);
    std::map<std::string, int> at;
    for (const auto &[v, parent] : std::vector<std::pair<std::string, std::string>>{
             {"S1", ""}, {"S2", ""}, {"a", "S1"}, {"b", "S2"}, {"T", "S2"}, {"d", "T"}, {"c", ""}}) {
        // The right side is evaluated before at[v] inserts, so S1 stands for layout node 100 and
        // S2 for 101. The offset keeps layout numbers apart from the layer graph's own, exposing
        // any mix-up in the constraints.
        at[v] = lg.addNode(static_cast<int>(at.size()) + 100);
        // at.at(parent) throws for an unknown name, so the list has to name every parent before
        // its children.
        lg.setParent(at[v], parent.empty() ? lg.root : at.at(parent));
    }
    lg.finish();
    ConstraintGraph cg;
    // Going from a to b moves from S1 to S2 and records S1 before S2. d lies under S2 as well, and
    // c is a plain child of the root, so neither adds an edge.
    AddSubgraphConstraints::run(lg, cg, {at["a"], at["b"], at["d"], at["c"]});
    EXPECT_EQ(cg.edgeCount(), 1);
    // Constraints are stored under layout node numbers, hence the translation through lg.node().
    EXPECT_TRUE(cg.hasEdge(lg.node(at["S1"]), lg.node(at["S2"])));
}
