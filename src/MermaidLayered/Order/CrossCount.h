#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <string>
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

} // namespace mermaid::layered::CrossCount
