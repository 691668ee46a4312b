#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

#include <QString>

// The stages of pie diagrams. They are not drawn yet: the parser refuses every source as a
// diagram kind this version does not draw, with the source's own header word.
namespace mermaid {

struct PieAST {};

namespace PieParser {
// Throws MermaidError::unsupportedDiagramType with the header keyword.
PieAST parse(const QString &source);
} // namespace PieParser

namespace PieRenderer {
MermaidScene render(const PieAST &diagram, MermaidTheme theme);
} // namespace PieRenderer

} // namespace mermaid
