#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <vector>

namespace mermaid::layered::RankUtil {

// rank(w) − rank(v) − minlen; 0 when a node label or the edge label is missing.
int64_t slack(const LayoutGraph &g, const Edge &edge);
bool isTight(const LayoutGraph &g, const Edge &edge);
// The edges of g, in edge order, whose slack is 0.
std::vector<Edge> tightEdges(const LayoutGraph &g);

} // namespace mermaid::layered::RankUtil
