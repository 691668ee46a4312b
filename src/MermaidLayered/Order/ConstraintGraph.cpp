#include "MermaidLayered/Order/ConstraintGraph.h"

#include <algorithm>

namespace mermaid::layered {

void ConstraintGraph::setEdge(int from, int to)
{
    auto &heads = m_heads[from];
    if (std::find(heads.begin(), heads.end(), to) != heads.end())
        return;
    heads.push_back(to);
    ++m_edgeCount;
}

void ConstraintGraph::removeEdge(int from, int to)
{
    const auto it = m_heads.find(from);
    if (it == m_heads.end())
        return;
    const auto head = std::find(it->second.begin(), it->second.end(), to);
    if (head == it->second.end())
        return;
    it->second.erase(head);
    --m_edgeCount;
}

bool ConstraintGraph::hasEdge(int from, int to) const
{
    const auto *list = heads(from);
    return list && std::find(list->begin(), list->end(), to) != list->end();
}

const std::vector<int> *ConstraintGraph::heads(int from) const
{
    const auto it = m_heads.find(from);
    return it == m_heads.end() || it->second.empty() ? nullptr : &it->second;
}

} // namespace mermaid::layered
