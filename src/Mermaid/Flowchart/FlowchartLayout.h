#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The package's own layered flowchart layout. It works in a top-to-bottom frame (rank 0 at the
// top, ranks growing downwards, the nodes of a rank side by side) and turns the finished picture
// for BT, LR and RL at the end. Its steps are listed in the order `layout` calls them. Pure
// computation over values; any thread (measuring shares only the font cache).
namespace mermaid::FlowchartLayout {

// The whole layout. Throws MermaidError::layout ("it is too large") when nodes and the virtual
// nodes of long edges would pass 50,000; nothing else.
PositionedFlowchart layout(const FlowchartAST &chart);

// The most nodes plus virtual nodes the layout takes on.
inline constexpr int maximumLayoutNodes = 50'000;

// ---- Sizes and ranks ----

// One node per id of the node order that has a node, sized from its label and shape, with its
// origin at (0, 0). The layered adapter sizes its nodes with it too.
std::vector<PositionedNode> measureNodes(const FlowchartAST &chart);

// An edge named by its two ends; parallel edges share one key.
struct EdgeKey {
    QString from;
    QString to;

    friend bool operator==(const EdgeKey &, const EdgeKey &) = default;
};

inline size_t qHash(const EdgeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.from, key.to);
}

// The place of a long edge in one intermediate rank.
struct VirtualNode {
    QString id;
    int rank = 0;
    int edgeIndex = 0;
};

// One edge prepared for routing.
struct RoutedEdge {
    QString sourceID;
    QString targetID;
    // From the upper end through the virtual nodes to the lower end; at least two ids.
    QStringList chain;
    // The index in the list of laid-out edges (the chart's edges without self loops).
    int originalIndex = 0;
    // True when the edge runs upwards, its upper end being its `to`.
    bool reversed = false;
    std::optional<QString> label;
    FlowEdgeKind kind = FlowEdgeKind::solid;
    FlowArrow arrowStart = FlowArrow::none;
    FlowArrow arrowEnd = FlowArrow::arrow;
    int length = 1;
};

using Adjacency = QHash<QString, QStringList>;
using Ranks = QHash<QString, int>;
using RankMembers = std::map<int, QStringList>;
using VirtualNodes = QHash<QString, VirtualNode>;

Adjacency buildAdjacency(const QStringList &nodes, const std::vector<FlowEdge> &edges);
// The back edges of a depth-first search in node order; reversing them leaves no cycle.
QSet<EdgeKey> breakCycles(const QStringList &nodes, const Adjacency &adjacency);
// Longest weighted path from the sources (weight: the edge's length, at least 1).
Ranks assignRanks(const QStringList &nodes, const std::vector<FlowEdge> &edges, const QSet<EdgeKey> &reversed);
// How many virtual nodes expandEdges will make.
qint64 virtualNodeCount(const std::vector<FlowEdge> &edges, const QSet<EdgeKey> &reversed, const Ranks &ranks);
// Chains of virtual nodes "__v{count}_{edge index}" for edges that span several ranks.
std::vector<RoutedEdge> expandEdges(const std::vector<FlowEdge> &edges, const QSet<EdgeKey> &reversed,
                                    const Ranks &ranks, RankMembers &rankMembers, VirtualNodes &virtualNodes);

// ---- Order and coordinates ----

// Exactly eight down-and-up barycentre sweeps over the ranks.
void reduceCrossings(RankMembers &rankMembers, const std::vector<RoutedEdge> &routedEdges);
// Places every id of the rank members: a node id as that node (setting its origin), any other id
// as a virtual node, whose centre is returned.
QHash<QString, QPointF> assignCoordinates(std::vector<PositionedNode> &nodes, const RankMembers &rankMembers,
                                          FlowDirection direction);

// ---- Routes ----

// One route per routed edge whose ends are laid out, clipped to the end nodes' borders; the
// route's edgeIndex is the routed edge's originalIndex.
std::vector<EdgeRoute> buildRoutes(const std::vector<RoutedEdge> &routedEdges, const std::vector<PositionedNode> &nodes,
                                   const QHash<QString, QPointF> &virtualPoints);
// The point where the line from the node's centre towards `towards` leaves the node's outline:
// the diamond of a decision or a choice, the box of every other shape.
QPointF outlineIntersection(const PositionedNode &node, QPointF towards);
// The point halfway along the polyline.
QPointF midpoint(const std::vector<QPointF> &points);
// The five-point loop out of the node's right side and onto its top.
EdgeRoute makeSelfLoop(const PositionedNode &node, const FlowEdge &edge);

// ---- Boxes, bounds and direction ----

// One box per subgraph of the subgraph order that has laid-out members.
std::vector<PositionedSubgraph> computeSubgraphBoxes(const FlowchartAST &chart, const std::vector<PositionedNode> &nodes);

// The extent of everything drawn: node and subgraph boxes, the curves drawn through the route
// points, and label boxes (the label size plus 4 points on the left and right and 2 above and
// below). None when empty.
std::optional<QRectF> contentBounds(const std::vector<PositionedNode> &nodes, const std::vector<EdgeRoute> &routes,
                                    const std::vector<PositionedSubgraph> &subgraphs);
// Moves every box, route point and label point by the offset.
void moveContent(QPointF offset, std::vector<PositionedNode> &nodes, std::vector<EdgeRoute> &routes,
                 std::vector<PositionedSubgraph> &subgraphs);
// Moves everything right and down when a route point, label box or subgraph title lies within
// the margin or outside the picture, and grows the picture to keep the margin on the far sides.
// For steps that move routes or labels after a layout has sized the picture.
void keepInside(PositionedFlowchart &chart);

struct Finalized {
    QSizeF size;
    std::vector<PositionedNode> nodes;
    std::vector<EdgeRoute> routes;
    std::vector<PositionedSubgraph> subgraphs;
};

// Moves everything so that the content begins 16 points from the top left; the size is the
// content's extent plus 32 on each axis.
Finalized finalize(std::vector<PositionedNode> nodes, std::vector<EdgeRoute> routes,
                   std::vector<PositionedSubgraph> subgraphs);
// The top-to-bottom picture turned into the direction.
PositionedFlowchart rotate(FlowDirection direction, PositionedFlowchart flowchart);
// The boxes made again from the turned nodes, the picture grown to hold them.
PositionedFlowchart rebuildSubgraphs(const FlowchartAST &chart, PositionedFlowchart flowchart);

} // namespace mermaid::FlowchartLayout
