#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Walks over a chart's subgraph links that end on every input. Re-opened subgraphs can make a
// subgraph its own parent or child, so each walk keeps the ids it has met: an id met again adds
// nothing. The walks keep their own stacks, so nesting as deep as the source never reaches the
// thread's stack. Pure; any thread.
namespace mermaid::SubgraphWalks {

// The depth of every subgraph of the chart: 0 without a parent, otherwise the number of distinct
// ancestors met climbing the parent links before the chain repeats or ends (a parent id without
// a subgraph counts as one ancestor). Linear in the number of subgraphs.
QHash<QString, int> depths(const FlowchartAST &chart);

// The subgraph and every subgraph below it through the child links, each once, depth-first in
// child order; empty when the id has no subgraph entry.
QStringList withDescendants(const FlowchartAST &chart, const QString &id);

// How many levels of subgraphs the chart nests: 0 without subgraphs, 1 with only top-level ones.
int nestingLevels(const FlowchartAST &chart);

} // namespace mermaid::SubgraphWalks
