#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mermaid::layered {

// The ranking phases' working view of a layout graph: nodes and edges numbered densely in the
// graph's node and edge orders, with ranks in a plain array. Ranks are written back with
// writeRanks().
class RankGraph {
public:
    struct EdgeEntry {
        int v = 0;
        int w = 0;
        int64_t minlen = 1;
        int64_t weight = 1;
        bool labelled = false;
    };

    explicit RankGraph(const LayoutGraph &g);

    int nodeCount() const { return static_cast<int>(names.size()); }
    // rank(w) − rank(v) − minlen; 0 when a node label or the edge label is missing.
    int64_t slack(int edge) const
    {
        const EdgeEntry &e = edges[static_cast<std::size_t>(edge)];
        if (!e.labelled || !labelled[static_cast<std::size_t>(e.v)] || !labelled[static_cast<std::size_t>(e.w)])
            return 0;
        return rank[static_cast<std::size_t>(e.w)] - rank[static_cast<std::size_t>(e.v)] - e.minlen;
    }
    // The index of the first edge from v to w, or −1.
    int findEdge(int v, int w) const;
    // Whether a's name sorts before b's in byte order.
    bool nameLess(int a, int b) const { return nameOrder[static_cast<std::size_t>(a)] < nameOrder[static_cast<std::size_t>(b)]; }
    // Copies the ranks into the node labels.
    void writeRanks() const;

    std::vector<std::string> names;
    std::vector<std::shared_ptr<LayeredNodeLabel>> labels;
    std::vector<bool> labelled;
    std::vector<int64_t> rank;
    std::vector<EdgeEntry> edges;
    std::vector<std::vector<int>> in;
    std::vector<std::vector<int>> out;
    std::vector<int> nameOrder;

private:
    std::unordered_map<uint64_t, int> m_edgeByEnds;
};

namespace LongestPath {
// Longest-path ranking on the indexed view (see LongestPath::run).
void runIndexed(RankGraph &g);
} // namespace LongestPath

} // namespace mermaid::layered
