#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <string>
#include <vector>

namespace mermaid::layered::Normalize {

// Splits every edge that spans more than one rank into a chain of "_d" dummies, one per rank
// crossed; the dummy on the edge's label rank carries the edge's text box. Returns the first dummy
// of every chain, in the order the edges were split.
std::vector<std::string> run(LayoutGraph &g);
// Joins one chain back into its edge: the dummies' centres become the route, the text dummy's
// centre the text position.
void undoChain(LayoutGraph &g, const std::string &firstDummy);
// Joins every chain back, in order.
void undo(LayoutGraph &g, const std::vector<std::string> &dummyChains);

} // namespace mermaid::layered::Normalize
