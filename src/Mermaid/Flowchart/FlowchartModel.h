#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The one model that carries flowcharts and state diagrams through the pipeline: the parsed
// chart (FlowchartAST) and the laid-out chart (PositionedFlowchart). Plain values that refer to
// each other by string ids; maps serve look-ups only and every walk that reaches the output
// follows the order lists. Subgraph parent links may form cycles (re-opened subgraphs), so every
// reader that climbs them keeps the ids it has met.
namespace mermaid {

// The direction in which ranks follow each other: "TB", "BT", "LR", "RL" ("TD" is not one).
enum class FlowDirection { TB, BT, LR, RL };

QString rawValue(FlowDirection direction);
std::optional<FlowDirection> flowDirectionFromRawValue(const QString &text);

enum class FlowNodeShape {
    rect,
    roundRect,
    stadium,
    subroutine,
    cylinder,
    circle,
    doubleCircle,
    rhombus,
    hexagon,
    parallelogramFwd,
    parallelogramBack,
    trapezoid,
    trapezoidInv,
    asymmetric,
    stateStart,
    stateEnd,
    stateChoice,
    stateForkJoin,
    note,
};

// Each shape's raw value is its own name ("rect", "roundRect", … "note").
QString rawValue(FlowNodeShape shape);
std::optional<FlowNodeShape> flowNodeShapeFromRawValue(const QString &text);

// The marker at one end of an edge.
enum class FlowArrow { none, arrow, circle, cross };

// The line of an edge; an invisible edge takes part in the layout but is not drawn.
enum class FlowEdgeKind { solid, dotted, thick, invisible };

struct FlowNode {
    QString id;
    QString label;
    FlowNodeShape shape = FlowNodeShape::rect;
    // The subgraph (or composite state) that holds the node directly.
    std::optional<QString> subgraphID;
};

struct FlowEdge {
    QString from;
    QString to;
    FlowEdgeKind kind = FlowEdgeKind::solid;
    FlowArrow arrowStart = FlowArrow::none;
    FlowArrow arrowEnd = FlowArrow::arrow;
    // Absent: no label. An empty label is kept and gets no label position.
    std::optional<QString> label;
    // The ranks the edge asks to span; below 2 counts as 1.
    int length = 1;
};

struct FlowSubgraph {
    QString id;
    std::optional<QString> title;
    QStringList nodeIDs;
    QStringList childSubgraphIDs;
    std::optional<QString> parentID;
    // Kept from the source; no layout reads it.
    std::optional<FlowDirection> direction;
};

struct FlowchartAST {
    FlowDirection direction = FlowDirection::TB;
    QHash<QString, FlowNode> nodes;
    // Every node id once, in order of first mention.
    QStringList nodeOrder;
    std::vector<FlowEdge> edges;
    QHash<QString, FlowSubgraph> subgraphs;
    // Every subgraph id once, in order of creation.
    QStringList subgraphOrder;
};

struct PositionedNode {
    QString id;
    QRectF rect;
    QString label;
    FlowNodeShape shape = FlowNodeShape::rect;
    std::optional<QString> subgraphID;
};

// The drawn path of one edge.
struct EdgeRoute {
    // The edge's own ends, never swapped.
    QString from;
    QString to;
    // From the from node's border to the to node's border; at least two points.
    std::vector<QPointF> points;
    FlowEdgeKind kind = FlowEdgeKind::solid;
    FlowArrow arrowStart = FlowArrow::none;
    FlowArrow arrowEnd = FlowArrow::arrow;
    std::optional<QString> label;
    // The label's centre; absent when the label is absent or empty.
    std::optional<QPointF> labelPoint;
    // The measured label text without padding; zero without a label point.
    QSizeF labelSize = QSizeF(0, 0);
    // The edge's index in the chart's edge list, so that later steps find the edge a route
    // belongs to even when two edges share their ends.
    int edgeIndex = 0;
};

struct PositionedSubgraph {
    QString id;
    std::optional<QString> title;
    // The whole box, title band included.
    QRectF rect;
    double titleHeight = 0;
    // 0 at top level, one more than the parent's otherwise.
    int depth = 0;
};

struct PositionedFlowchart {
    QSizeF size;
    FlowDirection direction = FlowDirection::TB;
    std::vector<PositionedNode> nodes;
    std::vector<EdgeRoute> edges;
    std::vector<PositionedSubgraph> subgraphs;
};

} // namespace mermaid
