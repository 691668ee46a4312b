/*
 * Keeps a directed graph without duplicate edges as one list of heads per tail node, grown on
 * demand. The edge count moves only when a list really changes, so empty() needs no scan.
 */
#include "MermaidLayered/Order/ConstraintGraph.h"

#include <algorithm>

namespace mermaid::layered {

void ConstraintGraph::setEdge(int from, int to)
{
    const auto i = static_cast<std::size_t>(from);
    if (i >= m_heads.size())
        m_heads.resize(i + 1);
    auto &heads = m_heads[i];
    if (std::find(heads.begin(), heads.end(), to) != heads.end())
        return;
    heads.push_back(to);
    ++m_edgeCount;
}

void ConstraintGraph::removeEdge(int from, int to)
{
    const auto i = static_cast<std::size_t>(from);
    if (from < 0 || i >= m_heads.size())
        return;
    auto &heads = m_heads[i];
    const auto head = std::find(heads.begin(), heads.end(), to);
    if (head == heads.end())
        return;
    // Erasing in place keeps the remaining heads in the order they were added.
    heads.erase(head);
    --m_edgeCount;
}

bool ConstraintGraph::hasEdge(int from, int to) const
{
    const auto *list = heads(from);
    return list && std::find(list->begin(), list->end(), to) != list->end();
}

} // namespace mermaid::layered
