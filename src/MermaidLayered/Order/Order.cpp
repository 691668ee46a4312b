/*
 * Chooses an order for the nodes of each rank by repeated sweeps and keeps the layering with the
 * fewest weighted crossings. The layer graphs are built once, an initial order is written to the
 * graph, and the sweeps then work on a separate array of orders, which each layer graph reads
 * before its sort and updates after it. After each sweep the layers are re-sorted from that array
 * and counted. The graph's labels are written again only at the end.
 */
#include "MermaidLayered/Order/Order.h"

#include "MermaidLayered/Order/AddSubgraphConstraints.h"
#include "MermaidLayered/Order/CrossCount.h"
#include "MermaidLayered/Order/InitOrder.h"
#include "MermaidLayered/Order/SortSubgraph.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <limits>

namespace mermaid::layered::Order {

namespace {

// The orders of a layout graph's nodes by node index, and which nodes have a label to hold one.
struct NodeOrders {
    std::vector<int64_t> order;
    std::vector<bool> labelled;
};

// Re-sorts every layer graph in turn against its already placed neighbouring rank.
void sweepLayerGraphs(NodeOrders &orders, std::vector<BuildLayerGraph::LayerGraph> &layerGraphs, bool biasRight);

} // namespace

void run(LayoutGraph &g, bool disableOptimization, const CustomOrder &customOrder)
{
    // The hook receives the initial layering by name; no order is assigned before or after it
    // here.
    if (customOrder) {
        customOrder(g, InitOrder::run(g));
        return;
    }

    const int64_t maxRank = GraphUtil::maxRank(g);
    std::vector<int64_t> downRanks;
    std::vector<int64_t> upRanks;
    // With maxRank 3 the down sweep visits ranks 1, 2, 3 and the up sweep 2, 1, 0, so each rank
    // follows the neighbour it is sorted against. With maxRank 0 both lists stay empty.
    if (maxRank > 0) {
        for (int64_t r = 1; r <= maxRank; ++r)
            downRanks.push_back(r);
        for (int64_t r = maxRank - 1; r >= 0; --r)
            upRanks.push_back(r);
    }
    std::vector<BuildLayerGraph::LayerGraph> downLayerGraphs;
    std::vector<BuildLayerGraph::LayerGraph> upLayerGraphs;
    {
        // Gone again before the sweeps, which need the room.
        BuildLayerGraph::Batch batch(g);
        downLayerGraphs = batch.buildAll(downRanks, BuildLayerGraph::inEdgesRelationship);
        upLayerGraphs = batch.buildAll(upRanks, BuildLayerGraph::outEdgesRelationship);
    }

    IndexLayering layering = InitOrder::layersAt(g);
    assignOrderAt(g, layering);
    if (disableOptimization)
        return;

    // The sweeps change only orders: they work on a packed copy of them, by node index, and the
    // layers keep the same members throughout.
    NodeOrders orders;
    orders.order.assign(static_cast<std::size_t>(g.nodeIndexEnd()), 0);
    orders.labelled.assign(static_cast<std::size_t>(g.nodeIndexEnd()), false);
    g.forEachNodeAt([&](int v) {
        if (const auto &label = g.labelAt(v)) {
            orders.order[static_cast<std::size_t>(v)] = label->order;
            orders.labelled[static_cast<std::size_t>(v)] = true;
        }
    });
    const std::vector<int64_t> initialOrders = orders.order;
    layering = GraphUtil::layerMatrixAt(g);
    std::vector<int> placed;

    CrossCount::Counter crossings(g);
    // The initial layering is not counted, so starting from the largest value lets the first sweep
    // set the first best.
    int64_t bestCount = std::numeric_limits<int64_t>::max();
    IndexLayering best = layering;
    // Ends after four sweeps in a row without a strictly lower count; -1 becomes 0 by the loop's
    // increment. The direction alternates with i and the bias changes every two sweeps, so four
    // sweeps cover each combination once: up and down with left bias, then up and down with right
    // bias.
    for (int64_t i = 0, lastBest = 0; lastBest < 4; ++i, ++lastBest) {
        sweepLayerGraphs(orders, i % 2 != 0 ? downLayerGraphs : upLayerGraphs, (i & 2) != 0);
        for (auto &layer : layering)
            GraphUtil::sortLayerByOrder(layer, placed, [&orders](int v) { return orders.order[static_cast<std::size_t>(v)]; });
        const int64_t count = crossings.count(layering);
        if (count < bestCount) {
            lastBest = -1;
            best = layering;
            bestCount = count;
        }
    }
    // Nodes outside the layers keep the order of the last sweep, so this must come before the best
    // layering is assigned over it. Sweeps change the orders of labelled nodes only, so a changed
    // order implies a label to write to.
    for (std::size_t v = 0; v < initialOrders.size(); ++v) {
        if (orders.order[v] != initialOrders[v])
            g.labelAt(static_cast<int>(v))->order = orders.order[v];
    }
    assignOrderAt(g, best);
}

std::vector<BuildLayerGraph::LayerGraph> buildLayerGraphs(const LayoutGraph &g, const std::vector<int64_t> &ranks,
                                                          const std::string &relationship)
{
    return BuildLayerGraph::buildAll(g, ranks, relationship);
}

void assignOrder(LayoutGraph &g, const Layering &layering)
{
    assignOrderAt(g, GraphUtil::indicesOf(g, layering));
}

void assignOrderAt(LayoutGraph &g, const IndexLayering &layering)
{
    for (const auto &layer : layering) {
        for (std::size_t i = 0; i < layer.size(); ++i) {
            // A skipped entry still uses up its position, so the nodes after it keep their index
            // in the layer.
            if (layer[i] == LayoutGraph::none)
                continue;
            if (const auto &label = g.labelAt(layer[i]))
                label->order = static_cast<int64_t>(i);
        }
    }
}

namespace {

void sweepLayerGraphs(NodeOrders &orders, std::vector<BuildLayerGraph::LayerGraph> &layerGraphs, bool biasRight)
{
    // One constraint graph serves the whole sweep, so the subgraph order found on one rank binds
    // the ranks sorted after it; the next sweep starts without constraints.
    ConstraintGraph cg;
    SortSubgraph::Sorter sorter;
    const auto labelled = [&orders](int node) {
        return node != BuildLayerGraph::none && orders.labelled[static_cast<std::size_t>(node)];
    };
    for (BuildLayerGraph::LayerGraph &lg : layerGraphs) {
        // The neighbouring rank may have been re-sorted earlier in this sweep.
        for (int v = 0; v < lg.size(); ++v) {
            // The root and unlabelled nodes have no entry to read, so they keep the order held in
            // the layer graph.
            if (labelled(lg.node(v)))
                lg.setOrder(v, orders.order[static_cast<std::size_t>(lg.node(v))]);
        }
        // The result belongs to the sorter and is overwritten by its next sort, so it is used up
        // within this pass.
        const SortSubgraph::Result &sorted = sorter.sort(lg, lg.root, cg, biasRight);
        for (std::size_t i = 0; i < sorted.vs.size(); ++i) {
            const int v = sorted.vs[i];
            const auto order = static_cast<int64_t>(i);
            lg.setOrder(v, order);
            if (labelled(lg.node(v)))
                orders.order[static_cast<std::size_t>(lg.node(v))] = order;
        }
        AddSubgraphConstraints::run(lg, cg, sorted.vs);
    }
}

} // namespace

} // namespace mermaid::layered::Order
