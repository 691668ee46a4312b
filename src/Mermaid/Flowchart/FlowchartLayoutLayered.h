#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

// Places a flowchart through the layered graph layout (MermaidLayered): nodes sized as the
// built-in layout sizes them, subgraphs as compound parents, self loops kept out of the graph and
// drawn with the built-in loop. It never falls back itself: whatever the layered layout throws
// passes on, and a chart whose layout graph would be too large (nodes plus the layout's dummy
// nodes past 20,000) is refused with MermaidError::layout before the graph is built, so that the
// caller uses the built-in layout. Pure computation on the caller's thread.
namespace mermaid::FlowchartLayoutLayered {

PositionedFlowchart layout(const FlowchartAST &chart);

// The largest layout graph the adapter builds, counted as the chart's nodes plus, with f = 2 ×
// subgraph nesting levels + 1, 2 × f for every subgraph and 4 × f for each rank its members
// span, and 2 × f for each rank every edge spans (at least its minimum), in an estimate of the
// ranks the layered layout gives.
inline constexpr qint64 maximumGraphSize = 20'000;

} // namespace mermaid::FlowchartLayoutLayered
