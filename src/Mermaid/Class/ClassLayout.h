#pragma once

#include "Mermaid/Class/ClassModel.h"
#include "Mermaid/Core/TextMeasure.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// Places the boxes and routes the relations of a class diagram, in points with the origin at the
// top left and y growing downwards. Plain values; any thread that may measure text.
namespace mermaid {

// The measured box of one class. Widths come from one-line measurements of each text, which is
// drawn whole; heights from the text blocks.
struct ClassBoxMetrics {
    QSizeF size;
    double headerHeight = 0;
    double membersHeight = 0;
    // The annotation between guillemets; absent when the class has none.
    std::optional<QString> annotationText;
    std::optional<TextMeasure::Block> annotationBlock;
    TextMeasure::Block nameBlock;
    std::vector<TextMeasure::Block> memberBlocks;
    std::vector<TextMeasure::Block> methodBlocks;

    static ClassBoxMetrics measure(const ClassDef &def);
};

struct PositionedClassBox {
    ClassDef def;
    QRectF rect;
};

struct PositionedClassRelation {
    QString id1;
    QString id2;
    // The route from id1's box to id2's box.
    std::vector<QPointF> points;
    ClassRelationKind startKind = ClassRelationKind::none;
    ClassRelationKind endKind = ClassRelationKind::none;
    ClassLineStyle lineStyle = ClassLineStyle::solid;
    std::optional<QString> label;
    // The centre of the label box.
    std::optional<QPointF> labelPoint;
    std::optional<QString> startCardinality;
    std::optional<QString> endCardinality;
};

struct PositionedClassDiagram {
    QSizeF size;
    // In class order.
    std::vector<PositionedClassBox> boxes;
    // In source order; relations without a route are missing.
    std::vector<PositionedClassRelation> relations;
};

namespace ClassLayout {

// The fonts of the class diagram's texts.
FontSpec annotationFont();
FontSpec nameFont();
FontSpec memberFont();
FontSpec labelFont();

// The box of a cardinality text at the end `end` of a route whose neighbouring point is `next`:
// the text's block centred 16 points along the line and, to the left of the direction from `end`
// to `next`, 5 points plus half its height away from it.
QRectF cardinalityBox(const QString &text, QPointF end, QPointF next);

// Never throws: when the layered layout fails, the boxes stand in a grid. The picture holds every
// box, route, label box and cardinality box with a margin of 16.
PositionedClassDiagram layout(const ClassDiagramAST &diagram);

// The same, calling `beforeLayered` (when set) just before the layered placement, inside its
// guard: a hook that throws makes the grid take over, as any failure of the layered layout does.
using BeforeLayered = void (*)();
PositionedClassDiagram layout(const ClassDiagramAST &diagram, BeforeLayered beforeLayered);

} // namespace ClassLayout

} // namespace mermaid
