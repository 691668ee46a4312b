#include "MermaidLayered/Order/Order.h"

#include "MermaidLayered/Order/AddSubgraphConstraints.h"
#include "MermaidLayered/Order/CrossCount.h"
#include "MermaidLayered/Order/InitOrder.h"
#include "MermaidLayered/Order/SortSubgraph.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <limits>

namespace mermaid::layered::Order {

void run(LayoutGraph &g, bool disableOptimization, const CustomOrder &customOrder)
{
    if (customOrder) {
        customOrder(g, InitOrder::run(g));
        return;
    }

    const int64_t maxRank = GraphUtil::maxRank(g);
    std::vector<int64_t> downRanks;
    std::vector<int64_t> upRanks;
    if (maxRank > 0) {
        for (int64_t r = 1; r <= maxRank; ++r)
            downRanks.push_back(r);
        for (int64_t r = maxRank - 1; r >= 0; --r)
            upRanks.push_back(r);
    }
    auto downLayerGraphs = buildLayerGraphs(g, downRanks, BuildLayerGraph::inEdgesRelationship);
    auto upLayerGraphs = buildLayerGraphs(g, upRanks, BuildLayerGraph::outEdgesRelationship);

    IndexLayering layering = InitOrder::layersAt(g);
    assignOrderAt(g, layering);
    if (disableOptimization)
        return;

    CrossCount::Counter crossings(g);
    int64_t bestCount = std::numeric_limits<int64_t>::max();
    IndexLayering best = layering;
    for (int64_t i = 0, lastBest = 0; lastBest < 4; ++i, ++lastBest) {
        sweepLayerGraphs(g, i % 2 != 0 ? downLayerGraphs : upLayerGraphs, (i & 2) != 0);
        layering = GraphUtil::layerMatrixAt(g);
        const int64_t count = crossings.count(layering);
        if (count < bestCount) {
            lastBest = -1;
            best = std::move(layering);
            bestCount = count;
        }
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
            if (layer[i] == LayoutGraph::none)
                continue;
            if (const auto &label = g.labelAt(layer[i]))
                label->order = static_cast<int64_t>(i);
        }
    }
}

void sweepLayerGraphs(LayoutGraph &g, std::vector<BuildLayerGraph::LayerGraph> &layerGraphs, bool biasRight)
{
    ConstraintGraph cg;
    SortSubgraph::Sorter sorter;
    for (BuildLayerGraph::LayerGraph &lg : layerGraphs) {
        // The neighbouring rank may have been re-sorted earlier in this sweep.
        for (int v = 0; v < lg.size(); ++v) {
            if (lg.node(v) == BuildLayerGraph::none)
                continue;
            if (const auto &label = g.labelAt(lg.node(v)))
                lg.setOrder(v, label->order);
        }
        const SortSubgraph::Result &sorted = sorter.sort(lg, lg.root, cg, biasRight);
        for (std::size_t i = 0; i < sorted.vs.size(); ++i) {
            const int v = sorted.vs[i];
            const auto order = static_cast<int64_t>(i);
            lg.setOrder(v, order);
            if (lg.node(v) == BuildLayerGraph::none)
                continue;
            if (const auto &label = g.labelAt(lg.node(v)))
                label->order = order;
        }
        AddSubgraphConstraints::run(lg, cg, sorted.vs);
    }
}

} // namespace mermaid::layered::Order
