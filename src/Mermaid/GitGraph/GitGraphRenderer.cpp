#include "Mermaid/GitGraph/GitGraphRenderer.h"

namespace mermaid {

MermaidScene GitGraphRenderer::render(const PositionedGitGraph &, MermaidTheme)
{
    return {};
}

} // namespace mermaid
