/*
 * Holds the shared helpers of the layout steps: deriving simpler graphs, turning ranks and orders
 * into layers, shifting and compacting ranks, and creating uniquely named border nodes. Ranks and
 * orders live in the node labels, so the layer builders only read them while the rank helpers
 * change them in place. Layers are built as node indices first, and names are looked up from those
 * when a caller wants them. Nodes without a label are skipped wherever a rank is needed. The id
 * counter is the one piece of state shared between calls.
 */
#include "MermaidLayered/Util/GraphUtil.h"

#include "MermaidLayered/Layout/LabelInternals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>

namespace mermaid::layered::GraphUtil {

namespace {

// Atomic, so concurrent callers draw different numbers. Relaxed order is enough because no other
// data is published through the counter.
std::atomic<int64_t> nodeIdCounter{0};

// Decides which nodes may set the lowest rank: those without a dummy kind, and edge and edge label
// dummies. Others, such as border nodes, are left out.
bool countsForNormalizing(const LayeredNodeLabel &label)
{
    using Dummy = LayeredNodeLabel::DummyType;
    const auto &dummy = internal(label).dummy;
    return !dummy || *dummy == Dummy::edge || *dummy == Dummy::edgeLabel;
}

} // namespace

std::string uniqueId(std::string_view prefix)
{
    // fetch_add returns the value before the addition, so the first number after a reset is 1.
    const int64_t number = nodeIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Numbering begins again at 1, so names given out earlier can come up again for the same prefix.
void resetIdCounter()
{
    nodeIdCounter.store(0, std::memory_order_relaxed);
}

// Keeps only leaf nodes, and only the edges with a leaf at both ends; an edge touching a node that
// has children is dropped. Edge names are passed on so that parallel edges stay distinct in a
// multigraph.
LayoutGraph asNonCompoundGraph(const LayoutGraph &g)
{
    LayoutGraph result(GraphOptions{.directed = g.isDirected(), .multigraph = g.isMultigraph(), .compound = false});
    result.setGraph(g.graph());
    g.forEachNodeAt([&](int v) {
        if (g.isLeafAt(v))
            result.setNode(g.nameAt(v), g.labelAt(v));
    });
    g.forEachEdgeAt([&](int e) {
        if (g.isLeafAt(g.tailAt(e)) && g.isLeafAt(g.headAt(e)))
            result.setEdge(g.nameAt(g.tailAt(e)), g.nameAt(g.headAt(e)), g.edgeLabelAt(e), g.edgeNameAt(e));
    });
    return result;
}

LayoutGraph simplify(const LayoutGraph &g)
{
    LayoutGraph result(GraphOptions{.directed = g.isDirected(), .multigraph = false, .compound = false});
    result.setGraph(g.graph());
    // Maps g's node indices to those of the result, since the two graphs number their nodes
    // independently.
    std::vector<int> copyOf(static_cast<std::size_t>(g.nodeIndexEnd()), LayoutGraph::none);
    g.forEachNodeAt(
        [&](int v) { copyOf[static_cast<std::size_t>(v)] = result.ensureNode(g.nameAt(v), g.labelAt(v)); });
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        const int v = copyOf[static_cast<std::size_t>(g.tailAt(e))];
        const int w = copyOf[static_cast<std::size_t>(g.headAt(e))];
        const int existing = result.findEdgeAt(v, w, std::nullopt);
        if (existing != LayoutGraph::none) {
            if (label) {
                // Parallel edges merge into one that pulls with their total weight and satisfies
                // the strictest minlen: weights 1 and 2 with minlens 1 and 3 give weight 3 and
                // minlen 3. A further edge without a label adds nothing.
                const auto &merged = result.edgeLabelAt(existing);
                merged->weight += label->weight;
                merged->minlen = std::max(merged->minlen, label->minlen);
            }
        } else {
            // The edge gets a new label of its own, so the merging above does not alter the labels
            // in g.
            result.setEdgeAt(v, w,
                             std::make_shared<LayeredEdgeLabel>(label ? label->minlen : 1, label ? label->weight : 1));
        }
    });
    return result;
}

IndexLayering layerMatrixAt(const LayoutGraph &g, bool leavesOnly)
{
    // One walk over the labels takes each counted node's rank and order; the rest works on that.
    struct Taken {
        int v;
        int64_t rank;
        int64_t order;
    };
    std::vector<Taken> taken;
    taken.reserve(static_cast<std::size_t>(g.nodeCount()));
    // Starting at 0 gives at least one layer, even for an empty graph. Nodes of negative rank are
    // not taken, as they would have no layer to index.
    int64_t top = 0;
    g.forEachNodeAt([&](int v) {
        const auto &label = g.labelAt(v);
        if (!label || (leavesOnly && !g.isLeafAt(v)))
            return;
        top = std::max(top, label->rank);
        if (label->rank >= 0)
            taken.push_back(Taken{v, label->rank, label->order});
    });
    const auto rankCount = static_cast<std::size_t>(top) + 1;
    std::vector<std::size_t> sizes(rankCount, 0);
    for (const Taken &node : taken)
        ++sizes[static_cast<std::size_t>(node.rank)];
    IndexLayering layers(rankCount);
    for (std::size_t r = 0; r < rankCount; ++r)
        layers[r].reserve(sizes[r]);
    // The layers first hold places in taken, sorted by the orders taken beside them; places grow
    // with node indices, so ties by place are ties by index. Then the places become nodes.
    std::vector<int> placed;
    for (std::size_t k = 0; k < taken.size(); ++k)
        layers[static_cast<std::size_t>(taken[k].rank)].push_back(static_cast<int>(k));
    for (auto &layer : layers) {
        sortLayerByOrder(layer, placed, [&taken](int k) { return taken[static_cast<std::size_t>(k)].order; });
        // For example, nodes 4 and 7 on one rank with orders 1 and 0 hold places 0 and 1, sort to
        // 1, 0 and end as 7, 4.
        for (int &k : layer)
            k = taken[static_cast<std::size_t>(k)].v;
    }
    return layers;
}

Layering buildLayerMatrix(const LayoutGraph &g)
{
    return namesOf(g, layerMatrixAt(g));
}

Layering namesOf(const LayoutGraph &g, const IndexLayering &layering)
{
    Layering result;
    result.reserve(layering.size());
    for (const auto &layer : layering) {
        std::vector<std::string> names;
        names.reserve(layer.size());
        for (const int v : layer)
            names.push_back(g.nameAt(v));
        result.push_back(std::move(names));
    }
    return result;
}

IndexLayering indicesOf(const LayoutGraph &g, const Layering &layering)
{
    IndexLayering result;
    result.reserve(layering.size());
    for (const auto &layer : layering) {
        std::vector<int> indices;
        indices.reserve(layer.size());
        for (const std::string &v : layer)
            indices.push_back(g.indexOf(v));
        result.push_back(std::move(indices));
    }
    return result;
}

void normalizeRanks(LayoutGraph &g)
{
    std::optional<int64_t> lowest;
    g.forEachNodeAt([&](int v) {
        const auto &label = g.labelAt(v);
        if (label && countsForNormalizing(*label))
            lowest = lowest ? std::min(*lowest, label->rank) : label->rank;
    });
    if (!lowest)
        return;
    // Every labelled node shifts by the same amount, so rank differences survive: ranks -2 and 1
    // become 0 and 3. Nodes that did not count for the minimum move as well and may end below 0.
    g.forEachNodeAt([&](int v) {
        if (const auto &label = g.labelAt(v))
            label->rank -= *lowest;
    });
}

void removeEmptyRanks(LayoutGraph &g)
{
    bool anyChildren = false;
    g.forEachNodeAt([&](int v) { anyChildren = anyChildren || !g.isLeafAt(v); });
    // Ranks stay untouched as soon as a compound graph has a node with children.
    if (g.isCompound() && anyChildren)
        return;
    std::optional<int64_t> offset;
    int64_t highest = 0;
    g.forEachNodeAt([&](int v) {
        if (const auto &label = g.labelAt(v)) {
            // Must come before offset is set, because an empty offset marks the first label seen.
            // With ranks -5 and -3 highest then becomes -3 instead of staying at the initial 0.
            highest = offset ? std::max(highest, label->rank) : label->rank;
            offset = offset ? std::min(*offset, label->rank) : label->rank;
        }
    });
    if (!offset)
        return;
    std::vector<std::vector<LayeredNodeLabel *>> layers(static_cast<std::size_t>(highest - *offset) + 1);
    g.forEachNodeAt([&](int v) {
        if (const auto &label = g.labelAt(v))
            layers[static_cast<std::size_t>(label->rank - *offset)].push_back(label.get());
    });

    // With a factor of 1 the remainder test below never holds, so no rank is removed.
    int64_t factor = 1;
    if (const auto options = g.graphLabelAs<LayoutOptions>())
        factor = LabelInternals::nodeRankFactor(*options);

    int64_t delta = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].empty()) {
            // Empty ranks at multiples of factor are kept; the other empty ones close up. With
            // factor 2 and nodes on ranks 0 and 4, ranks 1 and 3 go and rank 2 stays, so the last
            // node moves to rank 2. The zero check guards the remainder against division by zero.
            if (factor != 0 && static_cast<int64_t>(i) % factor != 0)
                --delta;
        } else if (delta != 0) {
            for (LayeredNodeLabel *label : layers[i])
                label->rank += delta;
        }
    }
}

int64_t maxRank(const LayoutGraph &g)
{
    // Also the result when no node has a label; subtracting from it would overflow, so such a
    // graph needs handling before any arithmetic.
    int64_t result = std::numeric_limits<int64_t>::min();
    g.forEachNodeAt([&](int v) {
        if (const auto &label = g.labelAt(v))
            result = std::max(result, label->rank);
    });
    return result;
}

LayeredEdgeLabel::Point intersectRect(double x, double y, double width, double height,
                                      const LayeredEdgeLabel::Point &point)
{
    const double dx = point.x - x;
    const double dy = point.y - y;
    // A point at the centre gives no direction in which to leave the rectangle.
    if (dx == 0 && dy == 0)
        throw GraphError::intersectionAtRectangleCenter();
    const double w = width * 0.5;
    const double h = height * 0.5;
    double sx = 0;
    double sy = 0;
    // Compares slopes by multiplying across, which avoids dividing by zero. For a 40 by 20 box at
    // the origin and the point (10, 30), 30 * 20 exceeds 10 * 10, so the line leaves through a
    // horizontal side at about (3.33, 10).
    if (std::abs(dy) * w > std::abs(dx) * h) {
        const double hh = dy < 0 ? -h : h;
        sx = hh * dx / dy;
        sy = hh;
    } else if (dx == 0) {
        // Only a box of width 0 gets here (the point lies straight above or below its centre):
        // the side rule would divide 0 by 0, so leave through the top or bottom side instead.
        sx = 0;
        sy = dy < 0 ? -h : h;
    } else {
        // For the same box and the point (30, 10), 10 * 20 is below 30 * 10, so the line leaves
        // through the right side at about (20, 6.67).
        const double ww = dx < 0 ? -w : w;
        sx = ww;
        sy = dy * ww / dx;
    }
    return LayeredEdgeLabel::Point{x + sx, y + sy};
}

std::string addBorderNode(LayoutGraph &g, std::string_view prefix, std::optional<int64_t> rank,
                          std::optional<int64_t> order)
{
    auto label = std::make_shared<LayeredNodeLabel>(0, 0);
    internal(*label).dummy = LayeredNodeLabel::DummyType::border;
    // A rank or order that is not given keeps the value the new label starts with.
    if (rank)
        label->rank = *rank;
    if (order)
        label->order = *order;
    std::string name = uniqueId(g, prefix);
    g.setNode(name, label);
    return name;
}

WeightMap successorWeights(const LayoutGraph &g)
{
    WeightMap result;
    g.forEachNodeAt([&](int v) {
        // Taking the entry before the edge walk gives a node without successors an empty row
        // instead of none.
        auto &entry = result[g.nameAt(v)];
        g.forEachOutEdgeAt(v, [&](int e) {
            const auto &label = g.edgeLabelAt(e);
            // Parallel edges add up, and one without a label counts as 1: weight 2 plus an
            // unlabelled edge gives 3.
            entry[g.nameAt(g.headAt(e))] += label ? label->weight : 1;
        });
    });
    return result;
}

// Mirrors successorWeights: the outer key is the head of an edge and the inner key its tail.
WeightMap predecessorWeights(const LayoutGraph &g)
{
    WeightMap result;
    g.forEachNodeAt([&](int v) {
        auto &entry = result[g.nameAt(v)];
        g.forEachInEdgeAt(v, [&](int e) {
            const auto &label = g.edgeLabelAt(e);
            entry[g.nameAt(g.tailAt(e))] += label ? label->weight : 1;
        });
    });
    return result;
}

std::vector<int64_t> range(int64_t n)
{
    return range(0, n, 1);
}

std::vector<int64_t> range(int64_t start, int64_t end)
{
    return range(start, end, 1);
}

// The end is excluded in both directions: from 5 to 0 by -2 gives 5, 3, 1. A step of 0 matches
// neither branch and yields an empty list instead of looping forever, as does a step pointing away
// from end.
std::vector<int64_t> range(int64_t start, int64_t end, int64_t step)
{
    std::vector<int64_t> result;
    if (step > 0) {
        for (int64_t i = start; i < end; i += step)
            result.push_back(i);
    } else if (step < 0) {
        for (int64_t i = start; i > end; i += step)
            result.push_back(i);
    }
    return result;
}

} // namespace mermaid::layered::GraphUtil
