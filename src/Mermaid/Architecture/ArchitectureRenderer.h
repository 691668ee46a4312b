#pragma once

#include "Mermaid/Architecture/ArchitectureLayout.h"
#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

// Drawing a placed architecture diagram: dashed group boxes with their titles (outer boxes
// first), then the edges with their arrow heads, then each service as an icon with its title
// lines under it. Junctions and group icons draw nothing. Pure; any thread.
namespace mermaid::ArchitectureRenderer {

MermaidScene render(const PositionedArchitecture &diagram, MermaidTheme theme);

} // namespace mermaid::ArchitectureRenderer
