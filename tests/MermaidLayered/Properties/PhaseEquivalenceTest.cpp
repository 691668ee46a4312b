// The ordering and x-coordinate phases run on node indices; these tests hold them to the step
// functions they mirror (layer graphs and sweeps, and the Brandes-Köpf steps) on graphs that have
// been through the earlier phases of a real layout.
#include "MermaidLayered/Acyclic/Acyclic.h"
#include "MermaidLayered/Layout/LabelPasses.h"
#include "MermaidLayered/Layout/LayeredLayout.h"
#include "MermaidLayered/Nesting/NestingGraph.h"
#include "MermaidLayered/Normalize/Normalize.h"
#include "MermaidLayered/Normalize/ParentDummyChains.h"
#include "MermaidLayered/Order/CrossCount.h"
#include "MermaidLayered/Order/InitOrder.h"
#include "MermaidLayered/Order/Order.h"
#include "MermaidLayered/Position/BrandesKopf.h"
#include "MermaidLayered/Position/PositionY.h"
#include "MermaidLayered/Rank/Rank.h"
#include "MermaidLayered/Util/AddBorderSegments.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>

using namespace mermaid::layered;

namespace {

class Random {
public:
    // Mixing the seed first keeps small consecutive seeds from becoming small consecutive states.
    explicit Random(uint64_t seed)
        : m_state(seed * 2862933555777941757ULL + 3037000493ULL)
    {
    }
    // Both ends can be drawn, and hi must be at least lo, or the divisor may become 0.
    int64_t between(int64_t lo, int64_t hi)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + static_cast<int64_t>((m_state >> 33) % static_cast<uint64_t>(hi - lo + 1));
    }
    bool chance(int64_t percent) { return between(1, 100) <= percent; }

private:
    uint64_t m_state;
};

// A random diagram (nested subgraphs, parallel and backward edges, edge texts) taken through the
// layout's phases up to, but not including, ordering.
LayoutGraph graphBeforeOrdering(uint64_t seed, bool compound)
{
    Random random(seed);
    LayoutGraph input(GraphOptions{true, true, compound});
    const int64_t count = random.between(2, 24);
    std::vector<std::string> leaves;
    for (int64_t i = 0; i < count; ++i) {
        leaves.push_back("n" + std::to_string(i));
        input.setNode(leaves.back(), std::make_shared<LayeredNodeLabel>(static_cast<double>(random.between(10, 80)),
                                                                        static_cast<double>(random.between(10, 40))));
    }
    if (compound) {
        std::vector<std::string> subgraphs;
        const int64_t subgraphCount = random.between(1, 5);
        for (int64_t i = 0; i < subgraphCount; ++i) {
            subgraphs.push_back("S" + std::to_string(i));
            input.setNode(subgraphs.back(), std::make_shared<LayeredNodeLabel>(0, 0));
            // Choosing among earlier subgraphs only keeps the nesting free of cycles.
            if (i > 0 && random.chance(60))
                input.setParent(subgraphs.back(), subgraphs[static_cast<std::size_t>(random.between(0, i - 1))]);
        }
        for (const std::string &v : leaves) {
            if (random.chance(70))
                input.setParent(v, subgraphs[static_cast<std::size_t>(random.between(0, subgraphCount - 1))]);
        }
    }
    for (int64_t i = 0; i < count * 3 / 2; ++i) {
        int64_t a = random.between(0, count - 1);
        // Edges reach at most 6 leaves ahead and are capped at the last one: with 10 leaves, a = 8
        // and a draw of 5 give b = 9. When a == b the edge is a self loop, which removeSelfEdges
        // takes out below.
        int64_t b = std::min(count - 1, a + random.between(0, 6));
        if (random.chance(15))
            std::swap(a, b);
        auto label = std::make_shared<LayeredEdgeLabel>(random.chance(80) ? 1 : 2, random.between(1, 3));
        if (random.chance(30)) {
            label->width = static_cast<double>(random.between(10, 60));
            label->height = 12;
            // Relies on the enumerators of LabelPosition having the values 0 to 2.
            label->labelpos = static_cast<LayeredNodeLabel::LabelPosition>(random.between(0, 2));
        }
        input.setEdge(leaves[static_cast<std::size_t>(a)], leaves[static_cast<std::size_t>(b)], label,
                      "e" + std::to_string(i));
    }

    auto options = std::make_shared<LayoutOptions>();
    LayoutGraph g = LayeredLayout::buildLayoutGraph(input, options);
    LabelPasses::makeSpaceForEdgeLabels(g, *options);
    LabelPasses::removeSelfEdges(g);
    // Has to come before ranking, which needs a graph without cycles to give each edge its minimum
    // length.
    Acyclic::run(g, options->acyclicer);
    const NestingGraph::NestingOptions nesting = NestingGraph::run(g);
    // Ranking works on a copy without parent relations, and the ranks are then carried over by
    // name, since the steps below read them from g.
    LayoutGraph rankingCopy = GraphUtil::asNonCompoundGraph(g);
    Rank::run(rankingCopy, options->ranker, options->customRanker);
    for (const std::string &v : rankingCopy.nodes())
        g.node(v)->rank = rankingCopy.node(v)->rank;
    // The proxies stay in the graph while empty ranks are removed and ranks renumbered, so that
    // they move along with the other nodes. They are taken out only after that.
    LabelPasses::injectEdgeLabelProxies(g);
    GraphUtil::removeEmptyRanks(g);
    NestingGraph::cleanup(g, nesting);
    GraphUtil::normalizeRanks(g);
    LabelPasses::assignRankMinMax(g);
    LabelPasses::removeEdgeLabelProxies(g);
    // Splits long edges into chains of dummies; the returned names let the next step find a parent
    // for each chain.
    const std::vector<std::string> dummyChains = Normalize::run(g);
    ParentDummyChains::run(g, dummyChains);
    AddBorderSegments::run(g);
    return g;
}

// Keyed by name, so two snapshots can be compared whatever order the graph lists its nodes in.
std::map<std::string, int64_t> orders(const LayoutGraph &g)
{
    std::map<std::string, int64_t> result;
    for (const std::string &v : g.nodes())
        result[v] = g.node(v)->order;
    return result;
}

void setOrders(LayoutGraph &g, const std::map<std::string, int64_t> &values)
{
    for (const auto &[v, order] : values)
        g.node(v)->order = order;
}

// Ordering by layer graphs: initial order, then sweeps until four bring no fewer crossings.
void orderByLayerGraphs(LayoutGraph &g)
{
    const int64_t maxRank = GraphUtil::maxRank(g);
    std::vector<int64_t> downRanks;
    std::vector<int64_t> upRanks;
    // Rank 0 is left out of the downward sweep because nothing above it could guide its order; the
    // upward sweep leaves out the last rank likewise. With maxRank 3 the lists are 1, 2, 3 and 2,
    // 1, 0.
    for (int64_t r = 1; r <= maxRank; ++r)
        downRanks.push_back(r);
    for (int64_t r = maxRank - 1; r >= 0; --r)
        upRanks.push_back(r);
    auto down = Order::buildLayerGraphs(g, downRanks, BuildLayerGraph::inEdgesRelationship);
    auto up = Order::buildLayerGraphs(g, upRanks, BuildLayerGraph::outEdgesRelationship);
    Order::assignOrder(g, InitOrder::run(g));
    // Starting at the largest value lets the first sweep set best. The crossings of the initial
    // order itself are not counted.
    int64_t bestCount = std::numeric_limits<int64_t>::max();
    Layering best;
    // An improvement sets lastBest to -1 and the increment makes it 0, so the loop ends after four
    // sweeps in a row without one. Counts of 5, 3, 3, 4, 3, 3 stop after the sixth sweep and keep
    // the order of the second, as an equal count does not replace it.
    for (int64_t i = 0, lastBest = 0; lastBest < 4; ++i, ++lastBest) {
        // Runs through four variants in turn: up and down with the flag off, then up and down with
        // it on.
        Order::sweepLayerGraphs(g, i % 2 != 0 ? down : up, (i & 2) != 0);
        Layering layering = GraphUtil::buildLayerMatrix(g);
        const int64_t count = CrossCount::count(g, layering);
        if (count < bestCount) {
            lastBest = -1;
            best = std::move(layering);
            bestCount = count;
        }
    }
    // The last four sweeps have changed the orders without improving them, so the best layering is
    // put back.
    Order::assignOrder(g, best);
}

// x by the Brandes-Köpf steps one at a time.
BrandesKopf::XCoordinates positionXBySteps(const LayoutGraph &g, double nodesep, double edgesep,
                                           std::optional<LayoutOptions::Alignment> align)
{
    using namespace BrandesKopf;
    const Layering layering = GraphUtil::buildLayerMatrix(g);
    // Both kinds of conflict go into one set, found once on the unchanged layering and shared by
    // the four alignments.
    Conflicts conflicts;
    findType1Conflicts(g, layering, conflicts);
    findType2Conflicts(g, layering, conflicts);
    AlignmentCoordinates xss;
    for (const char vertical : {'u', 'd'}) {
        Layering adjusted = layering;
        // With the ranks reversed and successors as neighbours, the same alignment code works from
        // the bottom up.
        if (vertical == 'd')
            std::reverse(adjusted.begin(), adjusted.end());
        const NeighborFn neighbors = [&g, vertical](const std::string &v) {
            return (vertical == 'u' ? g.predecessors(v) : g.successors(v)).value_or(std::vector<std::string>{});
        };
        for (const char horizontal : {'l', 'r'}) {
            // The layers are mirrored in place after 'l' is done, so 'l' has to come first. The
            // outer loop starts from a new copy for 'd'.
            if (horizontal == 'r') {
                for (auto &layer : adjusted)
                    std::reverse(layer.begin(), layer.end());
            }
            const Alignment alignment = verticalAlignment(g, adjusted, conflicts, neighbors);
            XCoordinates xs = horizontalCompaction(g, adjusted, alignment.root, alignment.align, horizontal == 'r',
                                                   nodesep, edgesep);
            // Coordinates from mirrored layers grow towards the left; negating them restores the
            // direction, so 0 and 90 become 0 and -90.
            if (horizontal == 'r') {
                for (auto &entry : xs)
                    entry.second = -entry.second;
            }
            xss[std::string{vertical, horizontal}] = std::move(xs);
        }
    }
    const std::string reference = findSmallestWidthAlignment(g, xss);
    if (!reference.empty()) {
        // A copy, because alignCoordinates shifts the entries of xss in place while it still needs
        // the unshifted reference.
        const XCoordinates alignTo = xss.at(reference);
        alignCoordinates(xss, alignTo);
    }
    return balance(xss, align);
}

} // namespace

TEST(PhaseEquivalenceTest, OrderingMatchesTheLayerGraphSweeps)
{
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        for (const bool compound : {false, true}) {
            LayoutGraph g = graphBeforeOrdering(seed, compound);
            const auto before = orders(g);
            orderByLayerGraphs(g);
            const auto expected = orders(g);
            // The first ordering has changed the orders in g, so they are restored to give
            // Order::run the same starting point.
            setOrders(g, before);
            Order::run(g);
            EXPECT_EQ(orders(g), expected) << "seed " << seed << ", compound " << compound;
        }
    }
}

TEST(PhaseEquivalenceTest, XCoordinatesMatchTheBrandesKopfSteps)
{
    // Without a value the four alignments are balanced by their median; the other two entries each
    // ask for a single alignment.
    const std::optional<LayoutOptions::Alignment> aligns[] = {std::nullopt, LayoutOptions::Alignment::upLeft,
                                                              LayoutOptions::Alignment::downRight};
    for (uint64_t seed = 1; seed <= 15; ++seed) {
        for (const bool compound : {false, true}) {
            LayoutGraph g = graphBeforeOrdering(seed, compound);
            // The x steps read the layers from the order of the nodes, so ordering has to be done
            // first.
            Order::run(g);
            LayoutGraph flat = GraphUtil::asNonCompoundGraph(g);
            PositionY::run(flat, 50);
            for (const auto &align : aligns) {
                const auto expected = positionXBySteps(flat, 50, 20, align);
                const auto actual = BrandesKopf::positionX(flat, 50, 20, align);
                // Copied into maps sorted by name, so that the containers' own order does not
                // matter. The doubles must match exactly, which requires both ways to give the
                // same rounding.
                EXPECT_EQ(std::map(actual.begin(), actual.end()), std::map(expected.begin(), expected.end()))
                    << "seed " << seed << ", compound " << compound;
            }
        }
    }
}
