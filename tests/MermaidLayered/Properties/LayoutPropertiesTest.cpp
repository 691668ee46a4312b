/*
 * Lays out random graphs and checks properties that must hold for any drawing, instead of
 * comparing with fixed coordinates. A seed and a Shape determine a Diagram in randomDiagram;
 * checkProperties then runs the layout on it and reads the results back from the node and edge
 * labels and from the options, which receive the size of the drawing. Because the layout writes
 * into the Diagram, each run gets a fresh one. The last test instead lays out two diagrams from
 * the same seed and compares the flattened results.
 */
#include "MermaidLayered/Layout/LayeredLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>

using namespace mermaid::layered;
using Point = LayeredEdgeLabel::Point;
using RankDirection = LayoutOptions::RankDirection;

namespace {

// A small deterministic generator, so that the graphs are the same with every standard library.
class Random {
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }
    uint64_t next()
    {
        // Wraps modulo 2^64, which is well defined for unsigned types. The low bits of such a
        // generator repeat after short cycles, so only the top 31 are handed out.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 33;
    }
    // Both ends are included: between(0, 3) adds a remainder by 4 to 0. hi must not be below lo,
    // since hi = lo - 1 makes the divisor 0.
    int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    uint64_t m_state;
};

struct Shape {
    bool compound = false;
    bool backEdges = false;
    // Edges to and from subgraphs as well (only with compound).
    bool subgraphEdges = false;
};

struct Diagram {
    LayoutGraph graph{GraphOptions{true, true, false}};
    std::shared_ptr<LayoutOptions> options = std::make_shared<LayoutOptions>();
    std::vector<std::string> leaves;
    std::vector<std::string> subgraphs;
    std::string description;
};

// A flowchart-like graph: leaves with sizes, edges mostly forward (some with text, some parallel,
// a few self loops), optionally backward edges and nested subgraphs (some left empty).
Diagram randomDiagram(uint64_t seed, Shape shape)
{
    // Each draw moves the state on, so adding, dropping or reordering draws below changes the rest
    // of the diagram for a given seed.
    Random random(seed);
    Diagram d;
    d.graph = LayoutGraph(GraphOptions{true, true, shape.compound});
    const int64_t count = random.between(1, 24);
    for (int64_t i = 0; i < count; ++i) {
        const std::string v = "n" + std::to_string(i);
        d.graph.setNode(v, std::make_shared<LayeredNodeLabel>(static_cast<double>(random.between(10, 80)),
                                                              static_cast<double>(random.between(10, 40))));
        d.leaves.push_back(v);
    }
    if (shape.compound) {
        const int64_t subgraphCount = random.between(1, 4);
        for (int64_t i = 0; i < subgraphCount; ++i) {
            const std::string s = "S" + std::to_string(i);
            d.graph.setNode(s, std::make_shared<LayeredNodeLabel>(0, 0));
            d.subgraphs.push_back(s);
            // A parent comes only from the subgraphs made earlier, so the nesting cannot form a
            // cycle, and S0 stays at the top level.
            if (i > 0 && random.chance(50))
                d.graph.setParent(s, d.subgraphs[static_cast<std::size_t>(random.between(0, i - 1))]);
        }
        for (const std::string &v : d.leaves) {
            if (random.chance(60))
                d.graph.setParent(v, d.subgraphs[static_cast<std::size_t>(random.between(0, subgraphCount - 1))]);
        }
    }
    const int64_t edgeCount = count * 3 / 2;
    // A single leaf gets no edges here, not even a self loop.
    for (int64_t i = 0; i < edgeCount && count > 1; ++i) {
        int64_t a = random.between(0, count - 1);
        int64_t b = random.between(0, count - 1);
        // About one in five pairs with a == b stays as a self loop. The others are dropped, which
        // makes edgeCount an upper limit.
        if (a == b && !random.chance(20))
            continue;
        // Putting the lower index first keeps the graph free of cycles apart from self loops: 7 to
        // 3 becomes 3 to 7. With backEdges, about 30 percent of such pairs keep their backward
        // direction.
        if (a > b && !(shape.backEdges && random.chance(30)))
            std::swap(a, b);
        auto label = std::make_shared<LayeredEdgeLabel>(random.chance(80) ? 1 : 2, 1);
        if (random.chance(30)) {
            label->width = static_cast<double>(random.between(10, 60));
            label->height = static_cast<double>(random.between(8, 16));
            const int64_t side = random.between(0, 2);
            label->labelpos = side == 0 ? LayeredNodeLabel::LabelPosition::left
                              : side == 1 ? LayeredNodeLabel::LabelPosition::right
                                          : LayeredNodeLabel::LabelPosition::center;
        }
        // The name tells apart edges that join the same two leaves, so a repeated pair becomes
        // parallel edges.
        d.graph.setEdge(d.leaves[static_cast<std::size_t>(a)], d.leaves[static_cast<std::size_t>(b)], label,
                        "e" + std::to_string(i));
    }
    if (shape.subgraphEdges) {
        // Between a subgraph and a leaf outside it, or two subgraphs neither of which holds the
        // other, either way round; some with text.
        auto inside = [&d](const std::string &v, const std::string &s) {
            // A node counts as inside itself, so the check below also turns down an edge from a
            // subgraph to itself.
            const auto above = d.graph.ancestors(v);
            return v == s || std::find(above.begin(), above.end(), s) != above.end();
        };
        const int64_t extra = random.between(1, 4);
        for (int64_t i = 0; i < extra; ++i) {
            // Needs at least one subgraph, which only compound provides: with an empty list the
            // range would be 0 to -1 and the divisor 0.
            const std::string s = d.subgraphs[static_cast<std::size_t>(random.between(0, static_cast<int64_t>(d.subgraphs.size()) - 1))];
            std::string other = random.chance(70)
                                    ? d.leaves[static_cast<std::size_t>(random.between(0, count - 1))]
                                    : d.subgraphs[static_cast<std::size_t>(random.between(0, static_cast<int64_t>(d.subgraphs.size()) - 1))];
            if (inside(other, s) || inside(s, other))
                continue;
            auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
            if (random.chance(40)) {
                label->width = static_cast<double>(random.between(10, 60));
                label->height = static_cast<double>(random.between(8, 16));
            }
            if (random.chance(50))
                d.graph.setEdge(s, other, label, "s" + std::to_string(i));
            else
                d.graph.setEdge(other, s, label, "s" + std::to_string(i));
        }
    }
    const RankDirection directions[] = {RankDirection::topBottom, RankDirection::bottomTop, RankDirection::leftRight,
                                        RankDirection::rightLeft};
    // This is the last draw, so a test can overwrite rankdir and still have the same graph for the
    // seed.
    d.options->rankdir = directions[random.between(0, 3)];
    d.options->marginx = 16;
    d.options->marginy = 16;
    std::ostringstream text;
    text << "seed " << seed << ", " << count << " nodes, compound " << shape.compound << ", back edges "
         << shape.backEdges << ", direction " << static_cast<int>(d.options->rankdir);
    d.description = text.str();
    return d;
}

bool finite(double value)
{
    return std::isfinite(value);
}

// The extent of a node's box across the ranks (x for top-bottom, y for left-right drawings).
struct Across {
    double centre;
    double half;
};

// Changes d by laying it out, then checks the outcome. A failing ASSERT ends the checks for this
// diagram only; the seed loops of the callers go on.
void checkProperties(Diagram &d)
{
    SCOPED_TRACE(d.description);
    const double eps = 1e-6;
    // In these directions the ranks follow one another along x, so the nodes of a rank are spread
    // along y and their heights decide the spacing.
    const bool sideways =
        d.options->rankdir == RankDirection::leftRight || d.options->rankdir == RankDirection::rightLeft;
    const double nodesep = d.options->nodesep;
    LayeredLayout::layout(d.graph, d.options);
    const LayoutGraph &g = d.graph;

    // Every node placed with finite coordinates, inside the drawing.
    for (const std::string &v : g.nodes()) {
        const auto n = g.node(v);
        ASSERT_TRUE(finite(n->x) && finite(n->y) && finite(n->width) && finite(n->height)) << v;
        // x and y are centres: a node 40 wide at x 36 covers 16 to 56. The bounds are those of the
        // whole drawing; the margins are not checked.
        EXPECT_GE(n->x - n->width / 2, -eps) << v;
        EXPECT_LE(n->x + n->width / 2, d.options->width + eps) << v;
        EXPECT_GE(n->y - n->height / 2, -eps) << v;
        EXPECT_LE(n->y + n->height / 2, d.options->height + eps) << v;
    }

    // Ranks respect every edge's minimum length, in one direction or the other (reversed edges).
    // Subgraphs have no rank of their own.
    for (const Edge &e : g.edges()) {
        // A self loop spans 0 ranks, so it could not meet a minimum length of 1.
        if (e.v == e.w || !g.isLeaf(e.v) || !g.isLeaf(e.w))
            continue;
        const auto label = g.edge(e);
        // Negative where the edge points up the ranks; a span of -2 still meets a minlen of 2.
        const int64_t span = g.node(e.w)->rank - g.node(e.v)->rank;
        EXPECT_GE(std::abs(span), label->minlen) << e.description();
    }

    // Leaves of one rank do not overlap and keep the node separation.
    std::map<int64_t, std::vector<Across>> byRank;
    for (const std::string &v : d.leaves) {
        const auto n = g.node(v);
        byRank[n->rank].push_back(sideways ? Across{n->y, n->height / 2} : Across{n->x, n->width / 2});
    }
    for (auto &[rank, row] : byRank) {
        std::sort(row.begin(), row.end(), [](const Across &a, const Across &b) { return a.centre < b.centre; });
        // Once the row is sorted, neighbours are enough: if each of their gaps holds, nodes
        // further apart are clear of each other too. Half extents of 20 and 15 with a separation
        // of 50 need centres at least 85 apart.
        for (std::size_t i = 1; i < row.size(); ++i)
            EXPECT_GE(row[i].centre - row[i - 1].centre, row[i].half + row[i - 1].half + nodesep - eps)
                << "rank " << rank;
    }

    // Subgraph boxes contain their members.
    for (const std::string &s : d.subgraphs) {
        const auto box = g.node(s);
        // Direct children suffice, since a nested subgraph is itself a member here and has its own
        // members checked in its turn. An empty subgraph has nothing to check.
        for (const std::string &member : g.children(s).value_or(std::vector<std::string>{})) {
            const auto n = g.node(member);
            EXPECT_LE(box->x - box->width / 2, n->x - n->width / 2 + eps) << s << " " << member;
            EXPECT_GE(box->x + box->width / 2, n->x + n->width / 2 - eps) << s << " " << member;
            EXPECT_LE(box->y - box->height / 2, n->y - n->height / 2 + eps) << s << " " << member;
            EXPECT_GE(box->y + box->height / 2, n->y + n->height / 2 - eps) << s << " " << member;
        }
    }

    // Every route starts on its source's box and ends on its target's box.
    auto onBorder = [eps](const LayeredNodeLabel &n, const Point &p) {
        // Inside the box on both axes and on a side in at least one. For a 40 by 20 box around (0,
        // 0), (20, 5) passes, (10, 5) lies in the interior and fails, and (20, 15) fails because
        // it is past the corner.
        const double dx = std::abs(p.x - n.x);
        const double dy = std::abs(p.y - n.y);
        return dx <= n.width / 2 + eps && dy <= n.height / 2 + eps
               && (std::abs(dx - n.width / 2) <= eps || std::abs(dy - n.height / 2) <= eps);
    };
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        // Must stop here on failure, because front() and back() below are undefined for an empty
        // route.
        ASSERT_GE(label->points.size(), 2u) << e.description();
        for (const Point &p : label->points)
            EXPECT_TRUE(finite(p.x) && finite(p.y)) << e.description();
        // The points have to run from e.v to e.w even if the layout treated the edge as reversed.
        EXPECT_TRUE(onBorder(*g.node(e.v), label->points.front())) << e.description();
        EXPECT_TRUE(onBorder(*g.node(e.w), label->points.back())) << e.description();
    }

    // Every edge text lies inside the drawing.
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        // A label without width and height carries no text, so its x and y are not looked at.
        if (!(label->width > 0 || label->height > 0))
            continue;
        EXPECT_TRUE(finite(label->x) && finite(label->y)) << e.description();
        EXPECT_GE(label->x - label->width / 2, -eps) << e.description();
        EXPECT_LE(label->x + label->width / 2, d.options->width + eps) << e.description();
        EXPECT_GE(label->y - label->height / 2, -eps) << e.description();
        EXPECT_LE(label->y + label->height / 2, d.options->height + eps) << e.description();
    }
}

// Everything the layout writes back, for comparing two runs.
std::vector<double> results(const Diagram &d)
{
    // The values follow the graph's own node and edge order, so a change in that order shows up as
    // a difference, as does a route with more or fewer points.
    std::vector<double> values{d.options->width, d.options->height};
    for (const std::string &v : d.graph.nodes()) {
        const auto n = d.graph.node(v);
        values.insert(values.end(), {n->x, n->y, n->width, n->height, static_cast<double>(n->rank)});
    }
    for (const Edge &e : d.graph.edges()) {
        const auto label = d.graph.edge(e);
        values.insert(values.end(), {label->x, label->y});
        for (const Point &p : label->points)
            values.insert(values.end(), {p.x, p.y});
    }
    return values;
}

} // namespace

TEST(LayoutPropertiesTest, RandomAcyclicGraphs)
{
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Diagram d = randomDiagram(seed, Shape{});
        checkProperties(d);
        // Without back edges no edge is reversed, so every edge points down the ranks.
        for (const Edge &e : d.graph.edges()) {
            // Both ends of a self loop are the same node, so its span is 0.
            if (e.v != e.w) {
                EXPECT_GE(d.graph.node(e.w)->rank - d.graph.node(e.v)->rank, d.graph.edge(e)->minlen);
            }
        }
    }
}

TEST(LayoutPropertiesTest, RandomGraphsWithCycles)
{
    for (uint64_t seed = 100; seed < 140; ++seed) {
        Diagram d = randomDiagram(seed, Shape{false, true});
        checkProperties(d);
    }
}

TEST(LayoutPropertiesTest, RandomCompoundGraphs)
{
    for (uint64_t seed = 200; seed < 260; ++seed) {
        // Even seeds add backward edges, so half of the runs combine cycles with nesting.
        Diagram d = randomDiagram(seed, Shape{true, seed % 2 == 0});
        checkProperties(d);
    }
}

TEST(LayoutPropertiesTest, RandomCompoundGraphsWithEdgesToSubgraphsInEveryDirection)
{
    const RankDirection directions[] = {RankDirection::topBottom, RankDirection::bottomTop, RankDirection::leftRight,
                                        RankDirection::rightLeft};
    for (uint64_t seed = 400; seed < 440; ++seed) {
        for (const RankDirection direction : directions) {
            // Built anew for each direction: the seed gives the same graph four times, without the
            // results of the previous layout in its labels.
            Diagram d = randomDiagram(seed, Shape{true, seed % 2 == 0, true});
            d.options->rankdir = direction;
            // The description was composed with the direction that was drawn, so the one in use is
            // appended.
            d.description += ", as " + std::to_string(static_cast<int>(direction));
            checkProperties(d);
        }
    }
}

TEST(LayoutPropertiesTest, SameInputGivesTheSameOutput)
{
    // The process-wide name counters differ between the two runs; the results must not.
    for (uint64_t seed = 300; seed < 320; ++seed) {
        // Divisibility by 2 and by 3 together covers the four combinations: 300 has both, 301
        // neither, 302 only nesting, 303 only back edges.
        const Shape shape{seed % 2 == 0, seed % 3 == 0};
        Diagram first = randomDiagram(seed, shape);
        Diagram second = randomDiagram(seed, shape);
        LayeredLayout::layout(first.graph, first.options);
        LayeredLayout::layout(second.graph, second.options);
        // Compared without a tolerance: the same input has to give the same doubles.
        EXPECT_EQ(results(first), results(second)) << first.description;
    }
}
