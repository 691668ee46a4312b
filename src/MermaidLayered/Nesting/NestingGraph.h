#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mermaid::layered::NestingGraph {

// What run() added, for cleanup().
struct NestingOptions {
    std::optional<std::string> nestingRoot;
    int64_t nodeRankFactor = 1;
};

// Adds the nesting root, a top and a bottom border node per compound node, and the edges that keep
// each subgraph's members between its borders; multiplies every existing minlen by the factor.
NestingOptions run(LayoutGraph &g);
// Removes the root and the nesting edges again; border nodes stay.
void cleanup(LayoutGraph &g, const NestingOptions &options);

} // namespace mermaid::layered::NestingGraph
