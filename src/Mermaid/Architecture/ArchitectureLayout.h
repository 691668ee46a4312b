#pragma once

#include "Mermaid/Architecture/ArchitectureModel.h"
#include "Mermaid/Core/TextMeasure.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// Placing an architecture diagram on a grid of equal cells: services joined by edges are walked
// breadth-first from their first service so that a line written as leaving a service's right side
// leads to the next column, one leaving its bottom to the next row; services without edges line
// up under their group. Groups become boxes around their members (nested groups included), and
// every edge a route of horizontal and vertical segments from side to side. Never throws; pure,
// any thread (it measures text through TextMeasure).
namespace mermaid {

struct PositionedArchNode {
    QString id;
    // A service's 100 × 100 box; for a junction an empty rectangle at the centre of its cell.
    QRectF rect;
    QString title;
    ArchIcon icon = ArchIcon::generic;
    bool isJunction = false;
    std::optional<QString> groupID;

    friend bool operator==(const PositionedArchNode &, const PositionedArchNode &) = default;
};

struct PositionedArchGroup {
    QString id;
    QString title;
    ArchIcon icon = ArchIcon::generic;
    // The box, title strip included.
    QRectF rect;
    // The strip at the box's top that holds the title; 0 for an empty title.
    double titleHeight = 0;
    // 0 for a group without an enclosing group.
    int depth = 0;

    friend bool operator==(const PositionedArchGroup &, const PositionedArchGroup &) = default;
};

struct PositionedArchEdge {
    // From the first end's box to the second's.
    std::vector<QPointF> points;
    bool arrowStart = false;
    bool arrowEnd = false;

    friend bool operator==(const PositionedArchEdge &, const PositionedArchEdge &) = default;
};

struct PositionedArchitecture {
    QSizeF size;
    // In declaration order.
    std::vector<PositionedArchNode> nodes;
    // Shallowest first, equal depths in declaration order; groups without any member are left out.
    std::vector<PositionedArchGroup> groups;
    // In line order, without the edges whose ends lead to no box.
    std::vector<PositionedArchEdge> edges;
};

// Where a service's icon and title lines sit in its box: the 44 × 44 icon and the title under
// it, 4 apart, centred together on the box's centre (the icon alone without a title). The layout
// makes room for it and the renderer draws it.
struct ArchServiceFace {
    QRectF iconRect;
    // No lines for an empty title.
    TextMeasure::Block title;
    // The top of the title block, 4 below the icon.
    double titleTop = 0;

    static ArchServiceFace place(const QRectF &box, const QString &title);
    // The icon and the title block, each line centred on the box's centre line.
    QRectF extent() const;
};

namespace ArchitectureLayout {

PositionedArchitecture layout(const ArchitectureAST &diagram);

} // namespace ArchitectureLayout

} // namespace mermaid
