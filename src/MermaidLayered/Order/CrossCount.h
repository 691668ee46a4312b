#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mermaid::layered::CrossCount {

// The weighted number of edge crossings between consecutive layers of the layering; each crossing
// counts the product of the two edges' weights.
int64_t count(const LayoutGraph &g, const Layering &layering);
// The same over a layering of node indices.
int64_t countAt(const LayoutGraph &g, const IndexLayering &layering);

// The weighted crossings of the edges from northLayer into southLayer.
int64_t twoLayerCrossCount(const LayoutGraph &g, const std::vector<std::string> &northLayer,
                           const std::vector<std::string> &southLayer);

// Counts the crossings of many layerings of one graph whose edges stay the same (the ordering's
// sweeps change only the orders): each node's out-edges, with their heads and weights, are read
// from the graph once.
class Counter {
public:
    explicit Counter(const LayoutGraph &g);

    int64_t count(const IndexLayering &layering);
    int64_t twoLayers(const std::vector<int> &north, const std::vector<int> &south);

private:
    // Node v's out-edges as (head, weight), in edge order: [start[v], start[v + 1]).
    std::vector<int> m_start;
    std::vector<std::pair<int, int64_t>> m_out;
    // Each node's position in the south layer being counted, -1 elsewhere.
    std::vector<int64_t> m_southPos;
    std::vector<std::pair<int64_t, int64_t>> m_entries;
    std::vector<int64_t> m_tree;
};

} // namespace mermaid::layered::CrossCount
