#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"
#include "Mermaid/State/StateDiagram.h"

// After layout, shortens the transitions that were written on a composite state so that they
// stop at the composite's box instead of running in to the state that stands for it. Works with
// either layout. Pure; any thread.
namespace mermaid::StatePostLayout {

PositionedFlowchart clipCompositeEdges(const PositionedFlowchart &flowchart, const StateDiagram &diagram);

} // namespace mermaid::StatePostLayout
