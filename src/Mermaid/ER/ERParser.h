#pragma once

#include "Mermaid/ER/ERModel.h"

#include <QString>

// Reads Mermaid entity-relationship text ("erDiagram") into an ERDiagramAST: entity blocks with
// attribute rows, bare entity lines, aliases in brackets, relationships written with two-character
// cardinality marks around a run of "-" or ".", labels after a colon and a direction. Lenient:
// unrecognised lines declare entities and malformed attribute rows are dropped. Throws
// MermaidError::parse only for an empty source and a wrong header. Pure; any thread.
namespace mermaid::ERParser {

ERDiagramAST parse(const QString &source);

} // namespace mermaid::ERParser
