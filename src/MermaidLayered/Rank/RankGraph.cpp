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
    : names(g.nodes())
{
    const std::size_t n = names.size();
    std::unordered_map<std::string, int> index;
    index.reserve(n);
    labels.reserve(n);
    labelled.reserve(n);
    rank.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        index.emplace(names[i], static_cast<int>(i));
        labels.push_back(g.node(names[i]));
        labelled.push_back(labels.back() != nullptr);
        rank.push_back(labels.back() ? labels.back()->rank : 0);
    }
    in.resize(n);
    out.resize(n);
    const auto all = g.edges();
    edges.reserve(all.size());
    for (const auto &e : all) {
        EdgeEntry entry;
        entry.v = index.at(e.v);
        entry.w = index.at(e.w);
        if (const auto label = g.edge(e)) {
            entry.minlen = label->minlen;
            entry.weight = label->weight;
            entry.labelled = true;
        }
        const int id = static_cast<int>(edges.size());
        edges.push_back(entry);
        out[static_cast<std::size_t>(entry.v)].push_back(id);
        in[static_cast<std::size_t>(entry.w)].push_back(id);
        m_edgeByEnds.emplace(endsKey(entry.v, entry.w), id);
    }
    std::vector<int> byName(n);
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [this](int a, int b) {
        return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
    });
    nameOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        nameOrder[static_cast<std::size_t>(byName[i])] = static_cast<int>(i);
}

std::vector<int> RankGraph::nodeEdges(int v) const
{
    std::vector<int> result = in[static_cast<std::size_t>(v)];
    for (int e : out[static_cast<std::size_t>(v)]) {
        if (edges[static_cast<std::size_t>(e)].w != v)
            result.push_back(e);
    }
    return result;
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
