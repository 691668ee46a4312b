/*
 * Replaces a chart's string-keyed subgraph links by integer indexes and works out each depth up
 * front. The constructor must go in order: it numbers the ids first, because both the child lists
 * and computeDepths() translate ids through that numbering. After that the queries only read what
 * was built and no longer need the chart.
 */
#include "Mermaid/Flowchart/SubgraphTree.h"

#include <algorithm>

namespace mermaid {

SubgraphTree::SubgraphTree(const FlowchartAST &chart)
{
    for (const QString &id : chart.subgraphOrder) {
        // A repeated id keeps its first number and an id without a subgraph gets none: the order
        // A, B, A gives A = 0 and B = 1. So every id in m_ids has an entry in the chart, which
        // computeDepths() relies on.
        if (chart.subgraphs.contains(id) && !m_index.contains(id)) {
            m_index.insert(id, int(m_ids.size()));
            m_ids.append(id);
        }
    }
    m_children.resize(size_t(m_ids.size()));
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        for (const QString &child : chart.subgraphs.value(m_ids.at(i)).childSubgraphIDs) {
            const int childIndex = indexOf(child);
            // Children without a number are dropped here, so the walks can use the stored indexes
            // unchecked.
            if (childIndex >= 0)
                m_children[size_t(i)].push_back(childIndex);
        }
    }
    computeDepths(chart);
}

// Every climb settles all subgraphs on its path and later climbs stop at them, so the total work
// stays linear. With A inside B inside top-level C, starting at A sets C to 0, then B to 1 and A
// to 2.
void SubgraphTree::computeDepths(const FlowchartAST &chart)
{
    constexpr int unknown = -1;
    m_depths.assign(size_t(m_ids.size()), unknown);
    for (int start = 0; start < int(m_ids.size()); ++start) {
        if (m_depths[size_t(start)] != unknown)
            continue;
        // Climb until a subgraph of known depth, a top-level one, a missing parent or a repeat;
        // then the path takes its depths from its end back.
        std::vector<int> path;
        QHash<int, size_t> onPath;
        int current = start;
        int depthAfterPath = 0;
        while (true) {
            if (m_depths[size_t(current)] != unknown) {
                depthAfterPath = m_depths[size_t(current)];
                break;
            }
            if (const auto repeated = onPath.constFind(current); repeated != onPath.constEnd()) {
                // Each subgraph of a cycle of n has the other n - 1 as its ancestors.
                const size_t cycleStart = *repeated;
                // If D's parent is A, and A and B are each other's parent, the path is D, A, B
                // with cycleStart 1. A and B get 3 - 1 - 1 = 1, and D, left on the path, gets 2.
                const int cycleDepth = int(path.size() - cycleStart) - 1;
                for (size_t i = cycleStart; i < path.size(); ++i)
                    m_depths[size_t(path[i])] = cycleDepth;
                path.resize(cycleStart);
                depthAfterPath = cycleDepth;
                break;
            }
            onPath.insert(current, path.size());
            path.push_back(current);
            const std::optional<QString> &parent = chart.subgraphs.constFind(m_ids.at(current))->parentID;
            if (!parent) {
                m_depths[size_t(current)] = 0;
                // Its depth is already set; left on the path, it would be raised to 1 below.
                path.pop_back();
                depthAfterPath = 0;
                break;
            }
            const int parentIndex = indexOf(*parent);
            if (parentIndex < 0) {
                // The current subgraph stays on the path, so it gets depth 1.
                depthAfterPath = 0;
                break;
            }
            current = parentIndex;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            m_depths[size_t(*it)] = ++depthAfterPath;
    }
}

int SubgraphTree::nestingLevels() const
{
    int levels = 0;
    for (int depth : m_depths)
        levels = std::max(levels, depth + 1);
    return levels;
}

// The index must be valid; the -1 that indexOf() returns for an unknown id is not accepted. If 0
// has the children 1 and 2, and 1 has the child 3, the result is 0, 1, 3, 2.
std::vector<int> SubgraphTree::withDescendants(int index) const
{
    std::vector<int> result;
    std::vector<char> met(m_ids.size(), 0);
    std::vector<int> stack{index};
    met[size_t(index)] = 1;
    while (!stack.empty()) {
        const int current = stack.back();
        stack.pop_back();
        result.push_back(current);
        // Pushed in reverse so that the first child is visited first.
        const std::vector<int> &children = m_children[size_t(current)];
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!met[size_t(*it)]) {
                // Marked when pushed rather than when popped, so no index is ever on the stack
                // twice.
                met[size_t(*it)] = 1;
                stack.push_back(*it);
            }
        }
    }
    return result;
}

} // namespace mermaid
