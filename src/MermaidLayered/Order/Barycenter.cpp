/*
 * Computes barycenters for nodes of a layout graph by copying them and their in-edges into a
 * temporary layer graph, and combines two entries into one. calculate() leaves the averaging to
 * SortSubgraph and translates between node indices and local nodes around it.
 */
#include "MermaidLayered/Order/Barycenter.h"

#include "MermaidLayered/Order/SortSubgraph.h"

namespace mermaid::layered::Barycenter {

std::vector<Entry> calculate(const LayoutGraph &g, const std::vector<int> &movable)
{
    // The movable nodes as a layer graph of their own, counted as the twin sort counts them.
    BuildLayerGraph::LayerGraph lg;
    std::vector<int> local(static_cast<std::size_t>(g.nodeIndexEnd()), BuildLayerGraph::none);
    // Enters a node on first use, so a tail shared by several edges gets one local node.
    const auto localOf = [&](int v) {
        int &at = local[static_cast<std::size_t>(v)];
        if (at == BuildLayerGraph::none) {
            const auto &label = g.labelAt(v);
            at = lg.addNode(v, label ? label->order : 0);
            lg.setLabelled(at, label != nullptr);
        }
        return at;
    };
    // Movable nodes are entered before the tails of their edges, so they take the first local
    // numbers in their given order.
    std::vector<int> movableLocal;
    for (const int v : movable)
        movableLocal.push_back(localOf(v));
    for (const int v : movable) {
        g.forEachInEdgeAt(v, [&](int e) {
            const auto &label = g.edgeLabelAt(e);
            lg.addEdge(localOf(g.tailAt(e)), localOf(v), label ? label->weight : 0);
        });
    }
    lg.finish();
    std::vector<Entry> entries = SortSubgraph::calculateLayerBarycenters(lg, movableLocal);
    for (Entry &entry : entries) {
        entry.v = lg.node(entry.v);
        entry.i = 0;
    }
    return entries;
}

void merge(Entry &target, const Entry &other)
{
    if (!other.barycenter)
        return;
    if (!target.barycenter) {
        target.barycenter = other.barycenter;
        target.weight = other.weight;
        return;
    }
    // Barycenter 2 with weight 1 and barycenter 5 with weight 2 give (5 * 2 + 1 * 2) / 3 = 4, with
    // weight 3.
    const int64_t weight = target.weight + other.weight;
    target.barycenter = (*other.barycenter * static_cast<double>(other.weight)
                         + static_cast<double>(target.weight) * *target.barycenter)
                        / static_cast<double>(weight);
    target.weight = weight;
}

} // namespace mermaid::layered::Barycenter
