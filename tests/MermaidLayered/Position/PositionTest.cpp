/*
 * Checks the vertical and horizontal positioning steps on small hand-built graphs whose
 * coordinates can be worked out on paper. Ranks and orders are written straight into the node
 * labels, so no ranking or ordering has to run first. The single steps of BrandesKopf work on node
 * indices and a FlatView built from the graph, while the Position and PositionY runs leave x and y
 * in the labels, where the checks read them.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Position/BrandesKopf.h"
#include "MermaidLayered/Position/Position.h"
#include "MermaidLayered/Position/PositionY.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace mermaid::layered;
using LabelPosition = LayeredNodeLabel::LabelPosition;

namespace {

LayoutGraph makeGraph(bool compound = false)
{
    return LayoutGraph(GraphOptions{true, true, compound});
}

// The returned pointer is the label the graph holds, so a test can still change fields or read
// results through it after insertion.
std::shared_ptr<LayeredNodeLabel> addNode(LayoutGraph &g, const std::string &v, int64_t rank, int64_t order,
                                          double width = 0, double height = 0)
{
    auto label = std::make_shared<LayeredNodeLabel>(width, height);
    label->rank = rank;
    label->order = order;
    g.setNode(v, label);
    return label;
}

std::shared_ptr<LayeredNodeLabel> addDummy(LayoutGraph &g, const std::string &v, int64_t rank, int64_t order,
                                           double width = 0)
{
    auto label = addNode(g, v, rank, order, width);
    internal(*label).dummy = LayeredNodeLabel::DummyType::edge;
    return label;
}

void addEdge(LayoutGraph &g, const std::string &v, const std::string &w)
{
    g.setEdge(v, w, std::make_shared<LayeredEdgeLabel>(1, 1));
}

} // namespace

TEST(PositionYTest, StacksRanksByTheirTallestNode)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0, 0, 10, 40);
    addNode(g, "b", 0, 1, 10, 10);
    addNode(g, "c", 1, 0, 10, 20);
    // Rank 0 is 40 high because of a, so both its nodes are centred at 20, b included. Rank 1
    // starts at 40 + 25 = 65 and has its centre at 65 + 20 / 2 = 75.
    PositionY::run(g, 25);
    EXPECT_EQ(g.node("a")->y, 20);
    EXPECT_EQ(g.node("b")->y, 20);
    EXPECT_EQ(g.node("c")->y, 75);
}

TEST(BrandesKopfTest, SeparationTable)
{
    LayoutGraph g = makeGraph();
    addNode(g, "u", 0, 0, 20);
    auto v = addDummy(g, "v", 0, 1, 40);
    internal(*v).dummy = LayeredNodeLabel::DummyType::edgeLabel;
    internal(*v).labelpos = LabelPosition::right;
    addNode(g, "a", 0, 0, 30);
    addNode(g, "b", 0, 1, 50);
    addDummy(g, "d1", 0, 0);
    addDummy(g, "d2", 0, 1);
    g.setNode("unlabelled");
    const BrandesKopf::FlatView view(g);

    struct Case {
        const char *u;
        const char *v;
        bool reverseSep;
        double expected;
    };
    // Each side adds half its width and half its separation, 50 for a real node and 20 for a
    // dummy: a to b is 15 + 25 + 25 + 25 = 90, d1 to d2 is 10 + 10 = 20. From u to v that makes 10
    // + 25 + 10 + 20 = 65, and the label side moves it by half of v's width, down to 45 or, with
    // reverseSep, up to 85. A node without a label makes it 0.
    for (const Case &c : {Case{"u", "v", false, 45}, Case{"u", "v", true, 85}, Case{"a", "b", false, 90},
                          Case{"d1", "d2", false, 20}, Case{"a", "unlabelled", false, 0}}) {
        EXPECT_EQ(BrandesKopf::separation(view, g.indexOf(c.u), g.indexOf(c.v), c.reverseSep, 50, 20), c.expected)
            << c.u << " " << c.v << " " << c.reverseSep;
    }
}

TEST(BrandesKopfTest, NeighboursInOneRankKeepTheirSeparation)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0, 0, 30);
    addNode(g, "b", 0, 1, 50);
    const auto xs = BrandesKopf::positionX(g, 50, 20);
    ASSERT_EQ(xs.size(), 2u);
    // Half widths 15 and 25 plus the separation of 50. Only the distance is checked, not where the
    // pair sits.
    EXPECT_EQ(xs.at("b") - xs.at("a"), 90);

    LayoutGraph single = makeGraph();
    addNode(single, "only", 0, 0, 30, 10);
    Position::run(single, 50, 20, 25);
    EXPECT_EQ(single.node("only")->x, 0);
    EXPECT_EQ(single.node("only")->y, 5);

    LayoutGraph empty = makeGraph();
    EXPECT_TRUE(BrandesKopf::positionX(empty, 50, 20).empty());
}

TEST(BrandesKopfTest, BalanceTakesTheMedianPair)
{
    // Nodes 0 and 1; node 1 has no x in the two down alignments.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // Rows are the alignments in the order up-left, up-right, down-left, down-right; columns are
    // node indices. NaN marks an absent coordinate.
    const BrandesKopf::AlignmentCoordinates xss{{{0, 1}, {100, 3}, {10, none}, {20, none}}};
    const auto balanced = BrandesKopf::balance(xss, std::nullopt);
    // Sorted, node 0 has 0, 10, 20, 100, and the mean of the middle two is 15.
    EXPECT_EQ(balanced.at(0), 15);
    // Two values: the larger one.
    EXPECT_EQ(balanced.at(1), 3);
    const auto chosen = BrandesKopf::balance(xss, LayoutOptions::Alignment::downRight);
    // An explicit alignment bypasses the median and yields its own row; the absent coordinate of
    // node 1 comes out as 0, not NaN.
    EXPECT_EQ(chosen.at(0), 20);
    EXPECT_EQ(chosen.at(1), 0);
    EXPECT_TRUE(BrandesKopf::balance({}, std::nullopt).empty());
}

TEST(BrandesKopfTest, AlignCoordinatesSharesTheReferenceEdges)
{
    BrandesKopf::AlignmentCoordinates xss{{{0, 10}, {-30, -25}, {5, 7}, {2, 4}}};
    const BrandesKopf::XCoordinates reference = xss[0];
    BrandesKopf::alignCoordinates(xss, 0);
    EXPECT_EQ(xss[0], reference);
    // Left alignments are shifted to share the reference's smallest coordinate, right ones its
    // largest. Row 1 moves by 10 - (-25) = 35, row 2 by 0 - 5 = -5 and row 3 by 10 - 4 = 6.
    EXPECT_EQ(xss[1], (BrandesKopf::XCoordinates{5, 10}));
    EXPECT_EQ(xss[2], (BrandesKopf::XCoordinates{0, 2}));
    EXPECT_EQ(xss[3], (BrandesKopf::XCoordinates{8, 10}));
}

TEST(BrandesKopfTest, FirstOfEquallyNarrowAlignmentsIsTheReference)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0, 0, 10);
    addNode(g, "b", 0, 1, 10);
    const BrandesKopf::FlatView view(g);
    const double none = std::numeric_limits<double>::quiet_NaN();
    BrandesKopf::AlignmentCoordinates xss{{{0, none}, {5, none}, {1, none}, {2, none}}};
    // Node b has no coordinate, so each row is only as wide as a, which is 10; on a tie the lowest
    // index wins.
    EXPECT_EQ(BrandesKopf::findSmallestWidthAlignment(view, xss), 0);
    // Row 0 now reaches from -5 to 105, a width of 110, which leaves row 1 as the first of the
    // narrow ones.
    xss[0][1] = 100;
    EXPECT_EQ(BrandesKopf::findSmallestWidthAlignment(view, xss), 1);
}

TEST(BrandesKopfTest, AlignsWithTheLowerMedianFirst)
{
    // v below two predecessors p0 and p1: the "u" alignment puts v under the lower median p0.
    LayoutGraph g = makeGraph();
    addNode(g, "p0", 0, 0, 10);
    addNode(g, "p1", 0, 1, 10);
    addNode(g, "v", 1, 0, 10);
    // The edge from p1 goes in first so that insertion order and layer order disagree; the median
    // has to follow the layering.
    addEdge(g, "p1", "v");
    addEdge(g, "p0", "v");
    const BrandesKopf::FlatView view(g);
    const int p0 = g.indexOf("p0");
    const int p1 = g.indexOf("p1");
    const int v = g.indexOf("v");
    const IndexLayering layering{{p0, p1}, {v}};
    BrandesKopf::Conflicts conflicts;
    const BrandesKopf::NeighborFn preds = [&view](int node) { return view.predecessors(node); };
    const auto alignment = BrandesKopf::verticalAlignment(view, layering, conflicts, preds);
    EXPECT_EQ(alignment.root.at(static_cast<std::size_t>(v)), p0);
    // The align entries link a block into a ring: p0 points to v, and v, the last of the block,
    // points back to the root.
    EXPECT_EQ(alignment.align.at(static_cast<std::size_t>(p0)), v);
    EXPECT_EQ(alignment.align.at(static_cast<std::size_t>(v)), p0);

    // A conflict with the lower median falls through to the upper one.
    conflicts.add(v, p0);
    // Added as (v, p0) and looked up as (p0, v): a conflict has no direction.
    EXPECT_TRUE(conflicts.has(p0, v));
    const auto second = BrandesKopf::verticalAlignment(view, layering, conflicts, preds);
    EXPECT_EQ(second.root.at(static_cast<std::size_t>(v)), p1);
}

TEST(BrandesKopfTest, InnerSegmentCrossingIsAType1Conflict)
{
    // Rank 0: a, d1; rank 1: d2, b. The inner segment d1 -> d2 crosses a -> b.
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0, 0);
    addDummy(g, "d1", 0, 1);
    addDummy(g, "d2", 1, 0);
    addNode(g, "b", 1, 1);
    addEdge(g, "a", "b");
    addEdge(g, "d1", "d2");
    const BrandesKopf::FlatView view(g);
    BrandesKopf::Conflicts conflicts;
    const auto at = [&g](const char *v) { return g.indexOf(v); };
    BrandesKopf::findType1Conflicts(view, {{at("a"), at("d1")}, {at("d2"), at("b")}}, conflicts);
    // The ordinary edge takes the mark, which leaves the segment between the two dummies free to
    // be drawn straight.
    EXPECT_TRUE(conflicts.has(at("a"), at("b")));
    EXPECT_FALSE(conflicts.has(at("d1"), at("d2")));
}

TEST(BrandesKopfTest, ChainOfDummiesIsStraight)
{
    // A long edge a -> d1 -> d2 -> b beside a short chain x -> y -> z -> w.
    LayoutGraph g = makeGraph();
    addNode(g, "x", 0, 0, 40, 10);
    addNode(g, "a", 0, 1, 40, 10);
    addNode(g, "y", 1, 0, 40, 10);
    addDummy(g, "d1", 1, 1);
    addNode(g, "z", 2, 0, 40, 10);
    addDummy(g, "d2", 2, 1);
    addNode(g, "w", 3, 0, 40, 10);
    addNode(g, "b", 3, 1, 40, 10);
    for (auto [v, w] : std::vector<std::pair<const char *, const char *>>{
             {"x", "y"}, {"y", "z"}, {"z", "w"}, {"a", "d1"}, {"d1", "d2"}, {"d2", "b"}})
        addEdge(g, v, w);
    Position::run(g, 50, 20, 50);
    EXPECT_EQ(g.node("d1")->x, g.node("d2")->x);
    EXPECT_EQ(g.node("a")->x, g.node("b")->x);
    EXPECT_EQ(g.node("a")->x, g.node("d1")->x);
    // A lower bound only: both nodes are 40 wide, so their own separation already comes to 20 + 50
    // + 20 = 90.
    EXPECT_GE(g.node("a")->x - g.node("x")->x, 20 + 50);
    EXPECT_LT(g.node("x")->y, g.node("y")->y);
}

TEST(PositionTest, CompoundNodesAndNegativeRanksGetNoCoordinates)
{
    LayoutGraph g = makeGraph(true);
    auto s = addNode(g, "S", 0, 0);
    // Marker values, which are still there afterwards only if the run leaves these nodes alone.
    s->x = -1;
    s->y = -1;
    addNode(g, "a", 0, 0, 10, 10);
    g.setParent("a", std::string("S"));
    auto above = addNode(g, "above", -1, 0, 10, 10);
    above->x = -2;
    Position::run(g, 50, 20, 50);
    EXPECT_EQ(s->x, -1);
    EXPECT_EQ(s->y, -1);
    EXPECT_EQ(above->x, -2);
    // Half of a's height, so the node at rank -1 takes up no vertical room above rank 0.
    EXPECT_EQ(g.node("a")->y, 5);
}
