/*
 * Checks how a hierarchy of subgraphs is turned into edges that a ranking can work with. Running
 * the pass adds a root, gives subgraphs with members a top and a bottom border node, and ties
 * everything together with weighted edges; cleanup then takes out the root and the nesting edges
 * but keeps the borders and the stretched lengths. The value returned by run names the root and is
 * handed on to cleanup. Names are compared exactly, so the fixture resets the shared id counter
 * around the tests.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Nesting/NestingGraph.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;

namespace {

LayoutGraph layoutGraph(bool compound = true)
{
    LayoutGraph g(GraphOptions{.directed = true, .multigraph = true, .compound = compound});
    // The pass also stores its rank factor in these options, so the graph label must be a
    // LayoutOptions.
    g.setGraph(std::make_shared<LayoutOptions>());
    return g;
}

void addNode(LayoutGraph &g, const std::string &v, std::optional<std::string> parent = {})
{
    g.setNode(v, std::make_shared<LayeredNodeLabel>(10, 10));
    if (parent)
        g.setParent(v, *parent);
}

struct Expected {
    std::string v, w;
    int64_t minlen, weight;
    bool nesting;
};

// Only the listed edges are checked, so tests compare edgeCount as well to rule out extra ones. A
// failed ASSERT leaves this helper but not the calling test.
void expectEdges(const LayoutGraph &g, const std::vector<Expected> &expected)
{
    for (const auto &e : expected) {
        const auto label = g.edge(e.v, e.w);
        ASSERT_NE(label, nullptr) << e.v << " -> " << e.w;
        EXPECT_EQ(label->minlen, e.minlen) << e.v << " -> " << e.w;
        EXPECT_EQ(label->weight, e.weight) << e.v << " -> " << e.w;
        EXPECT_EQ(internal(*label).nestingEdge, e.nesting) << e.v << " -> " << e.w;
    }
}

// Resetting afterwards as well keeps the ids used here from shifting names in other tests.
class NestingGraphTest : public ::testing::Test {
protected:
    void SetUp() override { GraphUtil::resetIdCounter(); }
    void TearDown() override { GraphUtil::resetIdCounter(); }
};

} // namespace

TEST_F(NestingGraphTest, EmptyGraphGetsOnlyTheRoot)
{
    auto g = layoutGraph();
    const auto options = NestingGraph::run(g);
    EXPECT_EQ(g.nodes(), std::vector<std::string>{"_root1"});
    EXPECT_EQ(internal(*g.node("_root1")).dummy, LayeredNodeLabel::DummyType::root);
    EXPECT_EQ(options.nestingRoot, "_root1");
    EXPECT_EQ(options.nodeRankFactor, 1);
    NestingGraph::cleanup(g, options);
    EXPECT_EQ(g.nodeCount(), 0);
}

TEST_F(NestingGraphTest, FlatGraphIsTiedToTheRoot)
{
    auto g = layoutGraph(false);
    addNode(g, "a");
    addNode(g, "b");
    g.setEdge("a", "b", std::make_shared<LayeredEdgeLabel>(1, 1));
    const auto options = NestingGraph::run(g);
    EXPECT_EQ(options.nodeRankFactor, 1);
    // Without subgraphs the factor is 1 and the caller's edge keeps its length. The root edges
    // weigh 0, so they connect the graph without pulling on it, and they are not marked as nesting
    // edges.
    expectEdges(g, {{"a", "b", 1, 1, false}, {"_root1", "a", 1, 0, false}, {"_root1", "b", 1, 0, false}});
    EXPECT_EQ(g.edgeCount(), 3);
    NestingGraph::cleanup(g, options);
    EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "b"}}));
}

TEST_F(NestingGraphTest, SubgraphWithTwoMembers)
{
    auto g = layoutGraph();
    addNode(g, "C");
    addNode(g, "a", "C");
    addNode(g, "b", "C");
    addNode(g, "x");
    g.setEdge("a", "b", std::make_shared<LayeredEdgeLabel>(1, 1));
    g.setEdge("x", "a", std::make_shared<LayeredEdgeLabel>(1, 1));
    const auto options = NestingGraph::run(g);
    // One level of subgraphs gives 2 * 1 + 1 = 3, which leaves ranks free for borders between the
    // members' ranks.
    EXPECT_EQ(options.nodeRankFactor, 3);
    EXPECT_EQ(LabelInternals::nodeRankFactor(*g.graphLabelAs<LayoutOptions>()), 3);
    const auto c = g.node("C");
    ASSERT_EQ(internal(*c).extra().borderTop, "_bt2");
    ASSERT_EQ(internal(*c).extra().borderBottom, "_bb3");
    EXPECT_EQ(g.parent("_bt2"), "C");
    EXPECT_EQ(internal(*g.node("_bb3")).dummy, LayeredNodeLabel::DummyType::border);
    // The caller's lengths are multiplied by 3. Their weights add up to 2; one more gives 3, and a
    // plain member gets twice that, 6, so nesting edges outweigh the caller's edges together.
    expectEdges(g, {
                       {"a", "b", 3, 1, false},
                       {"x", "a", 3, 1, false},
                       {"_bt2", "a", 1, 6, true},
                       {"a", "_bb3", 1, 6, true},
                       {"_bt2", "b", 1, 6, true},
                       {"b", "_bb3", 1, 6, true},
                       {"_root1", "_bt2", 2, 0, false},
                       {"_root1", "a", 3, 0, false},
                       {"_root1", "b", 3, 0, false},
                       {"_root1", "x", 3, 0, false},
                   });
    // Two edges of the caller, four nesting edges and four from the root.
    EXPECT_EQ(g.edgeCount(), 10);

    NestingGraph::cleanup(g, options);
    EXPECT_FALSE(g.hasNode("_root1"));
    EXPECT_TRUE(g.hasNode("_bt2"));
    EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "b"}, {"x", "a"}}));
    // Cleanup does not divide the length again, so code that runs later has to reckon with the
    // factor.
    EXPECT_EQ(g.edge("a", "b")->minlen, 3);
}

TEST_F(NestingGraphTest, NestedSubgraphs)
{
    auto g = layoutGraph();
    addNode(g, "C");
    addNode(g, "D", "C");
    addNode(g, "a", "D");
    const auto options = NestingGraph::run(g);
    EXPECT_EQ(options.nodeRankFactor, 5);
    const auto c = g.node("C");
    const auto d = g.node("D");
    // There are no caller edges, so the base weight is 0 + 1 = 1. The plain member a gets 2, while
    // the links between the borders of C and D get 1. Two levels make the factor 2 * 2 + 1 = 5.
    expectEdges(g, {
                       {*internal(*d).extra().borderTop, "a", 1, 2, true},
                       {"a", *internal(*d).extra().borderBottom, 1, 2, true},
                       {*internal(*c).extra().borderTop, *internal(*d).extra().borderTop, 1, 1, true},
                       {*internal(*d).extra().borderBottom, *internal(*c).extra().borderBottom, 1, 1, true},
                       {"_root1", *internal(*c).extra().borderTop, 3, 0, false},
                       {"_root1", "a", 5, 0, false},
                   });
    // The inner subgraph hangs on the borders of the outer one, so the root needs no edge to it.
    EXPECT_FALSE(g.hasEdge("_root1", *internal(*d).extra().borderTop));
    EXPECT_EQ(g.edgeCount(), 6);
}

TEST_F(NestingGraphTest, EmptySubgraphIsAPlainNodeAndNamesDoNotCollide)
{
    auto g = layoutGraph();
    addNode(g, "_root1");
    addNode(g, "_bt3");
    addNode(g, "E");
    addNode(g, "S");
    addNode(g, "m", "S");
    const auto options = NestingGraph::run(g);
    // A taken name costs an id: _root1 exists, so the root becomes _root2, and the next id meets
    // _bt3, so the border becomes _bt4.
    EXPECT_EQ(options.nestingRoot, "_root2");
    EXPECT_EQ(internal(*g.node("S")).extra().borderTop, "_bt4");
    // E has no members, so it gets no borders and is tied to the root like a leaf.
    EXPECT_FALSE(internal(*g.node("E")).extra().borderTop.has_value());
    expectEdges(g, {{"_root2", "E", 3, 0, false}, {"_root2", "_root1", 3, 0, false}});
    EXPECT_EQ(*g.children("_bt3"), std::vector<std::string>{});
}

TEST_F(NestingGraphTest, DeepNestingNeedsNoDeepStack)
{
    auto g = layoutGraph();
    const int depth = 50000;
    for (int i = 0; i < depth; ++i)
        addNode(g, "n" + std::to_string(i));
    // Linking from the bottom up keeps the chain above a new parent short. From the top down, the
    // check for cycles would climb an ever longer one.
    for (int i = depth - 1; i > 0; --i)
        g.setParent("n" + std::to_string(i), "n" + std::to_string(i - 1));
    const auto options = NestingGraph::run(g);
    // The last node is a leaf, so 49999 nodes are subgraphs and the factor is 2 * 49999 + 1 =
    // 99999.
    EXPECT_EQ(options.nodeRankFactor, 2 * (depth - 1) + 1);
    EXPECT_TRUE(internal(*g.node("n0")).extra().borderTop.has_value());
}
