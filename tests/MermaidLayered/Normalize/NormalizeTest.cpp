/*
 * Checks that Normalize::run replaces an edge spanning several ranks with a chain of one-rank
 * edges through dummy nodes, and that Normalize::undo puts the original edge back. The fixture
 * creates ranked end nodes and hands back the edge's label, so a test can follow the same label
 * object through the round trip. The list of chain starts returned by run is what undo takes,
 * while the chains are still in the graph. Coordinates placed on the dummies between the two calls
 * come back as the edge's points and label position.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Normalize/Normalize.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

using namespace mermaid::layered;
using Dummy = LayeredNodeLabel::DummyType;
using Point = LayeredEdgeLabel::Point;

namespace {

class NormalizeTest : public ::testing::Test {
protected:
    // Dummy names are numbered from a shared counter, so expectations such as "_d2" hold only when
    // each test starts from a reset counter.
    void SetUp() override { GraphUtil::resetIdCounter(); }
    void TearDown() override { GraphUtil::resetIdCounter(); }

    LayoutGraph g{GraphOptions{.directed = true, .multigraph = true, .compound = true}};

    // A rank is applied only when its node does not exist yet; for an existing node the argument
    // is ignored. The returned pointer is the label stored on the edge, which lets tests check
    // identity and not just equal contents.
    std::shared_ptr<LayeredEdgeLabel> edge(const std::string &v, int64_t vRank, const std::string &w, int64_t wRank,
                                           double width = 0, double height = 0)
    {
        for (const auto &[name, rank] : {std::pair{v, vRank}, std::pair{w, wRank}}) {
            if (!g.hasNode(name)) {
                auto label = std::make_shared<LayeredNodeLabel>(10, 10);
                label->rank = rank;
                g.setNode(name, label);
            }
        }
        auto label = std::make_shared<LayeredEdgeLabel>(1, 3);
        label->width = width;
        label->height = height;
        label->labelpos = LayeredNodeLabel::LabelPosition::right;
        g.setEdge(v, w, label, "e");
        return label;
    }

    // The result follows the order of the requested ranks, so with one dummy per rank, index i
    // belongs to ranks[i].
    std::vector<std::string> dummiesOnRanks(const std::vector<int64_t> &ranks)
    {
        std::vector<std::string> result;
        for (int64_t rank : ranks) {
            for (const auto &v : g.nodes()) {
                const auto label = g.node(v);
                if (internal(*label).dummy && label->rank == rank)
                    result.push_back(v);
            }
        }
        return result;
    }
};

} // namespace

TEST_F(NormalizeTest, ShortEdgeKeepsItsPoints)
{
    const auto label = edge("a", 0, "b", 1);
    label->points = {Point{1, 2}};
    // Ranks 0 and 1 are adjacent, so there is no rank between them to hold a dummy and the edge
    // keeps both its label and its points.
    EXPECT_TRUE(Normalize::run(g).empty());
    EXPECT_EQ(g.edge("a", "b", "e"), label);
    EXPECT_EQ(label->points.size(), 1u);
}

TEST_F(NormalizeTest, LongEdgeBecomesAChainAndComesBack)
{
    const auto label = edge("a", 0, "b", 4, 30, 10);
    label->points = {Point{1, 2}};
    const auto chains = Normalize::run(g);
    const auto dummies = dummiesOnRanks({1, 2, 3});
    ASSERT_EQ(dummies.size(), 3u);
    // A chain is represented by its first dummy alone; the others are reached by following
    // successors.
    EXPECT_EQ(chains, std::vector<std::string>{dummies[0]});
    EXPECT_FALSE(g.hasEdge("a", "b", "e"));
    EXPECT_TRUE(label->points.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = g.node(dummies[i]);
        // The label dummy sits on the middle rank, (0 + 4) / 2 = 2, which is index 1 of the ranks
        // 1, 2, 3.
        EXPECT_EQ(internal(*d).dummy, i == 1 ? Dummy::edgeLabel : Dummy::edge);
        EXPECT_EQ(internal(*d).origin->edge.v, "a");
        EXPECT_EQ(internal(*d).origin->edge.w, "b");
        EXPECT_EQ(internal(*d).origin->edge.name, "e");
        EXPECT_EQ(internal(*d).origin->label, label);
        EXPECT_EQ(internal(*d).origin->edge, Edge("a", "b", "e"));
    }
    const auto text = g.node(dummies[1]);
    EXPECT_EQ(text->width, 30);
    EXPECT_EQ(text->height, 10);
    EXPECT_EQ(internal(*text).labelpos, LayeredNodeLabel::LabelPosition::right);
    EXPECT_EQ(g.node(dummies[0])->width, 0);
    const std::vector<std::string> path{"a", dummies[0], dummies[1], dummies[2], "b"};
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const auto chainEdge = g.edge(path[i], path[i + 1], "e");
        ASSERT_NE(chainEdge, nullptr);
        EXPECT_EQ(chainEdge->minlen, 1);
        EXPECT_EQ(chainEdge->weight, 3);
    }
    // Three dummies between two ends make four edges; a leftover original edge would make it five.
    EXPECT_EQ(g.edgeCount(), 4);

    // Plays the part of the positioning step, giving each dummy a distinct point so that a wrong
    // order in undo would show.
    for (std::size_t i = 0; i < 3; ++i) {
        g.node(dummies[i])->x = 10.0 * static_cast<double>(i + 1);
        g.node(dummies[i])->y = 100.0 * static_cast<double>(i + 1);
    }
    Normalize::undo(g, chains);
    EXPECT_EQ(g.nodeCount(), 2);
    EXPECT_EQ(g.edges(), (std::vector<Edge>{{"a", "b", "e"}}));
    EXPECT_EQ(g.edge("a", "b", "e"), label);
    // The points are the dummy positions from tail to head, and the label's own x and y come from
    // the label dummy on rank 2.
    EXPECT_EQ(label->points, (std::vector<Point>{{10, 100}, {20, 200}, {30, 300}}));
    EXPECT_EQ(label->x, 20);
    EXPECT_EQ(label->y, 200);
    EXPECT_TRUE(internal(*label).hasLabelPosition);
}

TEST_F(NormalizeTest, WhereTheTextGoes)
{
    // labelRank is the rank requested on the edge label, textRank the rank where a label dummy is
    // expected; empty means there is none.
    struct Case {
        int64_t from, to;
        double width, height;
        std::optional<int64_t> labelRank;
        std::optional<int64_t> textRank;
    };
    // Without a requested rank the middle is rounded down: ranks 1 and 4 give 5 / 2 = 2. A width
    // alone is enough to need a label dummy, while zero size needs none. A requested rank of 4
    // coincides with the head, where the chain has no dummy, so no text is placed.
    const std::vector<Case> cases{
        {0, 4, 30, 0, std::nullopt, 2},
        {0, 4, 0, 0, std::nullopt, std::nullopt},
        {0, 4, 30, 10, 3, 3},
        {1, 4, 30, 10, std::nullopt, 2},
        {0, 4, 30, 10, 4, std::nullopt},
    };
    for (const auto &c : cases) {
        // A fresh graph is needed per case, because edge() would otherwise keep the ranks of the
        // existing "a" and "b".
        g = LayoutGraph(GraphOptions{.directed = true, .multigraph = true, .compound = true});
        const auto label = edge("a", c.from, "b", c.to, c.width, c.height);
        internal(*label).labelRank = c.labelRank;
        const auto chains = Normalize::run(g);
        std::optional<int64_t> textRank;
        for (const auto &v : g.nodes()) {
            if (internal(*g.node(v)).dummy == Dummy::edgeLabel)
                textRank = g.node(v)->rank;
        }
        EXPECT_EQ(textRank, c.textRank) << c.from << "-" << c.to << " label rank " << c.labelRank.value_or(-1);
        Normalize::undo(g, chains);
        EXPECT_EQ(internal(*label).hasLabelPosition, c.textRank.has_value());
    }
}

TEST_F(NormalizeTest, ChainsFollowEdgeOrderAndNamesAvoidCallerNodes)
{
    edge("a", 0, "b", 2);
    // Occupies the first generated name, so the numbering has to skip to "_d2" for a -> b and
    // "_d3" for the second edge.
    g.setNode("_d1", std::make_shared<LayeredNodeLabel>(1, 1));
    g.node("_d1")->rank = 0;
    g.setNode("c", std::make_shared<LayeredNodeLabel>(1, 1));
    g.node("c")->rank = 2;
    g.setEdge("_d1", "c", std::make_shared<LayeredEdgeLabel>(1, 1), "f");
    const auto chains = Normalize::run(g);
    EXPECT_EQ(chains, (std::vector<std::string>{"_d2", "_d3"}));
    EXPECT_EQ(internal(*g.node("_d3")).origin->edge.v, "_d1");
    Normalize::undo(g, chains);
    EXPECT_TRUE(g.hasNode("_d1"));
    EXPECT_TRUE(g.hasEdge("_d1", "c", "f"));
    EXPECT_EQ(g.nodeCount(), 4);
}

TEST_F(NormalizeTest, EdgeWhoseRanksDoNotIncreaseKeepsItsLabel)
{
    // Covers a head above the tail (3 to 1) and one on the same rank (3 to 3). Neither is split,
    // yet the points are cleared, unlike for a short forward edge.
    for (const int64_t wRank : {1, 3}) {
        g = LayoutGraph(GraphOptions{true, true, true});
        const auto label = edge("a", 3, "b", wRank);
        label->points = {{1, 2}};
        EXPECT_TRUE(Normalize::run(g).empty());
        EXPECT_EQ(g.edge("a", "b", "e"), label);
        EXPECT_TRUE(label->points.empty());
        EXPECT_EQ(g.nodeCount(), 2);
    }
}
