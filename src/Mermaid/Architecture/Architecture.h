#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

#include <QString>

// The stages of architecture diagrams. They are not drawn yet: the parser refuses every source as a
// diagram kind this version does not draw, with the source's own header word.
namespace mermaid {

struct ArchitectureAST {};
struct PositionedArchitecture {};

namespace ArchitectureParser {
// Throws MermaidError::unsupportedDiagramType with the header keyword.
ArchitectureAST parse(const QString &source);
} // namespace ArchitectureParser

namespace ArchitectureLayout {
PositionedArchitecture layout(const ArchitectureAST &diagram);
} // namespace ArchitectureLayout

namespace ArchitectureRenderer {
MermaidScene render(const PositionedArchitecture &diagram, MermaidTheme theme);
} // namespace ArchitectureRenderer

} // namespace mermaid
