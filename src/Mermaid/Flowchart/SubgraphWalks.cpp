/*
 * Answers questions about subgraph nesting straight from the chart, keyed by id, with nothing
 * built beforehand. Each call starts afresh with its own record of visited ids, and
 * nestingLevels() builds on depths().
 */
#include "Mermaid/Flowchart/SubgraphWalks.h"

#include <QSet>

#include <algorithm>

namespace mermaid::SubgraphWalks {

// The result also holds subgraphs missing from subgraphOrder if a climb reaches them as parents.
// An id without a subgraph entry gets no depth of its own.
QHash<QString, int> depths(const FlowchartAST &chart)
{
    QHash<QString, int> known;
    for (const QString &id : chart.subgraphOrder) {
        if (known.contains(id))
            continue;
        // Climb until a subgraph of known depth, a top-level one, a missing parent or a repeat;
        // then the path takes its depths from the end back.
        QStringList path;
        // Maps an id to its place in path, so a repeat shows at once where the cycle begins.
        QHash<QString, qsizetype> onPath;
        QString current = id;
        int depthAfterPath = -1;
        while (true) {
            if (const auto found = known.constFind(current); found != known.constEnd()) {
                depthAfterPath = *found;
                break;
            }
            const auto subgraph = chart.subgraphs.constFind(current);
            if (subgraph == chart.subgraphs.constEnd()) {
                // When the missing id was reached as a parent, its child is last on the path and
                // gets depth 1. When it was the starting id, the path is empty and nothing is
                // stored.
                depthAfterPath = 0;
                break;
            }
            if (const auto repeated = onPath.constFind(current); repeated != onPath.constEnd()) {
                // Each subgraph of a cycle of n has the other n - 1 as its ancestors.
                const qsizetype start = *repeated;
                // A subgraph that is its own parent gives 1 - 0 - 1 = 0, the same depth as a
                // top-level one.
                const int cycleDepth = int(path.size() - start) - 1;
                for (qsizetype i = start; i < path.size(); ++i)
                    known.insert(path.at(i), cycleDepth);
                path.resize(start);
                depthAfterPath = cycleDepth;
                break;
            }
            onPath.insert(current, path.size());
            path.append(current);
            if (!subgraph->parentID) {
                known.insert(current, 0);
                // Taken off the path because the loop below would overwrite its 0 with 1.
                path.removeLast();
                depthAfterPath = 0;
                break;
            }
            current = *subgraph->parentID;
        }
        // Runs from the outermost subgraph inwards, each one level deeper than the one before: a
        // path A, B that ended at depth 0 gives B 1 and A 2.
        for (qsizetype i = path.size() - 1; i >= 0; --i)
            known.insert(path.at(i), ++depthAfterPath);
    }
    return known;
}

QStringList withDescendants(const FlowchartAST &chart, const QString &id)
{
    QStringList result;
    if (!chart.subgraphs.contains(id))
        return result;
    QSet<QString> met{id};
    QStringList stack{id};
    while (!stack.isEmpty()) {
        const QString current = stack.takeLast();
        result.append(current);
        const auto found = chart.subgraphs.constFind(current);
        if (found == chart.subgraphs.constEnd())
            continue;
        // Pushed in reverse so that the first child is visited first.
        const QStringList &children = found->childSubgraphIDs;
        for (qsizetype i = children.size() - 1; i >= 0; --i) {
            const QString &child = children.at(i);
            // Checked before pushing, so child ids without a subgraph never reach the result and a
            // cycle cannot refill the stack.
            if (met.contains(child) || !chart.subgraphs.contains(child))
                continue;
            met.insert(child);
            stack.append(child);
        }
    }
    return result;
}

int nestingLevels(const FlowchartAST &chart)
{
    int levels = 0;
    // Computed once for all ids; asking again for each one would make the count quadratic.
    const QHash<QString, int> depthOf = depths(chart);
    for (const QString &id : chart.subgraphOrder)
        levels = std::max(levels, depthOf.value(id) + 1);
    return levels;
}

} // namespace mermaid::SubgraphWalks
