#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

#include <QString>

// The stages of gitGraph diagrams. They are not drawn yet: the parser refuses every source as a
// diagram kind this version does not draw, with the source's own header word.
namespace mermaid {

struct GitGraphAST {};
struct PositionedGitGraph {};

namespace GitGraphParser {
// Throws MermaidError::unsupportedDiagramType with the header keyword.
GitGraphAST parse(const QString &source);
} // namespace GitGraphParser

namespace GitGraphLayout {
PositionedGitGraph layout(const GitGraphAST &diagram);
} // namespace GitGraphLayout

namespace GitGraphRenderer {
MermaidScene render(const PositionedGitGraph &diagram, MermaidTheme theme);
} // namespace GitGraphRenderer

} // namespace mermaid
