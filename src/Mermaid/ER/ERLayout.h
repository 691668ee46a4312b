#pragma once

#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/ER/ERModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Placing an entity-relationship diagram: every entity becomes a table measured from its title
// and attribute rows, placed by the layered layout or, when that fails, on a grid; every
// relationship becomes a polyline between the borders of its two tables. Never throws.
namespace mermaid {

// The columns a table can show, in display order.
enum class ERAttributeColumn { type, name, keys, comment };

// The measured table of one entity; the renderer measures again and gets the same numbers.
struct EREntityMetrics {
    QSizeF size;
    // The name band at the top.
    double headerHeight = 0;
    // Each attribute row; 0 without attributes.
    double rowHeight = 0;
    std::vector<ERAttributeColumn> columns;
    // One per column; the last is widened so that the columns fill the table.
    std::vector<double> columnWidths;
    TextMeasure::Block nameBlock;
    // One row per attribute, one text per shown column.
    std::vector<QStringList> cells;

    static EREntityMetrics measure(const EREntity &entity);
};

struct PositionedEREntity {
    EREntity entity;
    QRectF rect;
};

struct PositionedERRelationship {
    QString lhsID;
    QString rhsID;
    // At least two, from the left entity's table to the right entity's table.
    std::vector<QPointF> points;
    ERCardinality lhsCardinality = ERCardinality::exactlyOne;
    ERCardinality rhsCardinality = ERCardinality::exactlyOne;
    ERLineStyle lineStyle = ERLineStyle::identifying;
    std::optional<QString> label;
    // The centre of the label box.
    std::optional<QPointF> labelPoint;
};

struct PositionedERDiagram {
    QSizeF size;
    // In entity order.
    std::vector<PositionedEREntity> entities;
    // In source order.
    std::vector<PositionedERRelationship> relationships;
};

namespace ERLayout {

// Never throws: when the layered layout fails, the tables stand in a grid.
PositionedERDiagram layout(const ERDiagramAST &diagram);

// The same, calling `beforeLayered` (when set) just before the layered placement, inside its
// guard: a hook that throws makes the grid take over, as any failure of the layered layout does.
using BeforeLayered = void (*)();
PositionedERDiagram layout(const ERDiagramAST &diagram, BeforeLayered beforeLayered);

} // namespace ERLayout

} // namespace mermaid
