/*
 * Tests the steps that turn raw layout positions into final drawing coordinates: rotating for the
 * rank direction, placing side labels, shifting to the margins, clipping edge ends, sizing
 * compound boxes and refusing non-finite values. Each step is called on its own with hand-set
 * labels, so state that an earlier step would leave behind is written directly. The helpers return
 * the shared label they put into the graph, and the tests read results through that pointer after
 * the step has changed it.
 */
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Layout/CoordinatePasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace mermaid::layered;
using Point = LayeredEdgeLabel::Point;
using RankDirection = LayoutOptions::RankDirection;

namespace {

LayoutGraph makeGraph()
{
    // The three flags are, in order, directed, multigraph and compound.
    return LayoutGraph(GraphOptions{true, true, true});
}

std::shared_ptr<LayeredNodeLabel> addNode(LayoutGraph &g, const std::string &v, double x, double y, double width,
                                          double height)
{
    auto label = std::make_shared<LayeredNodeLabel>(width, height);
    label->x = x;
    label->y = y;
    g.setNode(v, label);
    return label;
}

std::shared_ptr<LayeredEdgeLabel> addEdge(LayoutGraph &g, const std::string &v, const std::string &w,
                                          std::vector<Point> points = {})
{
    auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
    label->points = std::move(points);
    g.setEdge(v, w, label);
    return label;
}

} // namespace

// Positions are computed as if ranks ran downwards and are turned afterwards. Bottom-up negates y;
// left-right swaps x and y along with width and height; right-left does both, so (10, 80) becomes
// (10, -80) and then (-80, 10).
TEST(CoordinatePassesTest, DirectionsTurnNodesAndRoutes)
{
    struct Case {
        RankDirection direction;
        Point node;
        double width;
        double height;
        Point routePoint;
    };
    // Laid out at (10, 80) with size 30 x 50 (after the size swap for left-right directions), and
    // a route point at (5, 20).
    const std::vector<Case> cases{
        {RankDirection::topBottom, {10, 80}, 30, 50, {5, 20}},
        {RankDirection::bottomTop, {10, -80}, 30, 50, {5, -20}},
        {RankDirection::leftRight, {80, 10}, 50, 30, {20, 5}},
        {RankDirection::rightLeft, {-80, 10}, 50, 30, {-20, 5}},
    };
    for (const Case &c : cases) {
        LayoutGraph g = makeGraph();
        auto n = addNode(g, "n", 10, 80, 30, 50);
        addNode(g, "m", 0, 0, 1, 1);
        auto e = addEdge(g, "n", "m", {{5, 20}});
        e->width = 7;
        e->height = 3;
        LayeredLayout::undoCoordinateSystem(g, c.direction);
        EXPECT_EQ(Point({n->x, n->y}), c.node);
        EXPECT_EQ(n->width, c.width);
        EXPECT_EQ(n->height, c.height);
        EXPECT_EQ(e->points.at(0), c.routePoint);
        const bool swapped = c.direction == RankDirection::leftRight || c.direction == RankDirection::rightLeft;
        // The edge's own label box, 7 by 3, is swapped as well, but only for the horizontal
        // directions.
        EXPECT_EQ(e->width, swapped ? 3 : 7);
    }

    // Sizes swap before positioning only for left-right directions.
    LayoutGraph g = makeGraph();
    auto n = addNode(g, "n", 0, 0, 30, 50);
    LayeredLayout::adjustCoordinateSystem(g, RankDirection::bottomTop);
    EXPECT_EQ(n->width, 30);
    // The same node is used again: the vertical direction before left its size alone, so this one
    // call accounts for the whole swap.
    LayeredLayout::adjustCoordinateSystem(g, RankDirection::rightLeft);
    EXPECT_EQ(n->width, 50);
    EXPECT_EQ(n->height, 30);
}

TEST(CoordinatePassesTest, SideLabelsMoveBesideTheirEdge)
{
    struct Case {
        LayeredNodeLabel::LabelPosition position;
        double x;
        double width;
    };
    using LP = LayeredNodeLabel::LabelPosition;
    // The side cases fit an offset of 10 contained in the width of 60. The label is 60 - 10 = 50
    // wide, and its centre moves by half of that plus the offset: 100 + 25 + 10 = 135 on the
    // right, 100 - 25 - 10 = 65 on the left. A centred label keeps both values.
    for (const Case &c : {Case{LP::right, 135, 50}, Case{LP::left, 65, 50}, Case{LP::center, 100, 60}}) {
        LayoutGraph g = makeGraph();
        auto e = addEdge(g, "a", "b");
        e->labelpos = c.position;
        e->width = 60;
        e->x = 100;
        // Set by hand, since no positioning step has run here to give the label its x.
        internal(*e).hasLabelPosition = true;
        LayeredLayout::fixupEdgeLabelCoords(g);
        EXPECT_EQ(e->x, c.x);
        EXPECT_EQ(e->width, c.width);
    }
}

TEST(CoordinatePassesTest, TranslateMovesToTheMarginsAndMeasures)
{
    LayoutGraph g = makeGraph();
    auto a = addNode(g, "a", 0, 10, 40, 20);
    auto b = addNode(g, "b", 100, 90, 40, 20);
    auto e = addEdge(g, "a", "b", {{50, 50}});
    // Box a spans x from -20 to 20 and y from 0 to 20, so everything shifts by 20 + 16 = 36 across
    // and 16 down. The width is 120 - (-20) + 2 * 16 = 172 and the height 100 - 0 + 32 = 132.
    const auto size = LayeredLayout::translateGraph(g, 16, 16);
    EXPECT_EQ(Point({a->x, a->y}), Point({36, 26}));
    EXPECT_EQ(Point({b->x, b->y}), Point({136, 106}));
    EXPECT_EQ(e->points.at(0), Point({86, 66}));
    EXPECT_EQ(size.width, 172);
    EXPECT_EQ(size.height, 132);

    // The maxima start at 0: boxes entirely left of 0 still measure to 0.
    LayoutGraph left = makeGraph();
    addNode(left, "n", -100, 5, 20, 10);
    // The box spans -110 to -90, but the width is measured up to 0 and so is 110, not 20.
    EXPECT_EQ(LayeredLayout::translateGraph(left, 0, 0).width, 110);

    // No nodes: the margins alone.
    LayoutGraph empty = makeGraph();
    const auto none = LayeredLayout::translateGraph(empty, 16, 8);
    EXPECT_EQ(none.width, 32);
    EXPECT_EQ(none.height, 16);
}

TEST(CoordinatePassesTest, EdgeEndsAreClippedAndReversedRoutesTurned)
{
    LayoutGraph g = makeGraph();
    addNode(g, "a", 0, 0, 20, 20);
    addNode(g, "b", 0, 100, 20, 20);
    auto straight = addEdge(g, "a", "b");
    auto routed = addEdge(g, "b", "a", {{30, 70}, {30, 50}, {30, 30}});
    internal(*routed).reversed = true;
    LayeredLayout::assignNodeIntersects(g);
    // Both nodes are 20 high, so the line between the centres leaves a at y = 10 and meets b at y
    // = 100 - 10 = 90.
    EXPECT_EQ(straight->points, (std::vector<Point>{{0, 10}, {0, 90}}));
    // Clipping adds one point at each end of the three given ones. It comes before the turning,
    // while the first point still belongs to the edge's stored tail.
    ASSERT_EQ(routed->points.size(), 5u);
    LayeredLayout::reversePointsForReversedEdges(g);
    EXPECT_EQ(routed->points.at(1), Point({30, 30}));
    EXPECT_EQ(routed->points.at(3), Point({30, 70}));
    EXPECT_EQ(straight->points, (std::vector<Point>{{0, 10}, {0, 90}}));

    // Two nodes on one centre with no route between them cannot be clipped.
    LayoutGraph same = makeGraph();
    addNode(same, "a", 5, 5, 10, 10);
    addNode(same, "b", 5, 5, 10, 10);
    addEdge(same, "a", "b");
    try {
        // With equal centres the line has no direction, so no border point can be worked out and
        // an error is thrown.
        LayeredLayout::assignNodeIntersects(same);
        FAIL() << "expected a throw";
    } catch (const GraphError &error) {
        EXPECT_EQ(error.kind(), GraphError::Kind::intersectionAtRectangleCenter);
    }
}

TEST(CoordinatePassesTest, CompoundBoxesComeFromTheirBorderNodes)
{
    LayoutGraph g = makeGraph();
    auto s = addNode(g, "S", 0, 0, 0, 0);
    addNode(g, "a", 50, 40, 10, 10);
    g.setParent("a", std::string("S"));
    // Adds a border node of no size inside S. The dummy type marks it as a helper, and the rank
    // tells the sizing step whether it was positioned.
    auto border = [&](const std::string &v, double x, double y, int64_t rank) {
        auto label = addNode(g, v, x, y, 0, 0);
        internal(*label).dummy = LayeredNodeLabel::DummyType::border;
        label->rank = rank;
        g.setParent(v, std::string("S"));
    };
    border("top", 50, 10, 0);
    border("bottom", 50, 90, 3);
    // Rank -1 lies above the drawing and was never positioned.
    border("l0", 0, 0, -1);
    border("r0", 0, 0, -1);
    border("l1", 20, 40, 1);
    border("r1", 70, 40, 1);
    border("l2", 25, 60, 2);
    border("r2", 85, 60, 2);
    internal(*s).extra().borderTop = "top";
    internal(*s).extra().borderBottom = "bottom";
    internal(*s).extra().borderLeft = {{-1, "l0"}, {1, "l1"}, {2, "l2"}};
    internal(*s).extra().borderRight = {{-1, "r0"}, {1, "r1"}, {2, "r2"}};
    internal(*s).extra().maxRank = 2;
    LayeredLayout::removeBorderNodes(g);
    // The box reaches the outermost border of every positioned rank, not only the last one's.
    EXPECT_EQ(s->width, 65);
    // The height runs from the top border at 10 to the bottom one at 90, with the centre at 50.
    EXPECT_EQ(s->height, 80);
    EXPECT_EQ(s->x, 52.5);
    EXPECT_EQ(s->y, 50);
    // The border nodes are gone afterwards, while the real child a stays.
    EXPECT_EQ(g.nodes(), (std::vector<std::string>{"S", "a"}));
}

TEST(CoordinatePassesTest, NonFiniteCoordinatesAreRefused)
{
    LayoutGraph g = makeGraph();
    auto a = addNode(g, "a", 0, 0, 10, 10);
    auto e = addEdge(g, "a", "a", {{1, 1}});
    EXPECT_NO_THROW(LayeredLayout::checkFiniteCoordinates(g));
    e->points.push_back(Point{std::nan(""), 0});
    EXPECT_THROW(LayeredLayout::checkFiniteCoordinates(g), GraphError);
    // The bad route point is taken out again, so that the next throw can only come from the node's
    // infinite y.
    e->points.pop_back();
    a->y = std::numeric_limits<double>::infinity();
    try {
        LayeredLayout::checkFiniteCoordinates(g);
        FAIL() << "expected a throw";
    } catch (const GraphError &error) {
        EXPECT_EQ(error.kind(), GraphError::Kind::nonFiniteCoordinate);
    }
}
