#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <functional>

namespace mermaid::layered::Rank {

// Ranks g: with a custom ranker only that; otherwise by the chosen algorithm.
void run(LayoutGraph &g, LayoutOptions::RankingAlgorithm algorithm,
         const std::function<void(LayoutGraph &)> &customRanker = nullptr);

} // namespace mermaid::layered::Rank
