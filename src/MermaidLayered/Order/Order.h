#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"
#include "MermaidLayered/Order/BuildLayerGraph.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mermaid::layered::Order {

using CustomOrder = std::function<void(LayoutGraph &, const Layering &)>;

// Orders the nodes of every rank to reduce crossings: an initial depth-first order, then alternating
// barycenter sweeps down and up; the layering with the fewest weighted crossings is written into the
// nodes' order. With a custom order hook, the hook alone decides the orders.
void run(LayoutGraph &g, bool disableOptimization = false, const CustomOrder &customOrder = nullptr);

// One layer graph per given rank, in the order of the ranks.
std::vector<BuildLayerGraph::LayerGraph> buildLayerGraphs(const LayoutGraph &g, const std::vector<int64_t> &ranks,
                                                          const std::string &relationship);

// Writes each node's index in its layer as its order; nodes not in the layering keep theirs.
void assignOrder(LayoutGraph &g, const Layering &layering);
void assignOrderAt(LayoutGraph &g, const IndexLayering &layering);

} // namespace mermaid::layered::Order
