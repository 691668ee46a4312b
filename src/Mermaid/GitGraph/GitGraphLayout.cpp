#include "Mermaid/GitGraph/GitGraphLayout.h"

namespace mermaid {

PositionedGitGraph GitGraphLayout::layout(const GitGraphAST &)
{
    return {};
}

} // namespace mermaid
