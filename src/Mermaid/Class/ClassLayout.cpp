/*
 * Places the boxes and relation lines of a class diagram. ClassLayout::layout measures the classes
 * into ClassBoxMetrics, then calls layeredLayout, which gives sizes and edges to the layered graph
 * and reads positions back; if that throws, fallbackLayout sets the boxes in rows of three with
 * straight lines. Both use the same metrics and end in finish, which shifts the drawing to the
 * margin and computes its size. Inside layeredLayout a relation is tied to its plan and graph edge
 * by its index in diagram.relations, so its two loops over that list must number it alike.
 */
#include "Mermaid/Class/ClassLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Flowchart/LayeredRankDirection.h"

#include "MermaidLayered/Layout/LayeredLayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid {

namespace {

using namespace mermaid::layered;

constexpr double classLayoutMargin = 16;

TextMeasure::Block classLayoutBlock(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

// A text drawn whole as one element: its width is that of the whole line.
double classLayoutLineWidth(const QString &text, const FontSpec &font)
{
    return TextMeasure::measureLine(text, font).width;
}

// The index gives relations between the same two classes different names (r0, r1), so that they
// stay separate edges and can be found again after the layout.
std::string classLayoutEdgeName(int index)
{
    std::string name = "r";
    name += std::to_string(index);
    return name;
}

// The direction in which a relation was handed to the graph. When reversed is set, src is id2, and
// the points come back running from id2 to id1.
struct ClassLayoutEdgePlan {
    QString src;
    QString dst;
    bool reversed = false;
};

// Copies what the relation says and leaves points and labelPoint for the caller to fill.
PositionedClassRelation classLayoutCopy(const ClassRelation &rel)
{
    PositionedClassRelation out;
    out.id1 = rel.id1;
    out.id2 = rel.id2;
    out.startKind = rel.startKind;
    out.endKind = rel.endKind;
    out.lineStyle = rel.lineStyle;
    out.label = rel.label;
    out.startCardinality = rel.startCardinality;
    out.endCardinality = rel.endCardinality;
    return out;
}

bool classLayoutHasLabel(const std::optional<QString> &label)
{
    // An empty label counts as none, so it takes no room and moves no bounds.
    return label && !label->isEmpty();
}

PositionedClassRelation makeSelfLoop(const ClassRelation &rel, const QRectF &rect)
{
    PositionedClassRelation out = classLayoutCopy(rel);
    // The loop leaves the right side, rises past the top right corner and comes down on the top
    // side. For a box 100 by 60 at the origin, d is 18 and xl is 75, giving (100,18), (128,18),
    // (128,-16.8), (75,-16.8) and (75,0).
    const double d = std::min(24.0, 0.3 * rect.height());
    const double xl = std::min(rect.center().x() + 0.25 * rect.width(), rect.right());
    const double maxX = rect.right();
    const double minY = rect.top();
    out.points = {{maxX, minY + d}, {maxX + 28, minY + d}, {maxX + 28, minY - 16.8}, {xl, minY - 16.8}, {xl, minY}};
    // The label is centred on the loop's outer corner, so it reaches beyond the points; finish
    // adds its rectangle to the bounds.
    out.labelPoint = QPointF(maxX + 28, minY - 16.8);
    return out;
}

PositionedClassDiagram finish(std::vector<PositionedClassBox> boxes, std::vector<PositionedClassRelation> relations)
{
    // Stays unset until something is joined in, which tells a diagram without content from one
    // lying at the origin.
    std::optional<QRectF> bounds;
    const auto extendPoint = [&](QPointF p) { bounds = unitedRect(bounds, QRectF(p, QSizeF(0, 0))); };
    for (const PositionedClassBox &box : boxes)
        bounds = unitedRect(bounds, box.rect);
    for (const PositionedClassRelation &rel : relations) {
        for (const QPointF &p : rel.points)
            extendPoint(p);
        if (classLayoutHasLabel(rel.label) && rel.labelPoint) {
            const QSizeF size = classLayoutBlock(*rel.label, ClassLayout::labelFont()).size + QSizeF(8, 4);
            QRectF labelRect(QPointF(0, 0), size);
            labelRect.moveCenter(*rel.labelPoint);
            bounds = unitedRect(bounds, labelRect);
        }
        // Cardinalities stand beside the line near its ends and may reach past every box.
        if (rel.points.size() >= 2) {
            // The first point passed is the end the text belongs to and the second its neighbour
            // inwards, so the far end is read backwards.
            const size_t last = rel.points.size() - 1;
            if (classLayoutHasLabel(rel.startCardinality))
                bounds = unitedRect(
                    bounds, ClassLayout::cardinalityBox(*rel.startCardinality, rel.points[0], rel.points[1]));
            if (classLayoutHasLabel(rel.endCardinality))
                bounds = unitedRect(
                    bounds, ClassLayout::cardinalityBox(*rel.endCardinality, rel.points[last], rel.points[last - 1]));
        }
    }
    PositionedClassDiagram result;
    // With nothing to enclose there is no offset to compute; the size matches the one
    // ClassLayout::layout gives for a diagram without classes.
    if (!bounds) {
        result.size = QSizeF(48, 48);
        result.boxes = std::move(boxes);
        result.relations = std::move(relations);
        return result;
    }
    // Moves the top left corner of the bounds to (16,16). A self-loop reaching up to -16.8 with a
    // left edge at -4 gives an offset of (20, 32.8). Boxes, points and label points must all shift
    // by the same amount, or lines would come off their boxes.
    const QPointF offset(classLayoutMargin - bounds->left(), classLayoutMargin - bounds->top());
    if (!offset.isNull()) {
        for (PositionedClassBox &box : boxes)
            box.rect.translate(offset);
        for (PositionedClassRelation &rel : relations) {
            for (QPointF &p : rel.points)
                p += offset;
            if (rel.labelPoint)
                *rel.labelPoint += offset;
        }
    }
    result.size = QSizeF(bounds->width() + 2 * classLayoutMargin, bounds->height() + 2 * classLayoutMargin);
    result.boxes = std::move(boxes);
    result.relations = std::move(relations);
    return result;
}

PositionedClassDiagram layeredLayout(const ClassDiagramAST &diagram, const QHash<QString, ClassBoxMetrics> &metrics)
{
    LayoutGraph graph(GraphOptions {true, true, false});
    auto options = std::make_shared<LayoutOptions>();
    options->rankdir = layeredRankDirection(diagram.direction);
    // The fallback layout repeats these two gaps as literals: 50 between neighbours and 60 between
    // rows.
    options->nodesep = 50;
    options->ranksep = 60;
    options->marginx = 16;
    options->marginy = 16;
    graph.setGraph(options);

    for (const QString &id : diagram.classOrder) {
        const QSizeF size = metrics.value(id).size;
        graph.setNode(id.toStdString(), std::make_shared<LayeredNodeLabel>(size.width(), size.height()));
    }

    std::vector<std::optional<ClassLayoutEdgePlan>> plans;
    for (int i = 0; i < int(diagram.relations.size()); ++i) {
        const ClassRelation &rel = diagram.relations[size_t(i)];
        if (rel.id1 == rel.id2) {
            // A class related to itself stays out of the graph and is drawn by makeSelfLoop. The
            // empty entry is still needed, because plans is read by relation index below.
            plans.emplace_back();
            continue;
        }
        ClassLayoutEdgePlan plan {rel.id1, rel.id2, false};
        // With the extends marker at id2 alone, the edge is turned round so that the extended
        // class is the source and ranks before the class extending it. For id1 = Dog and id2 =
        // Animal the edge runs from Animal to Dog. If both ends extend, the written order stays.
        if (rel.endKind == ClassRelationKind::extends && rel.startKind != ClassRelationKind::extends)
            plan = {rel.id2, rel.id1, true};
        // This size is the room the layout keeps for the label along the edge: 1 by 1 without a
        // text, otherwise the text plus 10 in width and 6 in height.
        auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
        if (classLayoutHasLabel(rel.label)) {
            const QSizeF size = classLayoutBlock(*rel.label, ClassLayout::labelFont()).size;
            label->width = size.width() + 10;
            label->height = size.height() + 6;
        }
        graph.setEdge(plan.src.toStdString(), plan.dst.toStdString(), label, classLayoutEdgeName(i));
        plans.push_back(plan);
    }

    // Writes its results into the labels held by the graph: node centres, edge points and label
    // positions, which are read back below.
    LayeredLayout::layout(graph, options);

    std::vector<PositionedClassBox> boxes;
    QHash<QString, QRectF> rects;
    for (const QString &id : diagram.classOrder) {
        const auto node = graph.node(id.toStdString());
        if (!node)
            continue;
        const QSizeF size = metrics.value(id).size;
        // The node position is its centre, while the rectangle needs its corner: centre (100,60)
        // with size 80 by 40 gives (60,40).
        const QRectF rect(node->x - size.width() / 2, node->y - size.height() / 2, size.width(), size.height());
        boxes.push_back({diagram.classes.value(id), rect});
        rects.insert(id, rect);
    }

    std::vector<PositionedClassRelation> relations;
    for (int i = 0; i < int(diagram.relations.size()); ++i) {
        const ClassRelation &rel = diagram.relations[size_t(i)];
        const auto from = rects.constFind(rel.id1);
        const auto to = rects.constFind(rel.id2);
        // Without a placed box at both ends there is nothing to attach the line to, so the
        // relation is left out.
        if (from == rects.constEnd() || to == rects.constEnd())
            continue;
        if (rel.id1 == rel.id2) {
            relations.push_back(makeSelfLoop(rel, *from));
            continue;
        }
        const std::optional<ClassLayoutEdgePlan> &plan = plans[size_t(i)];
        if (!plan)
            continue;
        const auto edge = graph.edge(plan->src.toStdString(), plan->dst.toStdString(), classLayoutEdgeName(i));
        if (!edge)
            continue;
        PositionedClassRelation out = classLayoutCopy(rel);
        for (const LayeredEdgeLabel::Point &p : edge->points)
            out.points.emplace_back(p.x, p.y);
        // Must come before routeOnBorders, which is given the box of id1 first. The start marker
        // and cardinality also belong to the first point, so the points have to run from id1 to
        // id2.
        if (plan->reversed)
            std::reverse(out.points.begin(), out.points.end());
        out.points = routeOnBorders(std::move(out.points), *from, *to);
        if (classLayoutHasLabel(rel.label))
            out.labelPoint = QPointF(edge->x, edge->y);
        relations.push_back(std::move(out));
    }
    return finish(std::move(boxes), std::move(relations));
}

PositionedClassDiagram fallbackLayout(const ClassDiagramAST &diagram, const QHash<QString, ClassBoxMetrics> &metrics)
{
    double x = 16;
    double y = 16;
    double rowHeight = 0;
    int inRow = 0;
    std::vector<PositionedClassBox> boxes;
    QHash<QString, QRectF> rects;
    for (const QString &id : diagram.classOrder) {
        // A new row starts below the tallest box of the finished one: with y at 16 and a tallest
        // box of 90, the next y is 166.
        if (inRow == 3) {
            y += rowHeight + 60;
            x = 16;
            rowHeight = 0;
            inRow = 0;
        }
        const QSizeF size = metrics.value(id).size;
        const QRectF rect(QPointF(x, y), size);
        boxes.push_back({diagram.classes.value(id), rect});
        rects.insert(id, rect);
        x += size.width() + 50;
        rowHeight = std::max(rowHeight, size.height());
        ++inRow;
    }

    std::vector<PositionedClassRelation> relations;
    for (const ClassRelation &rel : diagram.relations) {
        const auto from = rects.constFind(rel.id1);
        const auto to = rects.constFind(rel.id2);
        if (from == rects.constEnd() || to == rects.constEnd())
            continue;
        if (rel.id1 == rel.id2) {
            relations.push_back(makeSelfLoop(rel, *from));
            continue;
        }
        PositionedClassRelation out = classLayoutCopy(rel);
        // Each end is sought on its own box in the direction of the other box's centre. The label
        // goes halfway between them: for ends (96,50) and (146,50) at (121,50).
        const QPointF start = borderIntersection(*from, to->center());
        const QPointF end = borderIntersection(*to, from->center());
        out.points = {start, end};
        out.labelPoint = (start + end) / 2;
        relations.push_back(std::move(out));
    }
    return finish(std::move(boxes), std::move(relations));
}

} // namespace

ClassBoxMetrics ClassBoxMetrics::measure(const ClassDef &def)
{
    ClassBoxMetrics m;
    // The least width of the text area. With the 28 added at the end, a box is never narrower than
    // 108.
    double width = 80;
    double annotationHeight = 0;
    if (def.annotation) {
        m.annotationText = QStringLiteral("\u00AB") + *def.annotation + QStringLiteral("\u00BB");
        m.annotationBlock = classLayoutBlock(*m.annotationText, ClassLayout::annotationFont());
        annotationHeight = m.annotationBlock->size.height();
        width = std::max(width, classLayoutLineWidth(*m.annotationText, ClassLayout::annotationFont()));
    }
    // A class without a name of its own is titled by its id.
    const QString name = def.name.isEmpty() ? def.id : def.name;
    m.nameBlock = classLayoutBlock(name, ClassLayout::nameFont());
    width = std::max(width, classLayoutLineWidth(name, ClassLayout::nameFont()));
    const FontSpec memberFont = ClassLayout::memberFont();
    for (const ClassMember &member : def.members) {
        m.memberBlocks.push_back(classLayoutBlock(member.text, memberFont));
        width = std::max(width, classLayoutLineWidth(member.text, memberFont));
    }
    for (const ClassMember &method : def.methods) {
        m.methodBlocks.push_back(classLayoutBlock(method.text, memberFont));
        width = std::max(width, classLayoutLineWidth(method.text, memberFont));
    }
    // One row height serves members and methods alike, taken from a sample with a capital and a
    // descender, so the height of a compartment depends on its row count and not on its texts.
    const double rowHeight = classLayoutBlock(QStringLiteral("Mg"), memberFont).lineHeight;
    // An empty compartment keeps a strip of 12. Three rows of 16.5 need ceil(49.5 + 12) = 62.
    const auto compartment = [&](size_t rows) { return rows == 0 ? 12.0 : std::ceil(double(rows) * rowHeight + 12); };
    // The annotation's height is added after rounding, so the header need not be a whole number: a
    // name 18.4 high gives 33, and an annotation of 14.5 makes it 47.5.
    m.headerHeight = std::ceil(m.nameBlock.size.height() + 14) + annotationHeight;
    m.membersHeight = compartment(def.members.size());
    // The height of the methods compartment is not stored; it is what remains of the size below
    // the header and the members.
    m.size = QSizeF(std::ceil(width + 28), m.headerHeight + m.membersHeight + compartment(def.methods.size()));
    return m;
}

namespace ClassLayout {

FontSpec annotationFont()
{
    return FontSpec {FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, true};
}

FontSpec nameFont()
{
    return FontSpec {FontSpec::defaultFamily(), 15, FontSpec::Weight::bold, false};
}

FontSpec memberFont()
{
    return FontSpec {FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
}

FontSpec labelFont()
{
    return FontSpec {FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, false};
}

QRectF cardinalityBox(const QString &text, QPointF end, QPointF next)
{
    // Places the text's centre 16 along the line from its end and, measured sideways, half the
    // text height plus 5 away. With end (0,0), next (100,0) and a text of 10 by 14 the centre is
    // (16,12). The other end looks the opposite way, so on a straight line its text falls on the
    // other side.
    const QPointF delta = next - end;
    // The lower bound keeps coinciding points from dividing by zero; the box is then centred on
    // the end itself.
    const QPointF u = delta / std::max(std::hypot(delta.x(), delta.y()), 0.0001);
    const QPointF n(-u.y(), u.x());
    const QSizeF size = classLayoutBlock(text, labelFont()).size;
    QRectF box(QPointF(0, 0), size);
    box.moveCenter(end + 16 * u + (5 + size.height() / 2) * n);
    return box;
}

PositionedClassDiagram layout(const ClassDiagramAST &diagram)
{
    return layout(diagram, nullptr);
}

PositionedClassDiagram layout(const ClassDiagramAST &diagram, BeforeLayered beforeLayered)
{
    QHash<QString, ClassBoxMetrics> metrics;
    // Measured before the try block, so that both layouts can use the result; an exception thrown
    // here reaches the caller.
    for (const QString &id : diagram.classOrder)
        metrics.insert(id, ClassBoxMetrics::measure(diagram.classes.value(id)));
    // Relations are dropped as well, since there are no boxes for them to join.
    if (diagram.classOrder.isEmpty())
        return PositionedClassDiagram {QSizeF(48, 48), {}, {}};
    try {
        // The hook runs inside the try block, so an exception from it leads to the fallback just
        // as one from the layered layout does.
        if (beforeLayered)
            beforeLayered();
        return layeredLayout(diagram, metrics);
    } catch (...) {
        // Nothing half-done is carried over: layeredLayout takes diagram and metrics as const and
        // keeps its boxes and relations in locals, so the fallback starts afresh.
        return fallbackLayout(diagram, metrics);
    }
}

} // namespace ClassLayout

} // namespace mermaid
