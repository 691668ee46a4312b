#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

namespace mermaid::layered::PositionY {

// Gives every node of a rank the same centre y: ranks are stacked by their tallest node, ranksep apart.
// Compound nodes (those with children) are left out.
void run(LayoutGraph &g, double ranksep);
// The same with the layer matrix of g's nodes without children already at hand.
void run(LayoutGraph &g, double ranksep, const IndexLayering &layering);

} // namespace mermaid::layered::PositionY
