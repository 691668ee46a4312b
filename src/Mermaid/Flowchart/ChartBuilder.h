#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the flowchart and state parsers build up as they read: the chart, and the subgraphs (or
// composite states) open at this point, innermost last.
namespace mermaid {

struct ChartBuilder {
    FlowchartAST chart;
    QStringList scopeStack;

    // The innermost open subgraph.
    std::optional<QString> scope() const
    {
        return scopeStack.isEmpty() ? std::nullopt : std::optional(scopeStack.back());
    }
};

} // namespace mermaid
