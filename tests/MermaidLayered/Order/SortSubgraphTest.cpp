/*
 * Tests how the children of a subgraph are sorted on one rank from the barycenters of their
 * neighbours, and how barycenters are computed and merged. LayerFixture collects nodes, parents,
 * edges and borders by name, then builds a layer graph from them on every sort, so a test may add
 * more between two sorts. Fixed nodes supply the orders that movable nodes are averaged from, and
 * constraints can override the outcome. The last tests run the same calculations directly on a
 * LayoutGraph.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Order/Barycenter.h"
#include "MermaidLayered/Order/SortSubgraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

using namespace mermaid::layered;
using BuildLayerGraph::LayerGraph;

namespace {

using Names = std::vector<std::string>;

// A layer graph with a root; fixed-rank nodes are given with their orders. Every node stands for a
// layout node numbered in the order the fixture added it, so that constraints can name them.
struct LayerFixture {
    // A name's position here is its number in the layer graph, in the constraint graph and in
    // orders alike, so names are only ever appended.
    std::vector<std::string> names;
    std::map<std::string, int> at;
    // Parents and edges are kept as plain lists and replayed by build(), so building does not use
    // them up.
    std::vector<std::pair<int, int>> parents;
    std::vector<std::tuple<int, int, int64_t>> edges;
    std::map<std::string, std::pair<std::string, std::string>> borders;
    ConstraintGraph cg;

    // Finds or creates the node. For a known name the order argument is ignored, so a fixed node
    // has to be declared with its order before an edge mentions it.
    int node(const std::string &v, int64_t order = 0)
    {
        if (const auto it = at.find(v); it != at.end())
            return it->second;
        const int k = static_cast<int>(names.size());
        names.push_back(v);
        at[v] = k;
        orders.push_back(order);
        return k;
    }
    // A fixed node gets no parent, which keeps it out of the root's children and so out of the
    // sorted result.
    void fixed(const std::string &v, int64_t order) { node(v, order); }
    // An unknown parent is created on the spot, but without a parent of its own; a nested subgraph
    // therefore needs its own movable() call to be reached from the root.
    void movable(const std::string &v, const std::string &parent = "root")
    {
        const int child = node(v);
        parents.emplace_back(child, node(parent));
    }
    void edge(const std::string &from, const std::string &to, int64_t weight = 1)
    {
        edges.emplace_back(node(from), node(to), weight);
    }
    void constraint(const std::string &from, const std::string &to) { cg.setEdge(node(from), node(to)); }
    // The layer graph of what was added so far.
    LayerGraph build()
    {
        LayerGraph lg;
        // Adding in index order makes the layer graph's numbers equal the fixture's, which the
        // parents, edges and borders replayed below rely on.
        for (std::size_t k = 0; k < names.size(); ++k)
            lg.addNode(static_cast<int>(k), orders[k]);
        lg.root = at.at("root");
        for (const auto &[child, parent] : parents)
            lg.setParent(child, parent);
        for (const auto &[from, to, weight] : edges)
            lg.addEdge(from, to, weight);
        // Border names are looked up with at(), so both border nodes must have been added before
        // building or this throws.
        for (const auto &[v, sides] : borders)
            lg.setBorders(at.at(v), at.at(sides.first), at.at(sides.second));
        lg.finish();
        return lg;
    }
    SortSubgraph::Result sort(bool biasRight = false, const std::string &v = "root")
    {
        const LayerGraph lg = build();
        return SortSubgraph::sortLayerGraph(lg, at.at(v), cg, biasRight);
    }
    Names namesOf(const std::vector<int> &vs) const
    {
        Names result;
        for (const int v : vs)
            result.push_back(names[static_cast<std::size_t>(v)]);
        return result;
    }
    Names sorted(bool biasRight = false, const std::string &v = "root") { return namesOf(sort(biasRight, v).vs); }

    // Registers the root first, giving it number 0. The member orders is declared further down but
    // is already constructed when this body runs.
    LayerFixture() { node("root"); }

private:
    std::vector<int64_t> orders;
};

// The weight defaults to 1 even when there is no barycenter; for such entries the sorting tests
// look only at position.
SortSubgraph::ResolvedEntry resolved(std::vector<int> vs, int64_t i, std::optional<double> barycenter,
                                     int64_t weight = 1)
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
    EXPECT_EQ(f.sorted(false), (Names{"a", "b"}));
    EXPECT_EQ(f.sorted(true), (Names{"b", "a"}));
    const auto result = f.sort();
    // Both children have barycenter 1 with weight 1, so the whole group has mean 1 and weight 2.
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
    // a has no incoming edge and holds index 0. The other two are sorted around it, c at 0.5
    // before b at 2.
    EXPECT_EQ(f.sorted(), (Names{"a", "c", "b"}));
}

TEST(SortSubgraphTest, BarycenterIsTheWeightedMeanOfNeighbourOrders)
{
    LayerFixture f;
    f.fixed("u0", 0);
    f.fixed("u3", 3);
    f.movable("v");
    f.edge("u0", "v", 1);
    f.edge("u3", "v", 2);
    // A second edge from u3 adds to the first.
    f.edge("u3", "v", 1);
    const LayerGraph lg = f.build();
    const auto entries = SortSubgraph::calculateLayerBarycenters(lg, {f.at.at("v")});
    ASSERT_EQ(entries.size(), 1u);
    // Orders are weighted by their edges: (0 * 1 + 3 * 2 + 3 * 1) / 4 = 9 / 4.
    EXPECT_EQ(entries[0].barycenter, 9.0 / 4);
    EXPECT_EQ(entries[0].weight, 4);
    EXPECT_EQ(entries[0].i, 0);
}

TEST(SortSubgraphTest, SubgraphCompetesWithItsBordersPredecessors)
{
    LayerFixture f;
    f.fixed("p2", 2);
    f.fixed("p5", 5);
    f.fixed("far", 9);
    f.movable("S");
    f.movable("bl", "S");
    f.movable("br", "S");
    f.movable("inner", "S");
    f.borders["S"] = {"bl", "br"};
    f.edge("p2", "bl");
    f.edge("p5", "br");
    f.edge("far", "inner");
    f.movable("x");
    f.fixed("p4", 4);
    f.edge("p4", "x");

    const auto inner = f.sort(false, "S");
    EXPECT_EQ(f.namesOf(inner.vs), (Names{"bl", "inner", "br"}));
    // Only the borders' predecessors count: (2 + 5) / 2 = 3.5 with weight 2. Averaging in the
    // member's 9 would give about 5.3 and push S behind x.
    EXPECT_EQ(inner.barycenter, 3.5);
    EXPECT_EQ(inner.weight, 2);
    // S (3.5) sorts before x (4), whatever its member's barycenter of 9.
    EXPECT_EQ(f.sorted(), (Names{"bl", "inner", "br", "x"}));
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
    f.constraint("S1", "S2");
    // By barycenter S2 (1) would precede S1 (4), which contradicts the constraint. The two are
    // merged into one entry with S1's nodes first and the mean (4 + 1) / 2 = 2.5.
    const auto result = f.sort();
    EXPECT_EQ(f.namesOf(result.vs), (Names{"a", "b"}));
    EXPECT_EQ(result.barycenter, 2.5);

    // Without the constraint S2 goes first.
    f.cg.removeEdge(f.at.at("S1"), f.at.at("S2"));
    EXPECT_EQ(f.sorted(), (Names{"b", "a"}));
}

TEST(SortSubgraphTest, ConstraintCycleStillPlacesEveryNode)
{
    LayerFixture f;
    for (const char *v : {"A", "B", "C"})
        f.movable(v);
    f.fixed("n", 0);
    f.edge("n", "C");
    // Each of A and B must precede the other, so neither ever becomes free of predecessors; the
    // sort must still return both.
    f.constraint("A", "B");
    f.constraint("B", "A");
    Names vs = f.sorted();
    // The order within a cycle is deliberately left open, so the names are sorted and only
    // completeness is compared.
    std::sort(vs.begin(), vs.end());
    EXPECT_EQ(vs, (Names{"A", "B", "C"}));
}

TEST(SortSubgraphTest, MergeEntriesPutsTheSourceFirst)
{
    auto entry = [](int v, int64_t i, std::optional<double> barycenter, int64_t weight) {
        SortSubgraph::MappedEntry e;
        e.vs = {v};
        e.i = i;
        e.barycenter = barycenter;
        e.weight = weight;
        return e;
    };
    SortSubgraph::MappedEntry target = entry(7, 3, 4.0, 1);
    SortSubgraph::MappedEntry source = entry(5, 1, 1.0, 1);
    // The source's nodes go in front, the barycenter is (1 * 1 + 4 * 1) / 2 = 2.5, and the smaller
    // index 1 is kept. The source is flagged as merged so it is not placed a second time.
    SortSubgraph::mergeEntries(target, source);
    EXPECT_EQ(target.vs, (std::vector<int>{5, 7}));
    EXPECT_EQ(target.barycenter, 2.5);
    EXPECT_EQ(target.weight, 2);
    EXPECT_EQ(target.i, 1);
    EXPECT_TRUE(source.merged);

    SortSubgraph::MappedEntry bare1 = entry(1, 0, std::nullopt, 0);
    SortSubgraph::MappedEntry bare2 = entry(2, 1, std::nullopt, 0);
    // With a total weight of 0 there is no mean to compute, so the barycenter must stay empty and
    // not become 0 / 0.
    SortSubgraph::mergeEntries(bare1, bare2);
    EXPECT_FALSE(bare1.barycenter);
    EXPECT_EQ(bare1.weight, 0);
}

TEST(SortSubgraphTest, SortEntriesInterleavesAndKeepsEveryNode)
{
    struct Case {
        const char *what;
        std::vector<SortSubgraph::ResolvedEntry> entries;
        bool biasRight;
        std::vector<int> expected;
    };
    // An entry without barycenter is placed once as many nodes are out as its index says. In the
    // fourth case node 1 goes first, then 9 with index 1 fits, then 0. In the last case only one
    // node is out when the sortable entries end, short of indices 5 and 7, so those groups are
    // appended.
    const std::vector<Case> cases{
        {"sorted by barycenter",
         {resolved({0}, 0, 2.0), resolved({1}, 1, 1.0), resolved({2}, 2, 0.0)},
         false,
         {2, 1, 0}},
        {"ties by index", {resolved({0}, 0, 1.0), resolved({1}, 1, 1.0)}, false, {0, 1}},
        {"ties reversed with bias", {resolved({0}, 0, 1.0), resolved({1}, 1, 1.0)}, true, {1, 0}},
        {"unsortable keeps its index",
         {resolved({0}, 0, 5.0), resolved({9}, 1, std::nullopt), resolved({1}, 2, 1.0)},
         false,
         {1, 9, 0}},
        // A multi-node group without barycenter can outrun the interleaving: it must still appear.
        {"leftover unsortable entries go last in index order",
         {resolved({0}, 0, 1.0), resolved({5, 6}, 5, std::nullopt), resolved({7}, 7, std::nullopt)},
         false,
         {0, 5, 6, 7}},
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
    // Two ranks have a left border. The one with the highest rank, "bl", counts, and "blOld" is
    // treated as an ordinary member.
    internal(*g.node("S")).extra().borderLeft = {{1, "blOld"}, {2, "bl"}};
    internal(*g.node("S")).extra().borderRight = {{2, "br"}};
    for (const char *v : {"bl", "br", "m", "blOld"})
        g.setParent(v, std::string("S"));
    g.setEdge("p0", "bl", std::make_shared<LayeredEdgeLabel>(1, 1));
    g.setEdge("p3", "br", std::make_shared<LayeredEdgeLabel>(1, 1));
    const auto result = SortSubgraph::sort(g, "S", false);
    // The borders enclose the rest, and m and blOld, which have no incoming edges, keep their
    // insertion order between them.
    EXPECT_EQ(result.vs, (Names{"bl", "m", "blOld", "br"}));
    // The borders' predecessors have orders 0 and 3 with weight 1 each, giving 3 / 2.
    EXPECT_EQ(result.barycenter, 1.5);
    EXPECT_EQ(result.weight, 2);
}

TEST(BarycenterTest, MergeWeighsBothSides)
{
    Barycenter::Entry target{0, 1.0, 1, 0};
    // Each side counts by its weight: (1 * 1 + 4 * 2) / 3 = 3.
    Barycenter::merge(target, Barycenter::Entry{1, 4.0, 2, 0});
    EXPECT_EQ(target.barycenter, 3.0);
    EXPECT_EQ(target.weight, 3);

    Barycenter::Entry empty{2, std::nullopt, 0, 0};
    // A target without barycenter takes over the source's values; the later merge with an empty
    // source leaves them as they are.
    Barycenter::merge(empty, Barycenter::Entry{1, 4.0, 2, 0});
    EXPECT_EQ(empty.barycenter, 4.0);
    EXPECT_EQ(empty.weight, 2);
    Barycenter::merge(empty, Barycenter::Entry{1, std::nullopt, 0, 0});
    EXPECT_EQ(empty.barycenter, 4.0);
}

TEST(BarycenterTest, LayoutGraphBarycentersSkipUnlabelledEdges)
{
    LayoutGraph g(GraphOptions{true, true, false});
    for (const auto &[v, order] : std::vector<std::pair<std::string, int64_t>>{{"u0", 0}, {"u4", 4}, {"v", 0}}) {
        auto label = std::make_shared<LayeredNodeLabel>();
        label->order = order;
        g.setNode(v, label);
    }
    g.setEdge("u0", "v", std::make_shared<LayeredEdgeLabel>(1, 3));
    g.setEdge("u4", "v", std::make_shared<LayeredEdgeLabel>(1, 1));
    // An edge with a null label has no weight to read, so it must add to neither the sum nor the
    // total weight.
    g.setEdge("u4", "v", nullptr, std::string("unlabelled"));
    const auto entries = Barycenter::calculate(g, {g.indexOf("v"), g.indexOf("u0")});
    ASSERT_EQ(entries.size(), 2u);
    // The labelled edges give (0 * 3 + 4 * 1) / 4 = 1 with weight 4. u0 has no incoming edges and
    // so gets no barycenter, but still an entry, in the order asked for.
    EXPECT_EQ(entries[0], (Barycenter::Entry{g.indexOf("v"), 1.0, 4, 0}));
    EXPECT_EQ(entries[1], (Barycenter::Entry{g.indexOf("u0"), std::nullopt, 0, 0}));
}
