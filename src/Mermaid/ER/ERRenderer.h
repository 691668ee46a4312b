#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/ER/ERLayout.h"

// Drawing a placed entity-relationship diagram: relationship lines with crow's-foot markers and
// label boxes, then the tables over them with a name band, alternating row fills, grid lines and
// left-aligned cells. Pure; any thread.
namespace mermaid::ERRenderer {

MermaidScene render(const PositionedERDiagram &diagram, MermaidTheme theme);

} // namespace mermaid::ERRenderer
