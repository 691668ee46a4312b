/*
 * Checks cycle removal on layered graphs: which edges the greedy and depth-first searches pick as
 * the feedback set, how Acyclic::run turns those edges round under fresh "rev" names, and how
 * Acyclic::undo brings their ends and names back. The graphs are built from scratch by small
 * helpers, and exact edge lists are compared, so edge order matters as well as content. Expected
 * reversal names depend on a counter shared by the whole process, so a test must read the next
 * number just before the run it checks.
 */
#include "MermaidLayered/Acyclic/Acyclic.h"
#include "MermaidLayered/Layout/LabelInternals.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;
using Algorithm = LayoutOptions::AcyclicAlgorithm;

namespace {

LayoutGraph layoutGraph()
{
    return LayoutGraph(GraphOptions{.directed = true, .multigraph = true, .compound = true});
}

void addEdge(LayoutGraph &g, const std::string &v, const std::string &w, std::optional<std::string> name = {},
             int64_t weight = 1)
{
    g.setEdge(v, w, std::make_shared<LayeredEdgeLabel>(1, weight), name);
}

// Whether g has a cycle, by repeatedly removing sinks.
bool hasCycle(const LayoutGraph &g)
{
    // Work on a copy, because the search empties the graph it looks at. A node on a cycle keeps an
    // outgoing edge and so never becomes a sink; a -> b -> c shrinks to nothing, while a -> b -> a
    // stops at once with two nodes left. A self loop counts as a cycle too.
    auto copy = g.copy();
    bool removed = true;
    while (removed && copy.nodeCount() > 0) {
        removed = false;
        for (const auto &v : copy.sinks()) {
            copy.removeNode(v);
            removed = true;
        }
    }
    return copy.nodeCount() > 0;
}

// The number the next reversed edge will be named with: the process-wide counter never goes back,
// so tests read it off a reversal of their own.
int64_t nextReverseNumber()
{
    // The probe's own reversal uses up a number: if its edge comes out as rev5, the result is 6.
    // Calling this between a run and its expectations would therefore shift the names.
    auto probe = layoutGraph();
    addEdge(probe, "a", "b");
    addEdge(probe, "b", "a");
    Acyclic::run(probe, Algorithm::dfs);
    for (const Edge &e : probe.edges()) {
        if (e.name && e.name->rfind("rev", 0) == 0)
            return std::stoll(e.name->substr(3)) + 1;
    }
    return 0;
}

std::string rev(int64_t number)
{
    return "rev" + std::to_string(number);
}

class AcyclicTest : public ::testing::Test {};

} // namespace

TEST_F(AcyclicTest, AcyclicGraphIsLeftAlone)
{
    for (const auto algorithm : {Algorithm::greedy, Algorithm::dfs}) {
        auto g = layoutGraph();
        addEdge(g, "a", "b");
        addEdge(g, "b", "c");
        addEdge(g, "a", "c");
        const auto before = g.edges();
        EXPECT_TRUE(Acyclic::greedyFAS(g).empty());
        EXPECT_TRUE(Acyclic::dfsFAS(g).empty());
        Acyclic::run(g, algorithm);
        EXPECT_EQ(g.edges(), before);
    }
}

TEST_F(AcyclicTest, TwoCycleReversesTheEdgeBackIntoTheFirstNode)
{
    for (const auto algorithm : {Algorithm::greedy, Algorithm::dfs}) {
        // Read again in each pass, since both the previous run and this probe move the counter on.
        const int64_t number = nextReverseNumber();
        auto g = layoutGraph();
        addEdge(g, "a", "b", "x");
        addEdge(g, "b", "a", "y");
        const auto reversedLabel = g.edge("b", "a", "y");
        Acyclic::run(g, algorithm);
        EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "b", "x"}, {"a", "b", rev(number)}}));
        // The reversed edge carries the very same label object, so data reached through the old
        // pointer stays current.
        EXPECT_EQ(g.edge("a", "b", rev(number)), reversedLabel);
        EXPECT_TRUE(internal(*reversedLabel).reversed);
        EXPECT_EQ(internal(*reversedLabel).forwardName(), "y");
        EXPECT_FALSE(internal(*g.edge("a", "b", "x")).reversed);

        Acyclic::undo(g);
        // The original name "y" returns from forwardName, which is cleared again once the edge is
        // restored.
        EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "b", "x"}, {"b", "a", "y"}}));
        EXPECT_FALSE(internal(*reversedLabel).reversed);
        EXPECT_FALSE(internal(*reversedLabel).forwardName().has_value());
    }
}

TEST_F(AcyclicTest, GreedyKeepsHeavyDirections)
{
    auto twoAgainstOne = layoutGraph();
    addEdge(twoAgainstOne, "a", "b", "1");
    addEdge(twoAgainstOne, "a", "b", "2");
    addEdge(twoAgainstOne, "b", "a", "3");
    // Two edges of weight 1 lead from a to b and one leads back, so 2 against 1 makes the single
    // back edge the cheaper one to turn.
    EXPECT_EQ(Acyclic::greedyFAS(twoAgainstOne), (std::vector<Edge>{{"b", "a", "3"}}));

    auto heavyBack = layoutGraph();
    addEdge(heavyBack, "a", "b", "1");
    addEdge(heavyBack, "a", "b", "2");
    addEdge(heavyBack, "a", "b", "3");
    addEdge(heavyBack, "b", "a", "4", 5);
    // Here weight beats count: three forward edges total 3 against one back edge of 5, so all
    // three parallel edges are listed separately.
    EXPECT_EQ(Acyclic::greedyFAS(heavyBack),
              (std::vector<Edge>{{"a", "b", "1"}, {"a", "b", "2"}, {"a", "b", "3"}}));
}

TEST_F(AcyclicTest, SingleNodeAndSelfLoops)
{
    auto g = layoutGraph();
    g.setEdge("a", "a", std::make_shared<LayeredEdgeLabel>(1, 1));
    // The two searches differ on self loops: greedy leaves them out, while the depth-first search
    // reports them.
    EXPECT_TRUE(Acyclic::greedyFAS(g).empty());
    EXPECT_EQ(Acyclic::dfsFAS(g), (std::vector<Edge>{{"a", "a"}}));

    // A self loop among other nodes must not leave a stale entry behind in the greedy buckets.
    addEdge(g, "a", "b");
    addEdge(g, "b", "a");
    EXPECT_NO_THROW(Acyclic::greedyFAS(g));
}

TEST_F(AcyclicTest, NumberingContinuesAcrossLayoutsAndSkipsTakenNames)
{
    const int64_t start = nextReverseNumber();
    for (int layout = 0; layout < 2; ++layout) {
        auto g = layoutGraph();
        addEdge(g, "a", "b");
        addEdge(g, "b", "a");
        addEdge(g, "c", "d");
        addEdge(g, "d", "c");
        Acyclic::run(g, Algorithm::dfs);
        // Two edges are reversed per layout, so with start = 7 the first layout uses 7 and 8 and
        // the second 9 and 10.
        const int64_t first = start + 2 * layout;
        EXPECT_TRUE(g.hasEdge("a", "b", rev(first)));
        EXPECT_TRUE(g.hasEdge("c", "d", rev(first + 1)));
    }

    const int64_t next = nextReverseNumber();
    auto clash = layoutGraph();
    addEdge(clash, "a", "b", "e1");
    addEdge(clash, "a", "b", rev(next));
    addEdge(clash, "b", "a", "e2");
    const auto caller = clash.edge("a", "b", rev(next));
    Acyclic::run(clash, Algorithm::greedy);
    EXPECT_EQ(clash.edge("a", "b", rev(next)), caller);
    // The caller already owns the name rev(next) between the same ends, so the reversed e2 must
    // take the following number instead of overwriting that edge.
    EXPECT_TRUE(clash.hasEdge("a", "b", rev(next + 1)));
    Acyclic::undo(clash);
    EXPECT_EQ(clash.edges(), (std::vector<Edge>{{"a", "b", "e1"}, {"a", "b", rev(next)}, {"b", "a", "e2"}}));
}

TEST_F(AcyclicTest, SimpleGraphReversalEnds)
{
    // Without names in edge identities the reversed edge lands on the existing edge a -> b.
    LayoutGraph g(GraphOptions{.directed = true, .multigraph = false, .compound = false});
    g.setEdge("a", "b", std::make_shared<LayeredEdgeLabel>(1, 1));
    g.setEdge("b", "a", std::make_shared<LayeredEdgeLabel>(1, 1));
    // A simple graph ignores names on look-up, so once a -> b exists any candidate name appears
    // taken; the run still has to finish.
    Acyclic::run(g, Algorithm::dfs);
    EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "b"}}));
    // The label now on a -> b is the one from the reversed edge, as its flag shows.
    EXPECT_TRUE(internal(*g.edge("a", "b")).reversed);
}

TEST_F(AcyclicTest, RandomGraphsBecomeAcyclicAndRestore)
{
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        // A fixed seed and wrapping unsigned arithmetic repeat the same number sequence on each
        // run.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 40; ++round) {
        for (const auto algorithm : {Algorithm::greedy, Algorithm::dfs}) {
            auto g = layoutGraph();
            const uint32_t nodes = 2 + next(12);
            for (uint32_t i = 0; i < nodes * 2; ++i) {
                addEdge(g, "n" + std::to_string(next(nodes)), "n" + std::to_string(next(nodes)),
                        "e" + std::to_string(i), 1 + next(4));
            }
            // Turning a self loop round leaves it a loop, so hasCycle would still report it after
            // the run.
            for (const auto &e : g.edges()) {
                if (e.v == e.w)
                    g.removeEdge(e);
            }
            auto before = g.edges();
            Acyclic::run(g, algorithm);
            EXPECT_FALSE(hasCycle(g)) << "round " << round;
            Acyclic::undo(g);
            auto after = g.edges();
            // Undo may put restored edges in other places, so the lists are compared sorted by
            // name. Every edge here got a unique name, which makes the dereference valid and the
            // order unambiguous.
            const auto byName = [](const Edge &a, const Edge &b) { return *a.name < *b.name; };
            std::sort(before.begin(), before.end(), byName);
            std::sort(after.begin(), after.end(), byName);
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(AcyclicTest, LongChainCycleNeedsNoDeepStack)
{
    auto g = layoutGraph();
    const int length = 100000;
    for (int i = 0; i < length; ++i)
        addEdge(g, "n" + std::to_string(i), "n" + std::to_string((i + 1) % length));
    // The modulo closes the chain with n99999 -> n0, giving one cycle and so one feedback edge. A
    // search recursing once per node would need 100000 nested calls.
    EXPECT_EQ(Acyclic::dfsFAS(g).size(), 1u);
}
