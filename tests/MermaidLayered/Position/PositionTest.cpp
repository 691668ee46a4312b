#include "MermaidLayered/Position/BrandesKopf.h"
#include "MermaidLayered/Position/Position.h"
#include "MermaidLayered/Position/PositionY.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mermaid::layered;
using LabelPosition = LayeredNodeLabel::LabelPosition;

namespace {

LayoutGraph makeGraph(bool compound = false)
{
    return LayoutGraph(GraphOptions{true, true, compound});
}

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
    label->dummy = LayeredNodeLabel::DummyType::edge;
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
    v->dummy = LayeredNodeLabel::DummyType::edgeLabel;
    v->labelpos = LabelPosition::right;
    addNode(g, "a", 0, 0, 30);
    addNode(g, "b", 0, 1, 50);
    addDummy(g, "d1", 0, 0);
    addDummy(g, "d2", 0, 1);
    g.setNode("unlabelled");

    struct Case {
        const char *u;
        const char *v;
        bool reverseSep;
        double expected;
    };
    for (const Case &c : {Case{"u", "v", false, 45}, Case{"u", "v", true, 85}, Case{"a", "b", false, 90},
                          Case{"d1", "d2", false, 20}, Case{"a", "unlabelled", false, 0}}) {
        EXPECT_EQ(BrandesKopf::separation(g, c.u, c.v, c.reverseSep, 50, 20), c.expected)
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
    BrandesKopf::AlignmentCoordinates xss{
        {"ul", {{"v", 0}, {"w", 1}}}, {"ur", {{"v", 100}, {"w", 3}}}, {"dl", {{"v", 10}}}, {"dr", {{"v", 20}}}};
    const auto balanced = BrandesKopf::balance(xss, std::nullopt);
    EXPECT_EQ(balanced.at("v"), 15);
    // Two values: the larger one.
    EXPECT_EQ(balanced.at("w"), 3);
    const auto chosen = BrandesKopf::balance(xss, LayoutOptions::Alignment::downRight);
    EXPECT_EQ(chosen.at("v"), 20);
    EXPECT_EQ(chosen.at("w"), 0);
    EXPECT_TRUE(BrandesKopf::balance({}, std::nullopt).empty());
}

TEST(BrandesKopfTest, AlignCoordinatesSharesTheReferenceEdges)
{
    BrandesKopf::AlignmentCoordinates xss{{"ul", {{"a", 0}, {"b", 10}}},
                                          {"ur", {{"a", -30}, {"b", -25}}},
                                          {"dl", {{"a", 5}, {"b", 7}}},
                                          {"dr", {{"a", 2}, {"b", 4}}}};
    const BrandesKopf::XCoordinates reference = xss.at("ul");
    BrandesKopf::alignCoordinates(xss, reference);
    EXPECT_EQ(xss.at("ul"), reference);
    EXPECT_EQ(xss.at("ur"), (BrandesKopf::XCoordinates{{"a", 5}, {"b", 10}}));
    EXPECT_EQ(xss.at("dl"), (BrandesKopf::XCoordinates{{"a", 0}, {"b", 2}}));
    EXPECT_EQ(xss.at("dr"), (BrandesKopf::XCoordinates{{"a", 8}, {"b", 10}}));
}

TEST(BrandesKopfTest, FirstOfEquallyNarrowAlignmentsIsTheReference)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0, 0, 10);
    BrandesKopf::AlignmentCoordinates xss{
        {"ul", {{"a", 0}}}, {"ur", {{"a", 5}}}, {"dl", {{"a", 1}}}, {"dr", {{"a", 2}}}};
    EXPECT_EQ(BrandesKopf::findSmallestWidthAlignment(g, xss), "ul");
    xss.at("ul")["b"] = 100;
    EXPECT_EQ(BrandesKopf::findSmallestWidthAlignment(g, xss), "ur");
}

TEST(BrandesKopfTest, AlignsWithTheLowerMedianFirst)
{
    // v below two predecessors p0 and p1: the "u" alignment puts v under the lower median p0.
    LayoutGraph g = makeGraph();
    addNode(g, "p0", 0, 0, 10);
    addNode(g, "p1", 0, 1, 10);
    addNode(g, "v", 1, 0, 10);
    addEdge(g, "p1", "v");
    addEdge(g, "p0", "v");
    const Layering layering{{"p0", "p1"}, {"v"}};
    BrandesKopf::Conflicts conflicts;
    auto preds = [&g](const std::string &v) { return g.predecessors(v).value_or(std::vector<std::string>{}); };
    const auto alignment = BrandesKopf::verticalAlignment(g, layering, conflicts, preds);
    EXPECT_EQ(alignment.root.at("v"), "p0");
    EXPECT_EQ(alignment.align.at("p0"), "v");
    EXPECT_EQ(alignment.align.at("v"), "p0");

    // A conflict with the lower median falls through to the upper one.
    conflicts.add("v", "p0");
    EXPECT_TRUE(conflicts.has("p0", "v"));
    const auto second = BrandesKopf::verticalAlignment(g, layering, conflicts, preds);
    EXPECT_EQ(second.root.at("v"), "p1");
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
    BrandesKopf::Conflicts conflicts;
    BrandesKopf::findType1Conflicts(g, {{"a", "d1"}, {"d2", "b"}}, conflicts);
    EXPECT_TRUE(conflicts.has("a", "b"));
    EXPECT_FALSE(conflicts.has("d1", "d2"));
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
    EXPECT_GE(g.node("a")->x - g.node("x")->x, 20 + 50);
    EXPECT_LT(g.node("x")->y, g.node("y")->y);
}

TEST(PositionTest, CompoundNodesAndNegativeRanksGetNoCoordinates)
{
    LayoutGraph g = makeGraph(true);
    auto s = addNode(g, "S", 0, 0);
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
    EXPECT_EQ(g.node("a")->y, 5);
}
