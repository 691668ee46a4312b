/*
 * Checks how layered-graph nodes get their ranks, from longest path through the tight spanning
 * tree to network simplex and the choice between them. Small hand-worked graphs pin exact ranks,
 * cut values and tree edges, while two randomised tests compare the library's incremental routines
 * with plain recomputations written here. Test graphs come from graphOf, and Simplex holds the
 * state of one simplex run: ranks first, then the tree, its numbering and its cut values, in that
 * order. Ranks live in the indexed RankGraph while an algorithm works there, and are read from the
 * node labels once a run on the LayoutGraph has returned.
 */
#include "MermaidLayered/Rank/FeasibleTree.h"
#include "MermaidLayered/Rank/LongestPath.h"
#include "MermaidLayered/Rank/NetworkSimplex.h"
#include "MermaidLayered/Rank/Rank.h"
#include "MermaidLayered/Rank/RankGraph.h"
#include "MermaidLayered/Rank/RankUtil.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace mermaid::layered;

namespace {

// Leaving out minlen and weight gives an edge of length 1 and weight 1, so {"b", "d", 3} sets just
// the length and {"a", "e", 1, 5} has to spell out both.
struct EdgeSpec {
    std::string v, w;
    int64_t minlen = 1;
    int64_t weight = 1;
};

// Edges are named e0, e1 and so on in list order, so a test can address the third edge as
// Edge("a", "d", "e2").
LayoutGraph graphOf(const std::vector<std::string> &nodes, const std::vector<EdgeSpec> &edges)
{
    // The multigraph flag and the distinct names let two edges between the same nodes coexist,
    // which the case with two a to b edges depends on.
    LayoutGraph g(GraphOptions{.directed = true, .multigraph = true, .compound = false});
    for (const auto &v : nodes)
        g.setNode(v, std::make_shared<LayeredNodeLabel>(10, 10));
    int index = 0;
    for (const auto &e : edges)
        g.setEdge(e.v, e.w, std::make_shared<LayeredEdgeLabel>(e.minlen, e.weight), "e" + std::to_string(index++));
    return g;
}

// Reads the rank through each node's label without a null check, so it is meant for graphs whose
// nodes have labels, as those from graphOf do.
std::map<std::string, int64_t> ranks(const LayoutGraph &g)
{
    std::map<std::string, int64_t> result;
    for (const auto &v : g.nodes())
        result[v] = g.node(v)->rank;
    return result;
}

using Ranks = std::map<std::string, int64_t>;
using CutValues = std::map<std::pair<std::string, std::string>, int64_t>;

// Network simplex up to its first exchange, by its own steps: the simplified graph with
// longest-path ranks, the tight tree, its numbering and its cut values.
struct Simplex {
    // The comma expression ranks the graph before the tree is built from it: buildTree needs ranks
    // to know which edges are tight, and it shifts those ranks as it grows.
    explicit Simplex(const LayoutGraph &g)
        : simplified(GraphUtil::simplify(g))
        , graph(simplified)
        , tree((LongestPath::runIndexed(graph), FeasibleTree::buildTree(graph)))
    {
        NetworkSimplex::initLowLimValues(tree);
        NetworkSimplex::initCutValues(tree, graph);
    }

    const std::string &name(int v) const { return graph.names[static_cast<std::size_t>(v)]; }
    // A removed edge stays in the list with alive unset, so it has to be skipped here. The key is
    // the order of the tree edge's ends, which can run against the graph edge: e to d in the graph
    // appears as {d, e}.
    CutValues cutValues() const
    {
        CutValues result;
        for (const auto &edge : tree.edges) {
            if (edge.alive)
                result[{name(edge.a), name(edge.b)}] = edge.cutvalue;
        }
        return result;
    }
    // Covers tree nodes alone, since a node in another component has no place in the numbering.
    Ranks lims() const
    {
        Ranks result;
        for (const int v : tree.nodes)
            result[name(v)] = tree.lim[static_cast<std::size_t>(v)];
        return result;
    }
    // Covers the whole graph, including nodes that the tree does not reach.
    Ranks ranks() const
    {
        Ranks result;
        for (int v = 0; v < graph.nodeCount(); ++v)
            result[name(v)] = graph.rank[static_cast<std::size_t>(v)];
        return result;
    }

    // Members are initialised in declaration order, and each one is built from the one before, so
    // simplified, graph and tree must stay in this order.
    LayoutGraph simplified;
    RankGraph graph;
    FeasibleTree::Tree tree;
};

// An exchange done the plain way the steps describe it: swap the tree edges, number the tree and
// compute every cut value again, and rank every tree node from the first through the tree edges.
void exchangeFully(Simplex &s, int leaving, int entering)
{
    FeasibleTree::Tree &t = s.tree;
    RankGraph &g = s.graph;
    t.removeEdge(leaving);
    // This reference points into the graph's edge list, which the tree changes below do not touch.
    const auto &edge = g.edges[static_cast<std::size_t>(entering)];
    // The new tree edge takes the graph edge's direction, so its key in cutValues is the tail
    // followed by the head.
    t.addEdge(edge.v, edge.w);
    NetworkSimplex::initLowLimValues(t);
    NetworkSimplex::initCutValues(t, g);
    // Preorder from the root: parents before children.
    std::vector<int> order;
    // The walk starts at the first tree node, whose rank stays fixed. An explicit stack takes the
    // place of recursion.
    std::vector<int> stack{t.nodes.front()};
    // Sized by the graph and not by the tree, because nodes are addressed by graph index even when
    // the tree spans one component.
    std::vector<bool> seen(static_cast<std::size_t>(g.nodeCount()), false);
    seen[static_cast<std::size_t>(t.nodes.front())] = true;
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        order.push_back(v);
        for (const int id : t.incident[static_cast<std::size_t>(v)]) {
            const int w = t.other(id, v);
            // Tree edges can be walked from both ends, so without this mark the walk would step
            // back to the parent and not end.
            if (!seen[static_cast<std::size_t>(w)]) {
                seen[static_cast<std::size_t>(w)] = true;
                stack.push_back(w);
            }
        }
    }
    // A node's rank is worked out from its parent's new rank, so a child handled before its parent
    // would be placed from a stale value.
    for (const int v : order) {
        const int p = t.parent[static_cast<std::size_t>(v)];
        // The root has no parent and keeps its rank; the other tree nodes are placed relative to
        // it.
        if (p < 0)
            continue;
        // An edge from v to its parent puts v above it by minlen; otherwise the edge runs from the
        // parent and v lies below. With a at -3 and an edge a to e of minlen 1, e gets -3 + 1 =
        // -2.
        if (const int up = g.findEdge(v, p); up >= 0)
            g.rank[static_cast<std::size_t>(v)] = g.rank[static_cast<std::size_t>(p)] - g.edges[static_cast<std::size_t>(up)].minlen;
        else
            g.rank[static_cast<std::size_t>(v)] = g.rank[static_cast<std::size_t>(p)] + g.edges[static_cast<std::size_t>(g.findEdge(p, v))].minlen;
    }
}

} // namespace

// Sinks get rank 0, and another node gets the smallest value of successor rank minus minlen over
// its outgoing edges. With a to b of minlen 2 and b to c of 1, b is 0 - 1 = -1 and a is -1 - 2 =
// -3.
TEST(RankTest, LongestPath)
{
    struct Case {
        std::vector<std::string> nodes;
        std::vector<EdgeSpec> edges;
        Ranks expected;
    };
    const std::vector<Case> cases{
        {{}, {}, {}},
        {{"a"}, {}, {{"a", 0}}},
        {{"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, {{"a", -2}, {"b", -1}, {"c", 0}}},
        {{"a", "b", "c"}, {{"a", "b", 2}, {"b", "c"}}, {{"a", -3}, {"b", -1}, {"c", 0}}},
        {{"a", "b", "c", "d"},
         {{"a", "b"}, {"b", "d"}, {"a", "c"}, {"c", "d"}, {"a", "d"}},
         {{"a", -2}, {"b", -1}, {"c", -1}, {"d", 0}}},
    };
    for (const auto &c : cases) {
        auto g = graphOf(c.nodes, c.edges);
        LongestPath::run(g);
        EXPECT_EQ(ranks(g), c.expected);
    }
    // Here a is pulled up to -2 by the path through b, so the direct edge a to d spans 2 ranks
    // where 1 would do. Its slack is 0 - (-2) - 1 = 1, and it is missing from the tight edges.
    auto diamond = graphOf({"a", "b", "d"}, {{"a", "b"}, {"b", "d"}, {"a", "d"}});
    LongestPath::run(diamond);
    EXPECT_EQ(RankUtil::slack(diamond, Edge("a", "d", "e2")), 1);
    EXPECT_FALSE(RankUtil::isTight(diamond, Edge("a", "d", "e2")));
    EXPECT_EQ(RankUtil::tightEdges(diamond), (std::vector<Edge>{{"a", "b", "e0"}, {"b", "d", "e1"}}));
}

// Longest path leaves b to c with slack 0 - (-3) - 1 = 2, so the tree from a stops at {a, c}. As c
// is the head of that edge, the tree moves by -2, to a = -3 and c = -2. Then b joins, and d
// follows over b to d, which was tight from the start.
TEST(RankTest, FeasibleTreeWorkedExample)
{
    auto g = graphOf({"a", "b", "c", "d"}, {{"a", "c"}, {"b", "c"}, {"b", "d", 3}});
    LongestPath::run(g);
    EXPECT_EQ(ranks(g), (Ranks{{"a", -1}, {"b", -3}, {"c", 0}, {"d", 0}}));
    const auto tree = FeasibleTree::build(g);
    EXPECT_EQ(ranks(g), (Ranks{{"a", -3}, {"b", -3}, {"c", -2}, {"d", 0}}));
    // Nodes are listed in the order they joined the tree, which is why c comes before b.
    EXPECT_EQ(tree.nodes(), (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(tree.edges(), (std::vector<Edge>{{"a", "c"}, {"b", "c"}, {"b", "d"}}));
    EXPECT_FALSE(tree.isDirected());
}

// An empty graph must give an empty tree and a lone node a tree without edges. In the split graph
// a to b is already tight at length 2 and no edge leads on to x or y, so nothing is shifted.
TEST(RankTest, FeasibleTreeEdgeCases)
{
    auto empty = graphOf({}, {});
    EXPECT_EQ(FeasibleTree::build(empty).nodeCount(), 0);

    auto single = graphOf({"a"}, {});
    EXPECT_EQ(FeasibleTree::build(single).nodes(), std::vector<std::string>{"a"});

    // Two components: only the first node's component is spanned; the other keeps its ranks.
    auto split = graphOf({"a", "b", "x", "y"}, {{"a", "b", 2}, {"x", "y", 3}});
    LongestPath::run(split);
    const auto tree = FeasibleTree::build(split);
    EXPECT_EQ(tree.nodes(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ranks(split), (Ranks{{"a", -2}, {"b", 0}, {"x", -3}, {"y", 0}}));
}

// Longest path puts e at -1, right above d, although the heavy edge a to e (weight 5) would rather
// have it next to a. One exchange swaps tree edge d-e for a-e and moves e up to -2.
TEST(RankTest, NetworkSimplexOneExchange)
{
    auto g = graphOf({"a", "b", "c", "d", "e"},
                     {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"a", "e", 1, 5}, {"e", "d"}});
    Simplex s(g);
    EXPECT_EQ(s.ranks(), (Ranks{{"a", -3}, {"b", -2}, {"c", -1}, {"d", 0}, {"e", -1}}));
    EXPECT_EQ(s.lims(), (Ranks{{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}));
    // A cut value adds the weights that cross the cut in the tree edge's graph direction and
    // subtracts those that cross against it. Cutting off {e} gives 1 for e to d minus 5 for a to
    // e, so -4; cutting c to d gives 1 + 5 = 6.
    EXPECT_EQ(s.cutValues(), (CutValues{{{"d", "e"}, -4}, {{"c", "d"}, 6}, {{"b", "c"}, 6}, {{"a", "b"}, 6}}));
    const auto e = std::find(s.graph.names.begin(), s.graph.names.end(), "e") - s.graph.names.begin();
    // The value is asked for by child node: passing e yields that of the edge joining e to its
    // parent d.
    EXPECT_EQ(NetworkSimplex::calcCutValue(s.tree, s.graph, static_cast<int>(e)), -4);

    const auto leaving = NetworkSimplex::leaveEdge(s.tree);
    ASSERT_TRUE(leaving);
    const auto &left = s.tree.edges[static_cast<std::size_t>(*leaving)];
    EXPECT_EQ(std::pair(s.name(left.a), s.name(left.b)), std::pair(std::string("d"), std::string("e")));
    // The entering edge has to reconnect the two halves in the opposite direction to the leaving
    // one. With e cut off, a to e is the one edge that does.
    const auto entering = NetworkSimplex::enterEdge(s.tree, s.graph, *leaving);
    ASSERT_TRUE(entering);
    const auto &entered = s.graph.edges[static_cast<std::size_t>(*entering)];
    EXPECT_EQ(std::pair(s.name(entered.v), s.name(entered.w)), std::pair(std::string("a"), std::string("e")));

    NetworkSimplex::exchange(s.tree, s.graph, *leaving, *entering);
    // With e hanging from a, cutting c to d crosses c to d and e to d, 1 + 1 = 2, and cutting a to
    // e gives 5 - 1 = 4.
    EXPECT_EQ(s.cutValues(), (CutValues{{{"a", "b"}, 2}, {{"b", "c"}, 2}, {{"c", "d"}, 2}, {{"a", "e"}, 4}}));
    EXPECT_EQ(s.ranks().at("e"), -2);
    // No negative cut value remains, so the ranking is optimal and the loop would end here.
    EXPECT_FALSE(NetworkSimplex::leaveEdge(s.tree));

    NetworkSimplex::run(g);
    EXPECT_EQ(ranks(g), (Ranks{{"a", -3}, {"b", -2}, {"c", -1}, {"d", 0}, {"e", -2}}));
}

// The tight tree is already optimal in these graphs. The case with x shows a shift downwards:
// longest path puts a at -3 and x at 0, so a to x has slack 2, and as its tail is in the tree, the
// four chain nodes move by +2. The two parallel edges merge into one of weight 5.
TEST(RankTest, NetworkSimplexWithoutExchanges)
{
    struct Case {
        std::vector<std::string> nodes;
        std::vector<EdgeSpec> edges;
        Ranks expected;
    };
    const std::vector<Case> cases{
        {{"a", "b"}, {}, {{"a", 0}, {"b", 0}}},
        {{"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, {{"a", -2}, {"b", -1}, {"c", 0}}},
        {{"a", "b", "c", "d", "e"},
         {{"a", "b"}, {"a", "c"}, {"b", "d"}, {"c", "d"}, {"a", "e"}, {"e", "d"}},
         {{"a", -2}, {"b", -1}, {"c", -1}, {"d", 0}, {"e", -1}}},
        {{"a", "b", "c", "d", "x"},
         {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"a", "x"}},
         {{"a", -1}, {"b", 0}, {"c", 1}, {"d", 2}, {"x", 0}}},
        {{"a", "b"}, {{"a", "b", 1, 2}, {"a", "b", 1, 3}}, {{"a", -1}, {"b", 0}}},
        {{"a", "b", "x", "y"}, {{"a", "b"}, {"x", "y", 3}}, {{"a", -1}, {"b", 0}, {"x", -3}, {"y", 0}}},
    };
    for (const auto &c : cases) {
        auto g = graphOf(c.nodes, c.edges);
        const Simplex s(g);
        EXPECT_FALSE(NetworkSimplex::leaveEdge(s.tree));
        for (const auto &[edge, cut] : s.cutValues())
            EXPECT_GE(cut, 0);
        NetworkSimplex::run(g);
        EXPECT_EQ(ranks(g), c.expected);
    }
}

TEST(RankTest, IncrementalExchangesMatchThePlainOnes)
{
    // Each exchange moves only the smaller part of the tree and updates only the cut values on the
    // cycle the entering edge closes; the plain way recomputes everything from the
    // first node. Both must pick the same edges and reach the same tree, cut values and ranks,
    // ending optimal with every minlen kept.
    uint32_t seed = 99;
    // A linear congruential generator whose unsigned arithmetic wraps by definition. With a fixed
    // seed the rounds are the same on each run, and the low 8 bits are dropped because they repeat
    // with short periods.
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    int64_t totalExchanges = 0;
    for (int round = 0; round < 60; ++round) {
        const uint32_t count = 3 + next(40);
        std::vector<std::string> nodes;
        for (uint32_t i = 0; i < count; ++i)
            nodes.push_back("n" + std::to_string(i));
        std::vector<EdgeSpec> edges;
        for (uint32_t i = 0; i < count * 2; ++i) {
            uint32_t a = next(count);
            uint32_t b = next(count);
            if (a == b)
                continue;
            // Pointing edges from the lower to the higher index keeps the graph acyclic, which
            // ranking by longest path needs.
            if (a > b)
                std::swap(a, b);
            // Inside the braces the two draws are evaluated left to right, so minlen (1 to 3)
            // takes its number before weight (1 to 5) and the sequence stays the same.
            edges.push_back({nodes[a], nodes[b], 1 + next(3), 1 + next(5)});
        }
        auto g = graphOf(nodes, edges);
        Simplex incremental(g);
        Simplex plain(g);
        while (const auto leaving = NetworkSimplex::leaveEdge(incremental.tree)) {
            const auto entering = NetworkSimplex::enterEdge(incremental.tree, incremental.graph, *leaving);
            // Edges are compared by index, so both ways must also give new tree edges the same
            // position in the list, or the next round's comparison fails.
            ASSERT_EQ(NetworkSimplex::leaveEdge(plain.tree), leaving) << "round " << round;
            ASSERT_EQ(NetworkSimplex::enterEdge(plain.tree, plain.graph, *leaving), entering) << "round " << round;
            if (!entering)
                break;
            NetworkSimplex::exchange(incremental.tree, incremental.graph, *leaving, *entering);
            exchangeFully(plain, *leaving, *entering);
            // The same tree edges with the same cut values (the keys are the edges) and ranks that
            // differ by one shift at most.
            ASSERT_EQ(incremental.cutValues(), plain.cutValues()) << "round " << round;
            // The parents still hang every node from the root by tree edges, and each node's size
            // counts the nodes that hang from it.
            const auto &t = incremental.tree;
            std::vector<int> sizes(t.size.size(), 0);
            for (const int v : t.nodes) {
                int at = v;
                for (std::size_t steps = 0;; ++steps) {
                    // A path to the root has fewer steps than the tree has nodes, so a loop among
                    // the parents fails here instead of running on without end.
                    ASSERT_LT(steps, t.nodes.size()) << "round " << round;
                    // The walk adds one to the node itself and to each ancestor, so at the end a
                    // count equals the size of the subtree below that node.
                    ++sizes[static_cast<std::size_t>(at)];
                    if (at == t.root)
                        break;
                    const int up = t.parent[static_cast<std::size_t>(at)];
                    const int id = t.parentEdge[static_cast<std::size_t>(at)];
                    ASSERT_TRUE(up >= 0 && t.edges[static_cast<std::size_t>(id)].alive) << "round " << round;
                    ASSERT_EQ(t.other(id, at), up) << "round " << round;
                    at = up;
                }
            }
            for (const int v : t.nodes)
                ASSERT_EQ(t.size[static_cast<std::size_t>(v)], sizes[static_cast<std::size_t>(v)]) << "round " << round;
            // The plain way holds the first node still, while the incremental one may move the
            // side that contains it. The difference at node 0 must then be the difference at every
            // tree node.
            const int64_t shift = incremental.graph.rank[0] - plain.graph.rank[0];
            for (int v = 0; v < plain.graph.nodeCount(); ++v) {
                // Nodes outside the tree are moved by neither way, so their ranks must agree
                // without the shift.
                const int64_t moved = plain.tree.hasNode(v) ? shift : 0;
                ASSERT_EQ(incremental.graph.rank[static_cast<std::size_t>(v)] - moved,
                          plain.graph.rank[static_cast<std::size_t>(v)])
                    << "round " << round;
            }
            ++totalExchanges;
        }
        for (const auto &[edge, cut] : incremental.cutValues())
            EXPECT_GE(cut, 0) << "round " << round;
        // run() keeps the first node's rank, as the plain way does.
        NetworkSimplex::run(g);
        EXPECT_EQ(ranks(g), plain.ranks()) << "round " << round;
        for (const auto &e : g.edges())
            EXPECT_GE(RankUtil::slack(g, e), 0) << "round " << round;
    }
    // Guards against a test that passes because hardly anything was exchanged: the 60 rounds must
    // average more than one exchange.
    EXPECT_GT(totalExchanges, 60);
}

// The same graph goes through the choices, and the results differ enough to tell them apart:
// untouched zeros, longest-path ranks, and the tight tree that has moved a and c.
TEST(RankTest, RankChoosesTheAlgorithm)
{
    const std::vector<EdgeSpec> edges{{"a", "c"}, {"b", "c"}, {"b", "d", 3}};
    const std::vector<std::string> nodes{"a", "b", "c", "d"};

    auto none = graphOf(nodes, edges);
    Rank::run(none, LayoutOptions::RankingAlgorithm::none);
    EXPECT_EQ(ranks(none), (Ranks{{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}));

    auto longest = graphOf(nodes, edges);
    Rank::run(longest, LayoutOptions::RankingAlgorithm::longestPath);
    EXPECT_EQ(ranks(longest), (Ranks{{"a", -1}, {"b", -3}, {"c", 0}, {"d", 0}}));

    auto tight = graphOf(nodes, edges);
    Rank::run(tight, LayoutOptions::RankingAlgorithm::tightTree);
    EXPECT_EQ(ranks(tight), (Ranks{{"a", -3}, {"b", -3}, {"c", -2}, {"d", 0}}));

    auto custom = graphOf(nodes, edges);
    int calls = 0;
    // The callback replaces the built-in ranking: it sets a to 7, and b, c and d stay at 0
    // although network simplex is named as the algorithm.
    Rank::run(custom, LayoutOptions::RankingAlgorithm::networkSimplex, [&calls](LayoutGraph &graph) {
        ++calls;
        graph.node("a")->rank = 7;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranks(custom), (Ranks{{"a", 7}, {"b", 0}, {"c", 0}, {"d", 0}}));
}

// A chain of 50,000 nodes makes the tree as deep as the graph is long, so a walk that recursed per
// node could exhaust the call stack.
TEST(RankTest, LongChainNeedsNoDeepStack)
{
    std::vector<std::string> nodes;
    std::vector<EdgeSpec> edges;
    const int length = 50000;
    for (int i = 0; i < length; ++i) {
        // The node is appended before its edge is made, because the edge takes its head from
        // nodes.back().
        nodes.push_back("n" + std::to_string(i));
        if (i > 0)
            edges.push_back({nodes[static_cast<std::size_t>(i - 1)], nodes.back()});
    }
    auto g = graphOf(nodes, edges);
    NetworkSimplex::run(g);
    EXPECT_EQ(g.node("n0")->rank, -(length - 1));
    EXPECT_EQ(g.node(nodes.back())->rank, 0);
}

TEST(RankTest, TightTreeMatchesTheTreeBuiltByWholePasses)
{
    // The tree as the steps describe it: grow by tight edges from every tree node in turn, then
    // shift the whole tree by the least slack of the boundary edges found by scanning every edge.
    const auto byPasses = [](RankGraph &g) {
        FeasibleTree::Tree tree(g);
        // Returning early keeps node 0 from being added to a tree over an empty graph.
        if (g.nodeCount() == 0)
            return tree;
        const auto grow = [&](int start) {
            // Each stack entry pairs a node with the position of its next edge, so the walk
            // resumes where it left off, as a recursive version would.
            std::vector<std::pair<int, std::size_t>> stack{{start, 0}};
            while (!stack.empty()) {
                auto &[v, next] = stack.back();
                const auto in = g.inEdges(v);
                std::vector<int> nodeEdges(in.begin(), in.end());
                for (const int e : g.outEdges(v)) {
                    // Incoming edges come first, then outgoing ones, without counting a self-loop
                    // twice. The order matters, as it decides which of several tight edges brings
                    // a node in.
                    if (g.edges[static_cast<std::size_t>(e)].w != v)
                        nodeEdges.push_back(e);
                }
                if (next >= nodeEdges.size()) {
                    stack.pop_back();
                    continue;
                }
                const int e = nodeEdges[next++];
                const auto &edge = g.edges[static_cast<std::size_t>(e)];
                const int w = edge.v == v ? edge.w : edge.v;
                if (tree.hasNode(w) || g.slack(e) != 0)
                    continue;
                // The node is copied out because v refers into the stack, and the emplace_back
                // below may move its storage.
                const int from = v;
                tree.addNode(w);
                tree.addEdge(from, w);
                stack.emplace_back(w, 0);
            }
        };
        tree.addNode(0);
        while (true) {
            // A copy is needed, since grow appends to tree.nodes while this pass goes through it.
            const std::vector<int> pass = tree.nodes;
            for (const int v : pass)
                grow(v);
            if (static_cast<int>(tree.nodes.size()) >= g.nodeCount())
                break;
            int best = -1;
            int64_t bestSlack = std::numeric_limits<int64_t>::max();
            for (std::size_t e = 0; e < g.edges.size(); ++e) {
                const auto &edge = g.edges[e];
                if (tree.hasNode(edge.v) == tree.hasNode(edge.w))
                    continue;
                // The strict comparison keeps the first edge among equal slacks, which settles
                // ties by edge index.
                if (g.slack(static_cast<int>(e)) < bestSlack) {
                    bestSlack = g.slack(static_cast<int>(e));
                    best = static_cast<int>(e);
                }
            }
            // No edge leads out of the tree, so the remaining nodes belong to other components and
            // keep their ranks.
            if (best < 0)
                break;
            // If the tail is in the tree, the tree moves down towards the head, otherwise up
            // towards the tail. Using the least slack makes that edge tight without driving
            // another boundary edge between labelled nodes below zero.
            const int64_t delta = tree.hasNode(g.edges[static_cast<std::size_t>(best)].v) ? bestSlack : -bestSlack;
            for (const int v : tree.nodes) {
                if (g.labelled[static_cast<std::size_t>(v)])
                    g.rank[static_cast<std::size_t>(v)] += delta;
            }
        }
        return tree;
    };
    const auto ends = [](const FeasibleTree::Tree &tree) {
        std::vector<std::pair<int, int>> result;
        for (const auto &edge : tree.edges)
            result.emplace_back(edge.a, edge.b);
        return result;
    };

    uint32_t seed = 4242;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 80; ++round) {
        LayoutGraph g(GraphOptions{.directed = true, .multigraph = true, .compound = false});
        const uint32_t count = 2 + next(40);
        for (uint32_t i = 0; i < count; ++i) {
            // A few nodes without labels, and a few components.
            if (next(12) == 0)
                g.setNode("n" + std::to_string(i));
            else
                g.setNode("n" + std::to_string(i), std::make_shared<LayeredNodeLabel>(1, 1));
        }
        // The bound is drawn again at each test of the loop, so the number of turns lies between
        // count and 3 * count - 1, and each test also advances the generator.
        for (uint32_t i = 0; i < count + next(count * 2); ++i) {
            uint32_t a = next(count);
            uint32_t b = next(count);
            if (a == b || next(10) == 0)
                continue;
            if (a > b)
                std::swap(a, b);
            const auto label = next(15) == 0 ? nullptr : std::make_shared<LayeredEdgeLabel>(1 + next(4), 1);
            g.setEdge("n" + std::to_string(a), "n" + std::to_string(b), label, "e" + std::to_string(i));
        }
        LongestPath::run(g);
        // Both indexed graphs are made from the same longest-path ranks, and building a tree
        // changes the ranks of its own copy.
        RankGraph byHeap(g);
        RankGraph byWholePasses(g);
        const auto heapTree = FeasibleTree::buildTree(byHeap);
        const auto passTree = byPasses(byWholePasses);
        // Node order is compared as well as membership, so the heap-based build must also settle
        // ties as the passes do.
        EXPECT_EQ(heapTree.nodes, passTree.nodes) << "round " << round;
        EXPECT_EQ(ends(heapTree), ends(passTree)) << "round " << round;
        EXPECT_EQ(byHeap.rank, byWholePasses.rank) << "round " << round;
    }
}
