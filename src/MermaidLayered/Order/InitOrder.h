#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

namespace mermaid::layered::InitOrder {

// The initial layering: a depth-first walk along successors from the leaf nodes, taken by rising
// rank, appends each node to its rank's layer when first reached.
Layering run(const LayoutGraph &g);
// The same layering as node indices.
IndexLayering layersAt(const LayoutGraph &g);

} // namespace mermaid::layered::InitOrder
