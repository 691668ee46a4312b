#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

#include <QString>

// The stages of journey diagrams. They are not drawn yet: the parser refuses every source as a
// diagram kind this version does not draw, with the source's own header word.
namespace mermaid {

struct JourneyAST {};

namespace JourneyParser {
// Throws MermaidError::unsupportedDiagramType with the header keyword.
JourneyAST parse(const QString &source);
} // namespace JourneyParser

namespace JourneyRenderer {
MermaidScene render(const JourneyAST &diagram, MermaidTheme theme);
} // namespace JourneyRenderer

} // namespace mermaid
