#pragma once

#include "Mermaid/Class/ClassModel.h"

#include <QString>

// Reads Mermaid class-diagram text ("classDiagram" or "classDiagram-v2") into a ClassDiagramAST,
// line by line: class declarations with bodies, labels and generics, annotations, member
// statements ("A : +size()"), relations with their markers, cardinalities and labels, and the
// direction. Lenient: unrecognised lines are ignored. Throws MermaidError::parse only for a source
// without a non-empty line and for a wrong header. Pure; any thread.
namespace mermaid::ClassParser {

ClassDiagramAST parse(const QString &source);

// Replaces the tildes of a text by "<", ">", "<" and so on in turn: "List~List~int~~" becomes
// "List<List>int<>"; a text without a tilde is returned as it is.
QString renderGenerics(const QString &text);

} // namespace mermaid::ClassParser
