#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"
#include "MermaidLayered/Rank/FeasibleTree.h"
#include "MermaidLayered/Rank/RankGraph.h"

#include <cstdint>
#include <optional>

namespace mermaid::layered::NetworkSimplex {

// Ranks g so that the sum of weight × length over all edges is small while every edge keeps its
// minlen: a tight spanning tree of the simplified graph, then exchanges of a tree edge with a
// negative cut value for the non-tree edge of least slack across it, until no cut value is
// negative. The exchanges are capped (far above what a diagram needs); when the cap is reached the
// current ranks, which respect every minlen, are kept.
void run(LayoutGraph &g);

// The steps of run(), on the tree of the indexed simplified graph g.

// Numbers the tree in postorder from root (the tree's first node when absent): lim counts from 1,
// low is the smallest lim in a node's subtree; also records each node's parent and the tree edge
// to it.
void initLowLimValues(FeasibleTree::Tree &t, std::optional<int> root = std::nullopt);
// The cut value of every tree edge, children before parents.
void initCutValues(FeasibleTree::Tree &t, const RankGraph &g);
// The cut value of the tree edge between child and its parent.
int64_t calcCutValue(const FeasibleTree::Tree &t, const RankGraph &g, int child);
// The first tree edge, in the order added, with a negative cut value; none when optimal.
std::optional<int> leaveEdge(const FeasibleTree::Tree &t);
// For a leaving tree edge: of the graph edges that run from the part of the tree without the
// leaving edge's tail end to the part with it, the one of least slack (the first in edge order
// among equals); none when there is none.
std::optional<int> enterEdge(const FeasibleTree::Tree &t, const RankGraph &g, int leaving);
// Replaces the leaving tree edge by the entering graph edge, then brings the numbering, the cut
// values and the ranks up to date.
void exchange(FeasibleTree::Tree &t, RankGraph &g, int leaving, int entering);

} // namespace mermaid::layered::NetworkSimplex
