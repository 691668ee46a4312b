#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

namespace mermaid::layered::AddBorderSegments {

// Gives every compound node with a rank span a chain of "_bl" and a chain of "_br" border nodes,
// one per rank it spans. Inner compound nodes are handled before the nodes that contain them.
void run(LayoutGraph &g);

} // namespace mermaid::layered::AddBorderSegments
