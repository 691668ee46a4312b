#include "MermaidLayered/Order/Barycenter.h"
#include "MermaidLayered/Order/SortSubgraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace mermaid::layered;
using BuildLayerGraph::LayerEdgeLabel;
using BuildLayerGraph::LayerGraph;
using BuildLayerGraph::LayerNodeLabel;

namespace {

// A layer graph with root "root"; fixed-rank nodes are given with their orders.
struct LayerFixture {
    LayerGraph g{GraphOptions{true, false, true}};
    ConstraintGraph cg{GraphOptions{true, false, false}};

    LayerFixture() { g.setNode("root", std::make_shared<LayerNodeLabel>()); }

    void fixed(const std::string &v, int64_t order)
    {
        auto label = std::make_shared<LayerNodeLabel>();
        label->order = order;
        g.setNode(v, label);
    }
    void movable(const std::string &v, const std::string &parent = "root")
    {
        g.setNode(v, std::make_shared<LayerNodeLabel>());
        g.setParent(v, parent);
    }
    void edge(const std::string &from, const std::string &to, int64_t weight = 1)
    {
        g.setEdge(from, to, std::make_shared<LayerEdgeLabel>(LayerEdgeLabel{weight}));
    }
    SortSubgraph::Result sort(bool biasRight = false, const std::string &v = "root")
    {
        return SortSubgraph::sortLayerGraph(g, v, cg, biasRight);
    }
};

using Names = std::vector<std::string>;

SortSubgraph::ResolvedEntry resolved(Names vs, int64_t i, std::optional<double> barycenter, int64_t weight = 1)
{
    return SortSubgraph::ResolvedEntry{std::move(vs), i, barycenter, weight};
}

} // namespace

TEST(SortSubgraphTest, NodeWithoutChildrenGivesAnEmptyResult)
{
    LayerFixture f;
    const auto result = f.sort();
    EXPECT_TRUE(result.vs.empty());
    EXPECT_FALSE(result.barycenter);
    EXPECT_EQ(result.weight, 0);
}

TEST(SortSubgraphTest, EqualBarycentersFollowIndexOrReverseWithBias)
{
    LayerFixture f;
    f.fixed("n", 1);
    f.movable("a");
    f.movable("b");
    f.edge("n", "a");
    f.edge("n", "b");
    EXPECT_EQ(f.sort(false).vs, (Names{"a", "b"}));
    EXPECT_EQ(f.sort(true).vs, (Names{"b", "a"}));
    const auto result = f.sort();
    EXPECT_EQ(result.barycenter, 1.0);
    EXPECT_EQ(result.weight, 2);
}

TEST(SortSubgraphTest, EntriesWithoutBarycenterKeepTheirPlace)
{
    LayerFixture f;
    f.fixed("n0", 0);
    f.fixed("n2", 2);
    f.movable("a");
    f.movable("b");
    f.movable("c");
    f.edge("n2", "b");
    // c's barycenter 0.5 from orders 0 and 1.
    f.fixed("n1", 1);
    f.edge("n0", "c");
    f.edge("n1", "c");
    EXPECT_EQ(f.sort().vs, (Names{"a", "c", "b"}));
}

TEST(SortSubgraphTest, BarycenterIsTheWeightedMeanOfNeighbourOrders)
{
    LayerFixture f;
    f.fixed("u0", 0);
    f.fixed("u3", 3);
    f.movable("v");
    f.edge("u0", "v", 1);
    f.edge("u3", "v", 2);
    const auto entries = SortSubgraph::calculateLayerBarycenters(f.g, {"v"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].barycenter, 2.0);
    EXPECT_EQ(entries[0].weight, 3);
    EXPECT_EQ(entries[0].i, 0);
}

TEST(SortSubgraphTest, SubgraphCompetesWithItsBordersPredecessors)
{
    LayerFixture f;
    f.fixed("p2", 2);
    f.fixed("p5", 5);
    f.fixed("far", 9);
    f.movable("S");
    auto s = f.g.node("S");
    s->borderLeft = "bl";
    s->borderRight = "br";
    f.movable("bl", "S");
    f.movable("br", "S");
    f.movable("inner", "S");
    f.edge("p2", "bl");
    f.edge("p5", "br");
    f.edge("far", "inner");
    f.movable("x");
    f.fixed("p4", 4);
    f.edge("p4", "x");

    const auto inner = f.sort(false, "S");
    EXPECT_EQ(inner.vs, (Names{"bl", "inner", "br"}));
    EXPECT_EQ(inner.barycenter, 3.5);
    EXPECT_EQ(inner.weight, 2);
    // S (3.5) sorts before x (4), whatever its member's barycenter of 9.
    EXPECT_EQ(f.sort().vs, (Names{"bl", "inner", "br", "x"}));
}

TEST(SortSubgraphTest, ConstrainedSiblingsWithOpposingBarycentersFuse)
{
    LayerFixture f;
    f.fixed("n1", 1);
    f.fixed("n4", 4);
    f.movable("S1");
    f.movable("S2");
    f.movable("a", "S1");
    f.movable("b", "S2");
    f.edge("n4", "a");
    f.edge("n1", "b");
    f.cg.setEdge("S1", "S2");
    const auto result = f.sort();
    EXPECT_EQ(result.vs, (Names{"a", "b"}));
    EXPECT_EQ(result.barycenter, 2.5);

    // Without the constraint S2 goes first.
    f.cg.removeEdge("S1", "S2");
    EXPECT_EQ(f.sort().vs, (Names{"b", "a"}));
}

TEST(SortSubgraphTest, ConstraintCycleStillPlacesEveryNode)
{
    LayerFixture f;
    for (const char *v : {"A", "B", "C"})
        f.movable(v);
    f.fixed("n", 0);
    f.edge("n", "C");
    f.cg.setEdge("A", "B");
    f.cg.setEdge("B", "A");
    Names vs = f.sort().vs;
    std::sort(vs.begin(), vs.end());
    EXPECT_EQ(vs, (Names{"A", "B", "C"}));
}

TEST(SortSubgraphTest, MergeEntriesPutsTheSourceFirst)
{
    auto entry = [](std::string v, int64_t i, std::optional<double> barycenter, int64_t weight) {
        SortSubgraph::MappedEntry e;
        e.vs = {std::move(v)};
        e.i = i;
        e.barycenter = barycenter;
        e.weight = weight;
        return e;
    };
    SortSubgraph::MappedEntry target = entry("t", 3, 4.0, 1);
    SortSubgraph::MappedEntry source = entry("s", 1, 1.0, 1);
    SortSubgraph::mergeEntries(target, source);
    EXPECT_EQ(target.vs, (Names{"s", "t"}));
    EXPECT_EQ(target.barycenter, 2.5);
    EXPECT_EQ(target.weight, 2);
    EXPECT_EQ(target.i, 1);
    EXPECT_TRUE(source.merged);

    SortSubgraph::MappedEntry bare1 = entry("x", 0, std::nullopt, 0);
    SortSubgraph::MappedEntry bare2 = entry("y", 1, std::nullopt, 0);
    SortSubgraph::mergeEntries(bare1, bare2);
    EXPECT_FALSE(bare1.barycenter);
    EXPECT_EQ(bare1.weight, 0);
}

TEST(SortSubgraphTest, SortEntriesInterleavesAndKeepsEveryName)
{
    struct Case {
        const char *what;
        std::vector<SortSubgraph::ResolvedEntry> entries;
        bool biasRight;
        Names expected;
    };
    const std::vector<Case> cases{
        {"sorted by barycenter",
         {resolved({"a"}, 0, 2.0), resolved({"b"}, 1, 1.0), resolved({"c"}, 2, 0.0)},
         false,
         {"c", "b", "a"}},
        {"ties by index", {resolved({"a"}, 0, 1.0), resolved({"b"}, 1, 1.0)}, false, {"a", "b"}},
        {"ties reversed with bias", {resolved({"a"}, 0, 1.0), resolved({"b"}, 1, 1.0)}, true, {"b", "a"}},
        {"unsortable keeps its index",
         {resolved({"a"}, 0, 5.0), resolved({"u"}, 1, std::nullopt), resolved({"b"}, 2, 1.0)},
         false,
         {"b", "u", "a"}},
        // A multi-name group without barycenter can outrun the interleaving: it must still appear.
        {"leftover unsortable entries go last in index order",
         {resolved({"s"}, 0, 1.0), resolved({"u1", "u2"}, 5, std::nullopt), resolved({"v"}, 7, std::nullopt)},
         false,
         {"s", "u1", "u2", "v"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SortSubgraph::sortEntries(c.entries, c.biasRight), c.expected) << c.what;
}

TEST(SortSubgraphTest, LayoutGraphTwinUsesTheLastRanksBorders)
{
    LayoutGraph g(GraphOptions{true, true, true});
    auto node = [&](const std::string &v, int64_t order) {
        auto label = std::make_shared<LayeredNodeLabel>();
        label->order = order;
        g.setNode(v, label);
    };
    node("p0", 0);
    node("p3", 3);
    node("S", 0);
    node("bl", 0);
    node("br", 0);
    node("m", 0);
    node("blOld", 0);
    g.node("S")->borderLeft = {{1, "blOld"}, {2, "bl"}};
    g.node("S")->borderRight = {{2, "br"}};
    for (const char *v : {"bl", "br", "m", "blOld"})
        g.setParent(v, std::string("S"));
    g.setEdge("p0", "bl", std::make_shared<LayeredEdgeLabel>(1, 1));
    g.setEdge("p3", "br", std::make_shared<LayeredEdgeLabel>(1, 1));
    const auto result = SortSubgraph::sort(g, "S", false);
    EXPECT_EQ(result.vs, (Names{"bl", "m", "blOld", "br"}));
    EXPECT_EQ(result.barycenter, 1.5);
    EXPECT_EQ(result.weight, 2);
}

TEST(BarycenterTest, MergeWeighsBothSides)
{
    Barycenter::Entry target{"t", 1.0, 1, 0};
    Barycenter::merge(target, Barycenter::Entry{"o", 4.0, 2, 0});
    EXPECT_EQ(target.barycenter, 3.0);
    EXPECT_EQ(target.weight, 3);

    Barycenter::Entry empty{"e", std::nullopt, 0, 0};
    Barycenter::merge(empty, Barycenter::Entry{"o", 4.0, 2, 0});
    EXPECT_EQ(empty.barycenter, 4.0);
    EXPECT_EQ(empty.weight, 2);
    Barycenter::merge(empty, Barycenter::Entry{"o", std::nullopt, 0, 0});
    EXPECT_EQ(empty.barycenter, 4.0);
}
