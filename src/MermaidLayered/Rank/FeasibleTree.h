#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mermaid::layered::FeasibleTree {

class TreeNodeLabel {
public:
    std::optional<std::string> parent;
    int64_t low = 0;
    int64_t lim = 0;
};

class TreeEdgeLabel {
public:
    int64_t cutvalue = 0;
};

// Undirected, simple and flat.
using TreeGraph = Graph<TreeNodeLabel, TreeEdgeLabel>;

// Grows a spanning tree of tight edges from the first node, shifting the tree's ranks until a
// boundary edge of least slack becomes tight. Stops early (without error) when g is not connected.
TreeGraph build(LayoutGraph &g);

} // namespace mermaid::layered::FeasibleTree
