#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// A chart's subgraph links, numbered once so that the walks over them cost little, and walks that
// end on every input. Re-opened subgraphs can make a subgraph its own parent or child, so each
// walk keeps the subgraphs it has met: one met again adds nothing. The walks keep their own
// stacks, so nesting as deep as the source never reaches the thread's stack. Made per layout
// call; any thread.
namespace mermaid {

class SubgraphTree {
public:
    explicit SubgraphTree(const FlowchartAST &chart);

    // The subgraphs in subgraph order; an index below is a position in this list.
    const QStringList &ids() const { return m_ids; }
    int indexOf(const QString &id) const { return m_index.value(id, -1); }

    // 0 for a subgraph without a parent; otherwise the number of distinct ancestors met climbing
    // the parent links before the chain repeats or ends (a parent id without a subgraph counts as
    // one ancestor).
    int depth(int index) const { return m_depths[size_t(index)]; }

    // How many levels the subgraphs nest: 0 without subgraphs, 1 with only top-level ones.
    int nestingLevels() const;

    // The subgraph and every subgraph below it through the child links, each once,
    // depth-first in child order.
    std::vector<int> withDescendants(int index) const;

private:
    void computeDepths(const FlowchartAST &chart);

    QStringList m_ids;
    QHash<QString, int> m_index;
    std::vector<std::vector<int>> m_children;
    std::vector<int> m_depths;
};

} // namespace mermaid
