#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/GitGraph/GitGraphLayout.h"

// Drawing a placed gitGraph: lane lines, then the edges between commits (the one from a picked
// commit dashed), the commit dots by type, tags with a pointer towards their commit and labels,
// and last the pill-shaped branch names. Every colour of a lane comes from the theme's branch
// colours, repeated past their count. Pure; any thread.
namespace mermaid::GitGraphRenderer {

MermaidScene render(const PositionedGitGraph &diagram, MermaidTheme theme);

} // namespace mermaid::GitGraphRenderer
