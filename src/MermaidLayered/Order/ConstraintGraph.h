#pragma once

#include <unordered_map>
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
    const std::vector<int> *heads(int from) const;
    bool empty() const { return m_edgeCount == 0; }
    int edgeCount() const { return m_edgeCount; }

private:
    std::unordered_map<int, std::vector<int>> m_heads;
    int m_edgeCount = 0;
};

} // namespace mermaid::layered
