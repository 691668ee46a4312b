#pragma once

#include <vector>

namespace mermaid::layered {

// Left-to-right constraints between sibling subgraphs found during one ordering sweep, between
// layout node indices: an edge S1 -> S2 means S1 was placed left of S2. A simple directed graph
// that lists each node's heads in the order the edges were added.
class ConstraintGraph {
public:
    // Adds the edge unless it exists.
    void setEdge(int from, int to);
    void removeEdge(int from, int to);
    bool hasEdge(int from, int to) const;
    // The heads of from's edges, in the order added; null when it has none.
    const std::vector<int> *heads(int from) const
    {
        const auto i = static_cast<std::size_t>(from);
        return from >= 0 && i < m_heads.size() && !m_heads[i].empty() ? &m_heads[i] : nullptr;
    }
    bool empty() const { return m_edgeCount == 0; }
    int edgeCount() const { return m_edgeCount; }

private:
    // By tail node.
    std::vector<std::vector<int>> m_heads;
    int m_edgeCount = 0;
};

} // namespace mermaid::layered
