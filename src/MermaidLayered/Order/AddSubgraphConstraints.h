#pragma once

#include "MermaidLayered/Order/BuildLayerGraph.h"
#include "MermaidLayered/Order/ConstraintGraph.h"

#include <vector>

namespace mermaid::layered::AddSubgraphConstraints {

// Records in cg, for the layer graph's nodes vs in their new left-to-right order, which sibling
// subgraph followed which: each time a parent's current child subgraph changes, an edge from the
// previous child to the new one (between the layout nodes they stand for).
void run(const BuildLayerGraph::LayerGraph &g, ConstraintGraph &cg, const std::vector<int> &vs);

} // namespace mermaid::layered::AddSubgraphConstraints
