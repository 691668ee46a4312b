#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/GitGraph/GitGraphLayout.h"

namespace mermaid::GitGraphRenderer {

MermaidScene render(const PositionedGitGraph &diagram, MermaidTheme theme);

} // namespace mermaid::GitGraphRenderer
