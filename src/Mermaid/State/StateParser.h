#pragma once

#include "Mermaid/State/StateDiagram.h"

#include <QString>

// Reads Mermaid state-diagram text ("stateDiagram" or "stateDiagram-v2") into a StateDiagram:
// transitions with "[*]" start and end states, descriptions, choice, fork and join stereotypes,
// composite states with "{" and "}", and notes. Composite states end as subgraphs only; the
// transitions written on them are moved to a representative state inside and recorded. Throws
// MermaidError::parse for an empty source, a wrong header, a transition without a destination and
// a diagram of more than 5,000 edges. Pure; any thread.
namespace mermaid::StateParser {

StateDiagram parse(const QString &source);

} // namespace mermaid::StateParser
