/*
 * Runs the complete layout the way a caller does: a test builds a graph from labelled nodes and
 * edges, hands over options, and reads centres, sizes and routes back from the same shared labels.
 * A successful run also writes the drawing's size into the options, while a failed one must leave
 * the node and edge labels as they were. Small graphs are compared with exact coordinates. Larger
 * ones are checked by properties that hold wherever the nodes land, such as finite positions,
 * routes that end on box borders and text that stays inside the drawing.
 */
#include "MermaidLayered/Acyclic/Acyclic.h"
#include "MermaidLayered/Layout/LayeredLayout.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <pthread.h>
#include <tuple>

using namespace mermaid::layered;
using Point = LayeredEdgeLabel::Point;
using RankDirection = LayoutOptions::RankDirection;

namespace {

// Tests that call setParent pass true, since parents belong to compound graphs.
LayoutGraph makeGraph(bool compound = false)
{
    return LayoutGraph(GraphOptions{true, true, compound});
}

// The returned label is the object the graph holds, so positions written by the layout can be read
// through it afterwards.
std::shared_ptr<LayeredNodeLabel> addNode(LayoutGraph &g, const std::string &v, double width = 40, double height = 20)
{
    auto label = std::make_shared<LayeredNodeLabel>(width, height);
    g.setNode(v, label);
    return label;
}

// A name keeps parallel edges between the same two nodes apart. Without one, the edge is
// identified by its ends alone.
std::shared_ptr<LayeredEdgeLabel> addEdge(LayoutGraph &g, const std::string &v, const std::string &w,
                                          const std::optional<std::string> &name = std::nullopt)
{
    auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
    g.setEdge(v, w, label, name);
    return label;
}

// Both conditions are needed: the distance test alone would accept points on the extended line of
// a side. For a 40 x 20 box centred at (20, 10), the point (20, 20) passes with dy = 10, while
// (60, 20) has the same dy but fails because dx = 40 exceeds 20. For a box without size, only its
// centre passes, within eps.
bool onBoxBorder(const LayeredNodeLabel &n, const Point &p)
{
    const double eps = 1e-6;
    const double dx = std::abs(p.x - n.x);
    const double dy = std::abs(p.y - n.y);
    const bool inside = dx <= n.width / 2 + eps && dy <= n.height / 2 + eps;
    return inside && (std::abs(dx - n.width / 2) <= eps || std::abs(dy - n.height / 2) <= eps);
}

} // namespace

TEST(LayeredLayoutTest, TwoNodeChainTopToBottom)
{
    LayoutGraph g = makeGraph();
    auto a = addNode(g, "a");
    auto b = addNode(g, "b");
    auto e = addEdge(g, "a", "b");
    auto options = std::make_shared<LayoutOptions>();
    LayeredLayout::layout(g, options);

    // Node a covers y 0 to 20. Two gaps of 25 follow, with an empty rank between them, so b starts
    // at 70 and has its centre at 80. The route's middle point lies on that empty rank, at 20 + 25
    // = 45, and the drawing ends at 70 + 20 = 90.
    EXPECT_EQ(Point({a->x, a->y}), Point({20, 10}));
    EXPECT_EQ(Point({b->x, b->y}), Point({20, 80}));
    EXPECT_EQ(a->rank, 0);
    // Doubling minlen to make room for text puts b on rank 2, even though this edge has no text.
    EXPECT_EQ(b->rank, 2);
    EXPECT_EQ(e->points, (std::vector<Point>{{20, 20}, {20, 45}, {20, 70}}));
    EXPECT_EQ(options->width, 40);
    EXPECT_EQ(options->height, 90);
    // The caller's minlen and leaf sizes stay; ranksep is halved in the caller's options.
    EXPECT_EQ(e->minlen, 1);
    EXPECT_EQ(a->width, 40);
    EXPECT_EQ(options->ranksep, 25);
}

TEST(LayeredLayoutTest, TwoNodeChainLeftToRight)
{
    LayoutGraph g = makeGraph();
    auto a = addNode(g, "a");
    auto b = addNode(g, "b");
    auto e = addEdge(g, "a", "b");
    auto options = std::make_shared<LayoutOptions>();
    options->rankdir = RankDirection::leftRight;
    layout(g, options);

    // Ranks now run along x, so the node width counts: 40 + 25 + 25 = 90 is the left side of b and
    // 110 its centre. The drawing is 90 + 40 = 130 wide and as high as one node.
    EXPECT_EQ(Point({a->x, a->y}), Point({20, 10}));
    EXPECT_EQ(Point({b->x, b->y}), Point({110, 10}));
    EXPECT_EQ(e->points, (std::vector<Point>{{40, 10}, {65, 10}, {90, 10}}));
    EXPECT_EQ(options->width, 130);
    EXPECT_EQ(options->height, 20);
}

TEST(LayeredLayoutTest, ChoosesAndStoresTheOptionsObject)
{
    // No options: the graph label's LayoutOptions is used and receives the size.
    {
        LayoutGraph g = makeGraph();
        addNode(g, "a");
        auto own = std::make_shared<LayoutOptions>();
        own->nodesep = 80;
        g.setGraph(own);
        LayeredLayout::layout(g);
        // The same object must still be attached, not a copy, or a caller holding it would never
        // see the size.
        EXPECT_EQ(g.graphLabelAs<LayoutOptions>(), own);
        EXPECT_EQ(own->width, 40);
        EXPECT_EQ(own->ranksep, 25);
    }
    // No options and a label of another kind: fresh defaults replace it.
    {
        LayoutGraph g = makeGraph();
        addNode(g, "a");
        // A graph label can hold a value of any type. This one is no LayoutOptions, so nothing in
        // it can be used.
        g.setGraph(std::string("not options"));
        LayeredLayout::layout(g);
        const auto chosen = g.graphLabelAs<LayoutOptions>();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->nodesep, 50);
        EXPECT_EQ(chosen->width, 40);
    }
    // Given options win over the graph label's.
    {
        LayoutGraph g = makeGraph();
        addNode(g, "a");
        auto old = std::make_shared<LayoutOptions>();
        g.setGraph(old);
        auto given = std::make_shared<LayoutOptions>();
        LayeredLayout::layout(g, given);
        EXPECT_EQ(g.graphLabelAs<LayoutOptions>(), given);
        // The halved ranksep shows which object the layout worked on: the old one keeps 50, the
        // given one drops to 25. An options object that is used again therefore starts from 25.
        EXPECT_EQ(old->ranksep, 50);
        EXPECT_EQ(given->ranksep, 25);
    }
}

TEST(LayeredLayoutTest, EdgeTextPositionWithoutTextFollowsTheDirection)
{
    struct Case {
        RankDirection direction;
        Point expected;
    };
    // The edge has no text, so no place is computed for it and the preset (3, 7) only goes through
    // the change of direction. Bottom-top negates y, left-right swaps x and y, and right-left
    // swaps them and then negates the new x.
    for (const Case &c : {Case{RankDirection::topBottom, {3, 7}}, Case{RankDirection::bottomTop, {3, -7}},
                          Case{RankDirection::leftRight, {7, 3}}, Case{RankDirection::rightLeft, {-7, 3}}}) {
        LayoutGraph g = makeGraph();
        addNode(g, "a");
        addNode(g, "b");
        auto e = addEdge(g, "a", "b");
        e->x = 3;
        e->y = 7;
        auto options = std::make_shared<LayoutOptions>();
        options->rankdir = c.direction;
        LayeredLayout::layout(g, options);
        EXPECT_EQ(Point({e->x, e->y}), c.expected) << static_cast<int>(c.direction);
    }
}

TEST(LayeredLayoutTest, EdgeTextGetsItsOwnPlace)
{
    LayoutGraph g = makeGraph();
    auto a = addNode(g, "a");
    auto b = addNode(g, "b");
    auto e = addEdge(g, "a", "b");
    e->width = 60;
    e->height = 14;
    LayeredLayout::layout(g, std::make_shared<LayoutOptions>());
    // The text box sits between the two nodes, on the edge's route.
    EXPECT_GT(e->y - e->height / 2, a->y + a->height / 2);
    EXPECT_LT(e->y + e->height / 2, b->y - b->height / 2);
    EXPECT_EQ(e->width, 60);
    ASSERT_EQ(e->points.size(), 3u);
    // With centred text the middle point of the route is the centre of the text, so the line runs
    // through it.
    EXPECT_EQ(e->points[1], Point({e->x, e->y}));
}

TEST(LayeredLayoutTest, CompoundNodeGetsTheBoxAroundItsMembers)
{
    LayoutGraph g = makeGraph(true);
    // The 5 x 5 size is only a starting value. It is too small for the members, so the checks
    // below fail unless the layout replaces it.
    auto s = addNode(g, "S", 5, 5);
    auto a = addNode(g, "a");
    auto b = addNode(g, "b", 60, 30);
    auto outside = addNode(g, "outside");
    g.setParent("a", std::string("S"));
    g.setParent("b", std::string("S"));
    addEdge(g, "a", "b");
    addEdge(g, "outside", "a");
    LayeredLayout::layout(g, std::make_shared<LayoutOptions>());

    EXPECT_EQ(b->width, 60);
    EXPECT_EQ(b->height, 30);
    // Each side of S is compared with the matching side of the member, because a centre inside S
    // would not prove that the whole box fits.
    for (const auto &member : {a, b}) {
        EXPECT_LE(s->x - s->width / 2, member->x - member->width / 2);
        EXPECT_GE(s->x + s->width / 2, member->x + member->width / 2);
        EXPECT_LE(s->y - s->height / 2, member->y - member->height / 2);
        EXPECT_GE(s->y + s->height / 2, member->y + member->height / 2);
    }
    // The edge from outside to a forces an earlier rank, which means a smaller y in a top-bottom
    // drawing.
    EXPECT_LT(outside->y, a->y);
}

TEST(LayeredLayoutTest, EmptySubgraphIsPlacedWithoutNaN)
{
    // An empty subgraph is a 0 x 0 node; edges into it are clipped at a box without size.
    LayoutGraph g = makeGraph(true);
    auto empty = addNode(g, "empty", 0, 0);
    addNode(g, "a");
    // The two edges form a cycle, so one of them has to be reversed during layout and turned back,
    // which covers both directions of clipping.
    auto e1 = addEdge(g, "a", "empty");
    auto e2 = addEdge(g, "empty", "a", std::string("back"));
    LayeredLayout::layout(g, std::make_shared<LayoutOptions>());
    EXPECT_TRUE(std::isfinite(empty->x));
    EXPECT_TRUE(std::isfinite(empty->y));
    for (const auto &e : {e1, e2}) {
        ASSERT_GE(e->points.size(), 2u);
        for (const Point &p : e->points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(LayeredLayoutTest, CallersNamesThatLookInventedAreKept)
{
    // Generated names start again from 1, so the caller's names below stand where the layout would
    // otherwise put its own.
    GraphUtil::resetIdCounter();
    // The name the next reversed edge would get, read off a reversal of our own.
    LayoutGraph probe = makeGraph();
    addEdge(probe, "p", "q");
    addEdge(probe, "q", "p");
    Acyclic::run(probe, LayoutOptions::AcyclicAlgorithm::dfs);
    // The reversed edge is last in the list. Dropping the three letters "rev" leaves its number,
    // and one more gives the next name: after "rev4" comes "rev5". The number is read, not
    // assumed, because earlier layouts in the same process may have used some up.
    const std::string nextReversed = "rev" + std::to_string(std::stoll(probe.edges().back().name->substr(3)) + 1);
    LayoutGraph g = makeGraph(true);
    const std::vector<std::string> names{"_d1", "_root1", "_root2", "_bt2", "_ep3", "_se4", "_bl5", "x"};
    for (const auto &v : names)
        addNode(g, v);
    // With two members, x becomes a subgraph and needs border nodes of its own, whose names must
    // avoid those already taken.
    g.setParent("_bt2", std::string("x"));
    g.setParent("_root2", std::string("x"));
    // A cycle (so an edge is reversed), a long edge, a self loop and an edge named like a reversed one.
    addEdge(g, "_d1", "_root1", nextReversed);
    addEdge(g, "_root1", "_d1", std::string("back"));
    addEdge(g, "_root1", "_ep3");
    addEdge(g, "_d1", "_ep3");
    addEdge(g, "_ep3", "_se4")->width = 30;
    addEdge(g, "_se4", "_se4");
    addEdge(g, "_bl5", "_bt2");
    addEdge(g, "_bt2", "_root2");
    LayeredLayout::layout(g, std::make_shared<LayoutOptions>());

    // An equal count, together with the lookups below, shows that the layout removed its helper
    // nodes and none of the caller's.
    EXPECT_EQ(g.nodes().size(), names.size());
    for (const auto &v : names) {
        const auto n = g.node(v);
        EXPECT_TRUE(std::isfinite(n->x) && std::isfinite(n->y)) << v;
        // A label starts with y = 0, and a placed box 20 high has its centre at 10 or lower down
        // the page. A positive y therefore shows that the node was really placed.
        EXPECT_GT(n->y, 0) << v;
    }
    // The first point must touch e.v and the last e.w. An edge that was reversed to break the
    // cycle passes only if its route was turned round again along with its ends.
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        ASSERT_GE(label->points.size(), 2u) << e.description();
        EXPECT_TRUE(onBoxBorder(*g.node(e.v), label->points.front())) << e.description();
        EXPECT_TRUE(onBoxBorder(*g.node(e.w), label->points.back())) << e.description();
    }
}

TEST(LayeredLayoutTest, FailedLayoutLeavesTheCallersLabelsAlone)
{
    // Ranking switched off puts both ends on one rank; with no separation they share a centre and
    // the edge between them cannot be clipped.
    LayoutGraph g = makeGraph();
    auto a = addNode(g, "a", 0, 0);
    auto b = addNode(g, "b", 0, 0);
    // This value and the single point on the edge are marks that a finished layout would
    // overwrite.
    a->x = 7;
    auto e = addEdge(g, "a", "b");
    e->points = {{1, 1}};
    auto options = std::make_shared<LayoutOptions>();
    options->ranker = LayoutOptions::RankingAlgorithm::none;
    options->nodesep = 0;
    options->edgesep = 0;
    EXPECT_THROW(LayeredLayout::layout(g, options), GraphError);
    // Results may reach the caller's labels only once the whole layout has succeeded, so a throw
    // leaves the old position and route in place.
    EXPECT_EQ(a->x, 7);
    EXPECT_EQ(b->y, 0);
    EXPECT_EQ(e->points, (std::vector<Point>{{1, 1}}));
    EXPECT_EQ(options->width, 0);
    // The options object is attached to the graph before the failing step, so it stays there even
    // though its size was not written.
    EXPECT_EQ(g.graphLabelAs<LayoutOptions>(), options);
}

TEST(LayeredLayoutTest, EmptyGraphMeasuresItsMargins)
{
    // With no nodes there is nothing to take a minimum or maximum over, and the size must come
    // from the margins alone. For 16, marginx is 16 and marginy 8, so the drawing is 32 wide and
    // 16 high; without margins it is 0 x 0.
    for (const double margin : {0.0, 16.0}) {
        LayoutGraph g = makeGraph();
        auto options = std::make_shared<LayoutOptions>();
        options->marginx = margin;
        options->marginy = margin / 2;
        LayeredLayout::layout(g, options);
        EXPECT_EQ(options->width, 2 * margin);
        EXPECT_EQ(options->height, margin);
    }
}

TEST(LayeredLayoutTest, EdgesToAndFromASubgraphGetRoutes)
{
    // x -> S and S -> x form a cycle through a subgraph, so cycle removal reverses one of them.
    for (const auto acyclicer : {LayoutOptions::AcyclicAlgorithm::greedy, LayoutOptions::AcyclicAlgorithm::dfs}) {
        LayoutGraph g = makeGraph(true);
        addNode(g, "a", 60, 40);
        addNode(g, "x", 60, 40);
        // S starts without a size and gets its box from member a. The edges attach to S itself,
        // not to a.
        addNode(g, "S", 0, 0);
        g.setParent("a", std::string("S"));
        auto in = addEdge(g, "x", "S", std::string("e0"));
        auto out = addEdge(g, "S", "x", std::string("e1"));
        auto options = std::make_shared<LayoutOptions>();
        options->acyclicer = acyclicer;
        LayeredLayout::layout(g, options);
        // Whichever edge was reversed, its route must run in the caller's direction again, from
        // the first node's box to the second's.
        for (const auto &[name, e, from, to] :
             {std::tuple("e0", in, "x", "S"), std::tuple("e1", out, "S", "x")}) {
            SCOPED_TRACE(name);
            ASSERT_GE(e->points.size(), 2u);
            EXPECT_TRUE(onBoxBorder(*g.node(from), e->points.front()));
            EXPECT_TRUE(onBoxBorder(*g.node(to), e->points.back()));
        }
    }
}

TEST(LayeredLayoutTest, TextOfAnEdgeToASubgraphIsPlacedInTheDrawing)
{
    LayoutGraph g = makeGraph(true);
    addNode(g, "a", 60, 40);
    addNode(g, "x", 60, 40);
    addNode(g, "S", 0, 0);
    g.setParent("a", std::string("S"));
    auto e = addEdge(g, "x", "S");
    e->width = 30;
    e->height = 10;
    auto options = std::make_shared<LayoutOptions>();
    LayeredLayout::layout(g, options);
    ASSERT_GE(e->points.size(), 2u);
    // The text box has to lie fully inside the drawing, so its sides are compared with 0 and the
    // measured size.
    EXPECT_GE(e->x - e->width / 2, 0);
    EXPECT_GE(e->y - e->height / 2, 0);
    EXPECT_LE(e->x + e->width / 2, options->width);
    EXPECT_LE(e->y + e->height / 2, options->height);
}

TEST(LayeredLayoutTest, SelfLoopTextSitsBesideTheLoopInEveryDirection)
{
    using Position = LayeredNodeLabel::LabelPosition;
    struct Case {
        RankDirection direction;
        Position side;
        // Signed distance of the text centre from the loop's far point, across the ranks: half the
        // text's extent that way plus the label offset.
        double offset;
    };
    // The text is 80 x 10 and the label offset 10. In vertical drawings the distance is 80 / 2 +
    // 10 = 50, in sideways ones 10 / 2 + 10 = 15. Left stays negative in the mirrored directions
    // too, and centred text sits on the far point itself.
    const std::vector<Case> cases{
        {RankDirection::topBottom, Position::left, -50},  {RankDirection::topBottom, Position::right, 50},
        {RankDirection::topBottom, Position::center, 0},  {RankDirection::bottomTop, Position::left, -50},
        {RankDirection::leftRight, Position::left, -15},  {RankDirection::leftRight, Position::right, 15},
        {RankDirection::leftRight, Position::center, 0},  {RankDirection::rightLeft, Position::left, -15},
        {RankDirection::rightLeft, Position::right, 15},  {RankDirection::rightLeft, Position::center, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(c.direction) << ", side "
                                        << static_cast<int>(c.side));
        LayoutGraph g = makeGraph();
        addNode(g, "a", 40, 20);
        auto e = addEdge(g, "a", "a");
        e->width = 80;
        e->height = 10;
        e->labelpos = c.side;
        auto options = std::make_shared<LayoutOptions>();
        options->rankdir = c.direction;
        LayeredLayout::layout(g, options);

        // Room for the offset and the swap of width and height in sideways drawings are internal
        // steps. The caller must get the original text size back.
        EXPECT_EQ(e->width, 80);
        EXPECT_EQ(e->height, 10);
        EXPECT_GE(e->x - e->width / 2, 0);
        EXPECT_GE(e->y - e->height / 2, 0);
        EXPECT_LE(e->x + e->width / 2, options->width);
        EXPECT_LE(e->y + e->height / 2, options->height);
        // The loop's far point is its middle one (after the clipped start); the loop and the text
        // stand to the right of the node in top-bottom drawings, below it in left-right ones.
        ASSERT_EQ(e->points.size(), 7u);
        // The five loop points sit at indexes 1 to 5 between the two clipped ends, so their middle
        // one is index 3.
        const Point far = e->points[3];
        const bool sideways = c.direction == RankDirection::leftRight || c.direction == RankDirection::rightLeft;
        // Along the ranks the text is level with the far point; only the other axis carries the
        // offset.
        EXPECT_EQ(sideways ? e->x : e->y, sideways ? far.x : far.y);
        EXPECT_EQ(sideways ? e->y - far.y : e->x - far.x, c.offset);
    }
}

TEST(LayeredLayoutTest, LongChainFitsASmallStack)
{
    // Every walk over the graph keeps its own stack: a chain of 1000 nodes, with a subgraph around
    // part of it, lays out on a thread with a 256 KB stack.
    struct Job {
        LayoutGraph g{GraphOptions{true, true, true}};
        bool placed = false;
    } job;
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        job.g.setNode("n" + std::to_string(i), std::make_shared<LayeredNodeLabel>(20, 10));
        if (i > 0)
            job.g.setEdge("n" + std::to_string(i - 1), "n" + std::to_string(i), std::make_shared<LayeredEdgeLabel>(1, 1));
        if (i >= 10 && i < 40)
            job.g.setParent("n" + std::to_string(i), std::string("S"));
    }
    // S was first mentioned as a parent in the loop above. This call gives it the label that
    // receives its box.
    job.g.setNode("S", std::make_shared<LayeredNodeLabel>(0, 0));
    // The lambda records its result in job.placed, which stays false unless the layout finishes
    // and the last node lies below the first.
    ASSERT_TRUE(quorvel::test::runOnSmallStack(256 * 1024, [&job] {
        LayeredLayout::layout(job.g, std::make_shared<LayoutOptions>());
        const auto last = job.g.node("n999");
        job.placed = std::isfinite(last->y) && last->y > job.g.node("n0")->y;
    }));
    EXPECT_TRUE(job.placed);
}
