#include "MermaidLayered/Rank/FeasibleTree.h"
#include "MermaidLayered/Rank/LongestPath.h"
#include "MermaidLayered/Rank/NetworkSimplex.h"
#include "MermaidLayered/Rank/Rank.h"
#include "MermaidLayered/Rank/RankGraph.h"
#include "MermaidLayered/Rank/RankUtil.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;

namespace {

struct EdgeSpec {
    std::string v, w;
    int64_t minlen = 1;
    int64_t weight = 1;
};

LayoutGraph graphOf(const std::vector<std::string> &nodes, const std::vector<EdgeSpec> &edges)
{
    LayoutGraph g(GraphOptions{.directed = true, .multigraph = true, .compound = false});
    for (const auto &v : nodes)
        g.setNode(v, std::make_shared<LayeredNodeLabel>(10, 10));
    int index = 0;
    for (const auto &e : edges)
        g.setEdge(e.v, e.w, std::make_shared<LayeredEdgeLabel>(e.minlen, e.weight), "e" + std::to_string(index++));
    return g;
}

std::map<std::string, int64_t> ranks(const LayoutGraph &g)
{
    std::map<std::string, int64_t> result;
    for (const auto &v : g.nodes())
        result[v] = g.node(v)->rank;
    return result;
}

using Ranks = std::map<std::string, int64_t>;
using CutValues = std::map<std::pair<std::string, std::string>, int64_t>;

} // namespace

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
    auto diamond = graphOf({"a", "b", "d"}, {{"a", "b"}, {"b", "d"}, {"a", "d"}});
    LongestPath::run(diamond);
    EXPECT_EQ(RankUtil::slack(diamond, Edge("a", "d", "e2")), 1);
    EXPECT_FALSE(RankUtil::isTight(diamond, Edge("a", "d", "e2")));
    EXPECT_EQ(RankUtil::tightEdges(diamond), (std::vector<Edge>{{"a", "b", "e0"}, {"b", "d", "e1"}}));
}

TEST(RankTest, FeasibleTreeWorkedExample)
{
    auto g = graphOf({"a", "b", "c", "d"}, {{"a", "c"}, {"b", "c"}, {"b", "d", 3}});
    LongestPath::run(g);
    EXPECT_EQ(ranks(g), (Ranks{{"a", -1}, {"b", -3}, {"c", 0}, {"d", 0}}));
    const auto tree = FeasibleTree::build(g);
    EXPECT_EQ(ranks(g), (Ranks{{"a", -3}, {"b", -3}, {"c", -2}, {"d", 0}}));
    EXPECT_EQ(tree.nodes(), (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(tree.edges(), (std::vector<Edge>{{"a", "c"}, {"b", "c"}, {"b", "d"}}));
    EXPECT_FALSE(tree.isDirected());
}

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

TEST(RankTest, NetworkSimplexOneExchange)
{
    auto g = graphOf({"a", "b", "c", "d", "e"},
                     {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"a", "e", 1, 5}, {"e", "d"}});
    NetworkSimplex::Trace trace;
    trace.verifyExchanges = true;
    NetworkSimplex::run(g, &trace);
    EXPECT_EQ(trace.verifyMismatches, 0);
    EXPECT_EQ(trace.initialLim, (Ranks{{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}));
    EXPECT_EQ(trace.initialCutValues,
              (CutValues{{{"d", "e"}, -4}, {{"c", "d"}, 6}, {{"b", "c"}, 6}, {{"a", "b"}, 6}}));
    EXPECT_EQ(trace.exchanges, 1);
    EXPECT_EQ(trace.finalCutValues,
              (CutValues{{{"a", "b"}, 2}, {{"b", "c"}, 2}, {{"c", "d"}, 2}, {{"a", "e"}, 4}}));
    EXPECT_EQ(ranks(g), (Ranks{{"a", -3}, {"b", -2}, {"c", -1}, {"d", 0}, {"e", -2}}));
    EXPECT_FALSE(trace.stoppedByCap);
}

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
        NetworkSimplex::Trace trace;
        NetworkSimplex::run(g, &trace);
        EXPECT_EQ(ranks(g), c.expected);
        EXPECT_EQ(trace.exchanges, 0);
        for (const auto &[edge, cut] : trace.finalCutValues)
            EXPECT_GE(cut, 0);
    }
}

TEST(RankTest, NetworkSimplexRandomGraphsKeepMinimumLengths)
{
    uint32_t seed = 99;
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
            if (a > b)
                std::swap(a, b);
            edges.push_back({nodes[a], nodes[b], 1 + next(3), 1 + next(5)});
        }
        auto g = graphOf(nodes, edges);
        NetworkSimplex::Trace trace;
        trace.verifyExchanges = true;
        NetworkSimplex::run(g, &trace);
        // The incremental exchange matches a full renumbering, cut-value pass and re-rank.
        EXPECT_EQ(trace.verifyMismatches, 0) << "round " << round;
        totalExchanges += trace.exchanges;
        for (const auto &e : g.edges())
            EXPECT_GE(RankUtil::slack(g, e), 0) << "round " << round;
        EXPECT_FALSE(trace.stoppedByCap);
        // Optimal: no tree edge is left with a negative cut value.
        for (const auto &[edge, cut] : trace.finalCutValues)
            EXPECT_GE(cut, 0) << "round " << round;
    }
    EXPECT_GT(totalExchanges, 60);
}

TEST(RankTest, ExchangeCapHasAFixedCeiling)
{
    EXPECT_EQ(NetworkSimplex::exchangeCap(2, 1), 8);
    EXPECT_EQ(NetworkSimplex::exchangeCap(0, 0), 4);
    EXPECT_EQ(NetworkSimplex::exchangeCap(100000, 100000), 100000);
}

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
    Rank::run(custom, LayoutOptions::RankingAlgorithm::networkSimplex, [&calls](LayoutGraph &graph) {
        ++calls;
        graph.node("a")->rank = 7;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranks(custom), (Ranks{{"a", 7}, {"b", 0}, {"c", 0}, {"d", 0}}));
}

TEST(RankTest, LongChainNeedsNoDeepStack)
{
    std::vector<std::string> nodes;
    std::vector<EdgeSpec> edges;
    const int length = 50000;
    for (int i = 0; i < length; ++i) {
        nodes.push_back("n" + std::to_string(i));
        if (i > 0)
            edges.push_back({nodes[static_cast<std::size_t>(i - 1)], nodes.back()});
    }
    auto g = graphOf(nodes, edges);
    NetworkSimplex::run(g);
    EXPECT_EQ(g.node("n0")->rank, -(length - 1));
    EXPECT_EQ(g.node(nodes.back())->rank, 0);
}

TEST(RankTest, HeapTreeMatchesTheTreeBuiltByPasses)
{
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
        RankGraph byHeap(g);
        RankGraph byPasses(g);
        const auto heapTree = FeasibleTree::buildIndexed(byHeap);
        const auto passTree = FeasibleTree::buildIndexedByPasses(byPasses);
        EXPECT_EQ(heapTree.nodes, passTree.nodes) << "round " << round;
        EXPECT_EQ(heapTree.edges, passTree.edges) << "round " << round;
        EXPECT_EQ(byHeap.rank, byPasses.rank) << "round " << round;
    }
}
