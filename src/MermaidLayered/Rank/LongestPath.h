#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

namespace mermaid::layered::LongestPath {

// Ranks every node reachable from a source as close to its successors as their minlens allow:
// sinks get 0, every other node a rank of 0 or below.
void run(LayoutGraph &g);

} // namespace mermaid::layered::LongestPath
