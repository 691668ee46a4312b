#include "MermaidLayered/Rank/RankGraph.h"

#include <algorithm>
#include <numeric>

namespace mermaid::layered {

namespace {

uint64_t endsKey(int v, int w)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(v)) << 32) | static_cast<uint32_t>(w);
}

} // namespace

RankGraph::RankGraph(const LayoutGraph &g)
{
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
    in.resize(n);
    out.resize(n);
    edges.reserve(static_cast<std::size_t>(g.edgeCount()));
    g.forEachEdgeAt([&](int e) {
        EdgeEntry entry;
        entry.v = dense[static_cast<std::size_t>(g.tailAt(e))];
        entry.w = dense[static_cast<std::size_t>(g.headAt(e))];
        if (const auto &label = g.edgeLabelAt(e)) {
            entry.minlen = label->minlen;
            entry.weight = label->weight;
            entry.labelled = true;
        }
        const int id = static_cast<int>(edges.size());
        edges.push_back(entry);
        out[static_cast<std::size_t>(entry.v)].push_back(id);
        in[static_cast<std::size_t>(entry.w)].push_back(id);
        m_edgeByEnds.emplace(endsKey(entry.v, entry.w), id);
    });
    std::vector<int> byName(n);
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [this](int a, int b) {
        return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
    });
    nameOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        nameOrder[static_cast<std::size_t>(byName[i])] = static_cast<int>(i);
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
