#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <optional>

namespace mermaid::layered::Position {

// Gives every node that is not a compound node its centre: y from its rank, x by Brandes-Köpf.
void run(LayoutGraph &g, double nodesep, double edgesep, double ranksep,
         std::optional<LayoutOptions::Alignment> align = std::nullopt);

} // namespace mermaid::layered::Position
