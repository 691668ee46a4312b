/*
 * Checks which subgraph each dummy of a split edge is placed in by ParentDummyChains::run. Tests
 * build nodes and subgraphs with rank ranges, and parentsAlong then normalises one edge, assigns
 * the parents and reads them back from tail to head. Normalize::run has to come first, since it
 * creates the dummies and the chain starts that the parent step works on.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Normalize/Normalize.h"
#include "MermaidLayered/Normalize/ParentDummyChains.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;

namespace {

class ParentDummyChainsTest : public ::testing::Test {
protected:
    LayoutGraph g{GraphOptions{.directed = true, .multigraph = true, .compound = true}};

    void node(const std::string &v, int64_t rank, std::optional<std::string> parent = {})
    {
        auto label = std::make_shared<LayeredNodeLabel>(10, 10);
        label->rank = rank;
        g.setNode(v, label);
        if (parent)
            g.setParent(v, *parent);
    }
    // The node's own rank of 0 is only a filler; the span that decides which dummies fit inside is
    // minRank to maxRank.
    void subgraph(const std::string &v, int64_t minRank, int64_t maxRank, std::optional<std::string> parent = {})
    {
        node(v, 0, parent);
        internal(*g.node(v)).extra().minRank = minRank;
        internal(*g.node(v)).extra().maxRank = maxRank;
    }
    // Normalises the one edge v -> w and returns the parents of its dummies by rank.
    std::vector<std::optional<std::string>> parentsAlong(const std::string &v, const std::string &w)
    {
        g.setEdge(v, w, std::make_shared<LayeredEdgeLabel>(1, 1));
        const auto chains = Normalize::run(g);
        ParentDummyChains::run(g, chains);
        std::vector<std::optional<std::string>> result;
        // The edge must span at least two ranks, otherwise there is no chain and at(0) throws.
        // Each dummy has a single successor, so following the front one reaches w.
        std::string current = chains.at(0);
        while (current != w) {
            result.push_back(g.parent(current));
            current = g.successors(current)->front();
        }
        return result;
    }
};

using Parents = std::vector<std::optional<std::string>>;

} // namespace

TEST_F(ParentDummyChainsTest, EdgeInsideOneSubgraph)
{
    subgraph("S", 0, 4);
    node("a", 0, "S");
    node("b", 3, "S");
    EXPECT_EQ(parentsAlong("a", "b"), (Parents{"S", "S"}));
}

TEST_F(ParentDummyChainsTest, EdgeBetweenTwoTopLevelSubgraphs)
{
    subgraph("S1", 0, 1);
    subgraph("S2", 3, 4);
    node("a", 0, "S1");
    node("b", 4, "S2");
    // Rank 1 still lies in S1 (0 to 1), rank 2 lies in neither subgraph, and rank 3 is where S2
    // begins.
    EXPECT_EQ(parentsAlong("a", "b"), (Parents{"S1", std::nullopt, "S2"}));
}

TEST_F(ParentDummyChainsTest, EdgeOutOfANestedSubgraph)
{
    subgraph("S", 0, 6);
    subgraph("T", 0, 2, "S");
    node("a", 0, "T");
    node("b", 5, "S");
    // The dummies are on ranks 1 to 4. T ends at rank 2, so ranks 3 and 4 fall to the enclosing S.
    EXPECT_EQ(parentsAlong("a", "b"), (Parents{"T", "T", "S", "S"}));
}

TEST_F(ParentDummyChainsTest, TopLevelEndsAndFlatGraphs)
{
    node("a", 0);
    node("b", 3);
    EXPECT_EQ(parentsAlong("a", "b"), (Parents{std::nullopt, std::nullopt}));

    LayoutGraph flat(GraphOptions{.directed = true, .multigraph = true, .compound = false});
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    // The dummy has an origin here, so it is the graph without compound support, and the unknown
    // name after it, that must be tolerated.
    internal(*label).origin = makeOrigin(Edge("x", "y"), nullptr);
    flat.setNode("d", label);
    EXPECT_NO_THROW(ParentDummyChains::run(flat, {"d", "missing"}));
}

TEST_F(ParentDummyChainsTest, ChainStartWithoutEndsIsSkipped)
{
    subgraph("S", 0, 4);
    node("d", 1);
    // The label of "d" has no origin, so its edge ends are unknown and it must stay without a
    // parent.
    EXPECT_NO_THROW(ParentDummyChains::run(g, {"d", "missing"}));
    EXPECT_EQ(g.parent("d"), std::nullopt);
}
