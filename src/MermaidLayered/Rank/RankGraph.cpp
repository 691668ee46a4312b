/*
 * Turns a layout graph into flat arrays that ranking code can walk by dense index. The constructor
 * numbers the nodes, copies the edges with those numbers, and packs in-edges and out-edges per
 * node. Ranks then change only in the rank array until writeRanks() puts them into the labels.
 * Edges added to the layout graph after construction do not show up here.
 */
#include "MermaidLayered/Rank/RankGraph.h"


namespace mermaid::layered {

namespace {

uint64_t endsKey(int v, int w)
{
    // Going through uint32_t keeps a negative w from sign-extending over v's half of the key. For
    // v = 2 and w = 3 the key is 0x0000000200000003.
    return (static_cast<uint64_t>(static_cast<uint32_t>(v)) << 32) | static_cast<uint32_t>(w);
}

} // namespace

RankGraph::RankGraph(const LayoutGraph &g)
{
    // Sized by the end of the index range rather than the node count, since it is looked up by the
    // graph's own indices.
    std::vector<int> dense(static_cast<std::size_t>(g.nodeIndexEnd()), -1);
    const auto n = static_cast<std::size_t>(g.nodeCount());
    names.reserve(n);
    labels.reserve(n);
    labelled.reserve(n);
    rank.reserve(n);
    g.forEachNodeAt([&](int v) {
        dense[static_cast<std::size_t>(v)] = static_cast<int>(names.size());
        names.push_back(g.nameAt(v));
        labels.push_back(g.labelAt(v));
        labelled.push_back(labels.back() != nullptr);
        rank.push_back(labels.back() ? labels.back()->rank : 0);
    });
    edges.reserve(static_cast<std::size_t>(g.edgeCount()));
    m_edgeByEnds.reserve(static_cast<std::size_t>(g.edgeCount()));
    g.forEachEdgeAt([&](int e) {
        EdgeEntry entry;
        entry.v = dense[static_cast<std::size_t>(g.tailAt(e))];
        entry.w = dense[static_cast<std::size_t>(g.headAt(e))];
        if (const auto &label = g.edgeLabelAt(e)) {
            entry.minlen = label->minlen;
            entry.weight = label->weight;
            entry.labelled = true;
        }
        // An existing key is left alone by emplace, so among parallel edges the first one stays
        // findable.
        m_edgeByEnds.emplace(endsKey(entry.v, entry.w), static_cast<int>(edges.size()));
        edges.push_back(entry);
    });
    // Counting sorts by tail and by head keep each node's edges in edge order.
    const auto pack = [&](std::vector<int> &start, std::vector<int> &list, std::vector<int> &others, bool byHead) {
        start.assign(n + 1, 0);
        // Counting one slot further on lets the running sum below yield start offsets: edge counts
        // 2, 0, 1 become 0, 2, 2, 3.
        for (const EdgeEntry &edge : edges)
            ++start[static_cast<std::size_t>(byHead ? edge.w : edge.v) + 1];
        for (std::size_t v = 1; v <= n; ++v)
            start[v] += start[v - 1];
        list.resize(edges.size());
        others.resize(edges.size());
        // A separate copy moves forward while filling, so the start offsets stay intact.
        std::vector<int> cursor(start.begin(), start.end() - 1);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const EdgeEntry &edge = edges[e];
            const auto at = static_cast<std::size_t>(cursor[static_cast<std::size_t>(byHead ? edge.w : edge.v)]++);
            list[at] = static_cast<int>(e);
            others[at] = byHead ? edge.v : edge.w;
        }
    };
    pack(m_inStart, m_in, m_inOther, true);
    pack(m_outStart, m_out, m_outOther, false);
}

int RankGraph::findEdge(int v, int w) const
{
    const auto found = m_edgeByEnds.find(endsKey(v, w));
    return found == m_edgeByEnds.end() ? -1 : found->second;
}

void RankGraph::writeRanks() const
{
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i])
            labels[i]->rank = rank[i];
    }
}

} // namespace mermaid::layered
