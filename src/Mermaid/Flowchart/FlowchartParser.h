#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QString>
#include <QStringList>

// Reads Mermaid flowchart text ("flowchart" or "graph") into a FlowchartAST: node shapes, "&"
// groups, chains of solid, dotted and thick arrows with pipe and middle labels, subgraphs and
// direction statements; styling statements are skipped. Forgiving: what it does not recognise ends
// a statement quietly. Throws MermaidError::parse for an empty source, a wrong header, an arrow
// without a destination and a chart of more than 5,000 edges. Pure; any thread.
namespace mermaid::FlowchartParser {

FlowchartAST parse(const QString &source);

// Splits a line at the separator where it stands outside quotes and brackets; the separator is
// not kept, and the last piece is always there (empty after a trailing separator).
QStringList splitTopLevel(const QString &line, QChar separator);

} // namespace mermaid::FlowchartParser
