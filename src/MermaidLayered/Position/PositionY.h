#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

namespace mermaid::layered::PositionY {

// Gives every node of a rank the same centre y: ranks are stacked by their tallest node, ranksep apart.
// Compound nodes (those with children) are left out.
void run(LayoutGraph &g, double ranksep);

} // namespace mermaid::layered::PositionY
