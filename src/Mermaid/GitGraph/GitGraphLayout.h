#pragma once

#include "Mermaid/GitGraph/GitGraphModel.h"

namespace mermaid {

struct PositionedGitGraph { };

namespace GitGraphLayout {
PositionedGitGraph layout(const GitGraphAST &diagram);
} // namespace GitGraphLayout

} // namespace mermaid
