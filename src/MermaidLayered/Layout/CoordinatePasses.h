#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <utility>

// The passes that turn the layout's own top-to-bottom picture into the drawing the caller asked
// for: box sizes swapped for left-right directions, compound boxes sized from their border nodes,
// edge text put beside its edge, coordinates turned and moved to the margins, edge ends clipped at
// their boxes, and the routes of reversed edges turned around.
namespace mermaid::layered::LayeredLayout {

struct DrawingSize {
    double width = 0;
    double height = 0;
};

void adjustCoordinateSystem(LayoutGraph &g, LayoutOptions::RankDirection rankdir);
void removeBorderNodes(LayoutGraph &g);
// Gives a text position to every edge text that no dummy carried (an edge whose ranks do not
// increase, such as one that touches a subgraph): the middle of its route, or between the two
// boxes where the route has no points yet.
void placeRemainingEdgeLabels(LayoutGraph &g);
void fixupEdgeLabelCoords(LayoutGraph &g);
void undoCoordinateSystem(LayoutGraph &g, LayoutOptions::RankDirection rankdir);
DrawingSize translateGraph(LayoutGraph &g, double marginx, double marginy);
// Clips both ends of every edge at its nodes' boxes (GraphUtil::intersectRect). Throws
// GraphError::intersectionAtRectangleCenter when a route point lies on its end's centre.
void assignNodeIntersects(LayoutGraph &g);
void reversePointsForReversedEdges(LayoutGraph &g);

// Throws GraphError::nonFiniteCoordinate when a node's centre or size, an edge's route point or
// text centre is not a finite number.
void checkFiniteCoordinates(const LayoutGraph &g);

} // namespace mermaid::layered::LayeredLayout
