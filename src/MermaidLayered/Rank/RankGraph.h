#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <memory>
#include <span>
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
    bool nameLess(int a, int b) const { return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)]; }
    // Copies the ranks into the node labels.
    void writeRanks() const;

    std::vector<std::string> names;
    std::vector<std::shared_ptr<LayeredNodeLabel>> labels;
    std::vector<bool> labelled;
    std::vector<int64_t> rank;
    std::vector<EdgeEntry> edges;

    // The edges into and out of v, in edge order, and beside them the other end of each.
    std::span<const int> inEdges(int v) const { return span(m_inStart, m_in, v); }
    std::span<const int> outEdges(int v) const { return span(m_outStart, m_out, v); }
    std::span<const int> inTails(int v) const { return span(m_inStart, m_inOther, v); }
    std::span<const int> outHeads(int v) const { return span(m_outStart, m_outOther, v); }

private:
    static std::span<const int> span(const std::vector<int> &start, const std::vector<int> &list, int v)
    {
        const auto i = static_cast<std::size_t>(v);
        return {list.data() + start[i], static_cast<std::size_t>(start[i + 1] - start[i])};
    }

    // Each node's edges packed: node v's are [start[v], start[v + 1]) of the list.
    std::vector<int> m_inStart;
    std::vector<int> m_in;
    std::vector<int> m_inOther;
    std::vector<int> m_outStart;
    std::vector<int> m_out;
    std::vector<int> m_outOther;
    std::unordered_map<uint64_t, int> m_edgeByEnds;
};

namespace LongestPath {
// Longest-path ranking on the indexed view (see LongestPath::run).
void runIndexed(RankGraph &g);
} // namespace LongestPath

} // namespace mermaid::layered
