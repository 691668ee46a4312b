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

// The weighted crossings of the edges from northLayer into southLayer.
int64_t twoLayerCrossCount(const LayoutGraph &g, const std::vector<std::string> &northLayer,
                           const std::vector<std::string> &southLayer);

// The weighted crossings of edges given as (position of the head in a south layer of southCount
// nodes, weight), listed by tail in north-layer order and, per tail, by head position. `tree` is
// scratch space for the accumulator tree, reused across calls.
int64_t accumulatedCrossings(const std::vector<std::pair<int64_t, int64_t>> &entries, std::size_t southCount,
                             std::vector<int64_t> &tree);

} // namespace mermaid::layered::CrossCount
