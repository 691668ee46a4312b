#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace mermaid::layered::NetworkSimplex {

// What a run went through, for tests: the tree's numbering and cut values before the first
// exchange and at the end, keyed by node name and by the tree edge's two ends in name order.
struct Trace {
    std::map<std::string, int64_t> initialLim;
    std::map<std::pair<std::string, std::string>, int64_t> initialCutValues;
    std::map<std::pair<std::string, std::string>, int64_t> finalCutValues;
    int64_t exchanges = 0;
    bool stoppedByCap = false;
    // When set, every exchange is also done by renumbering, recomputing every cut value and
    // re-ranking from scratch, and differences are counted.
    bool verifyExchanges = false;
    int64_t verifyMismatches = 0;
};

// Ranks g so that the sum of weight × length over all edges is small while every edge keeps its
// minlen. Works on a simplified copy; the exchanges are capped, and when the cap is reached the
// current ranks, which respect every minlen, are kept.
void run(LayoutGraph &g, Trace *trace = nullptr);

// The largest number of exchanges for a graph of this size.
int64_t exchangeCap(int64_t nodes, int64_t edges);

} // namespace mermaid::layered::NetworkSimplex
