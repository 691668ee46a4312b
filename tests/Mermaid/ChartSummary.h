#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"
#include "Mermaid/Printers.h"

#include <QStringList>

#include <string>

// A parsed chart as one line of text, so that parser tests can compare whole charts in tables:
// "TB; A=Start:rect B:rhombus; A>B solid none/arrow 'yes' 1; s=Title[A]{t}^p".
// A node's label is shown after "=" when it differs from its id; an edge's label is shown quoted
// when present; a subgraph shows its title after "=" when it differs from its id, its nodes in
// brackets, its children in braces and its parent after "^".
namespace mermaid::test {

inline QString summary(const FlowchartAST &chart)
{
    static const char *const kinds[] = {"solid", "dotted", "thick", "invisible"};
    static const char *const arrows[] = {"none", "arrow", "circle", "cross"};
    QStringList nodes;
    for (const QString &id : chart.nodeOrder) {
        const FlowNode &node = chart.nodes.value(id);
        QString text = id;
        if (node.label != id)
            text += QLatin1Char('=') + QString(node.label).replace(QLatin1Char('\n'), QLatin1Char('|'));
        text += QLatin1Char(':') + rawValue(node.shape);
        nodes.append(text);
    }
    QStringList edges;
    for (const FlowEdge &edge : chart.edges) {
        QString text = edge.from + QLatin1Char('>') + edge.to + QLatin1Char(' ')
            + QLatin1String(kinds[int(edge.kind)]) + QLatin1Char(' ') + QLatin1String(arrows[int(edge.arrowStart)])
            + QLatin1Char('/') + QLatin1String(arrows[int(edge.arrowEnd)]);
        if (edge.label)
            text += QStringLiteral(" '") + *edge.label + QLatin1Char('\'');
        text += QLatin1Char(' ') + QString::number(edge.length);
        edges.append(text);
    }
    QStringList subgraphs;
    for (const QString &id : chart.subgraphOrder) {
        const FlowSubgraph &subgraph = chart.subgraphs.value(id);
        QString text = id;
        if (subgraph.title != id)
            text += QLatin1Char('=') + subgraph.title.value_or(QStringLiteral("(none)"));
        text += QLatin1Char('[') + subgraph.nodeIDs.join(QLatin1Char(',')) + QLatin1Char(']');
        if (!subgraph.childSubgraphIDs.isEmpty())
            text += QLatin1Char('{') + subgraph.childSubgraphIDs.join(QLatin1Char(',')) + QLatin1Char('}');
        if (subgraph.parentID)
            text += QLatin1Char('^') + *subgraph.parentID;
        subgraphs.append(text);
    }
    QStringList parts{rawValue(chart.direction), nodes.join(QLatin1Char(' ')), edges.join(QStringLiteral(", "))};
    if (!subgraphs.isEmpty())
        parts.append(subgraphs.join(QLatin1Char(' ')));
    return parts.join(QStringLiteral("; "));
}

} // namespace mermaid::test
