#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <string>
#include <vector>

namespace mermaid::layered::ParentDummyChains {

// Puts the dummies of every chain into the subgraphs its edge passes through: up from the source
// to the lowest common ancestor of both ends, then down to the target, each dummy in the deepest
// subgraph whose rank range covers it.
void run(LayoutGraph &g, const std::vector<std::string> &dummyChains);

} // namespace mermaid::layered::ParentDummyChains
