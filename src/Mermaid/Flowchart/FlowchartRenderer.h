#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/Flowchart/FlowchartModel.h"

#include <vector>

// Draws a laid-out flowchart or state diagram: subgraph boxes (outer under inner), then edges
// with their heads and labels, then nodes in their nineteen shapes with their labels. It places
// nothing itself; every rectangle and point comes from the layout. Pure; any thread.
namespace mermaid::FlowchartRenderer {

MermaidScene render(const PositionedFlowchart &flowchart, MermaidTheme theme);

// The steps, for tests.
std::vector<MermaidElement> renderNode(const PositionedNode &node, const ThemePalette &palette);
std::vector<MermaidElement> renderEdge(const EdgeRoute &route, const ThemePalette &palette);
// None, or one path element: the head of the given kind with its tip on `tip`.
std::vector<MermaidElement> arrowHead(FlowArrow kind, QPointF tip, QPointF from, const ThemePalette &palette);
// A uniform Catmull-Rom spline through every point (a line for two points).
ScenePath smoothPath(const std::vector<QPointF> &points);
// The body (closed) and the front rim of the top (open) of a cylinder.
std::vector<MermaidElement> cylinder(const QRectF &rect, const ShapeStyle &style);
ScenePath hexagonPath(const QRectF &rect);

} // namespace mermaid::FlowchartRenderer
