#pragma once

#include "Mermaid/Architecture/ArchitectureModel.h"

#include <QString>

// Reads Mermaid architecture text ("architecture-beta" or "architecture") into an
// ArchitectureAST: group, service and junction statements with an optional icon in parentheses,
// a title in brackets and an enclosing group after "in", and edges such as "a:R --> L:b" or
// "a{group}:B <-- T:c". Forgiving: a line that is no statement and no edge is ignored. Throws
// MermaidError::parse for a missing header, a statement without an id, an edge without its
// right-hand side and a diagram with nothing to draw. Pure; any thread.
namespace mermaid::ArchitectureParser {

ArchitectureAST parse(const QString &source);

} // namespace mermaid::ArchitectureParser
