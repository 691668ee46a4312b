/*
 * Turns a parsed ER diagram into placed tables and relationship lines. Each entity is first
 * measured from its text, then the layered engine places the tables and routes the lines between
 * them; if that throws, a plain grid takes over. Both ways share the same measurements, draw
 * self-relationships with the same loop, and end in finish, which shifts everything to a common
 * margin and computes the diagram's size. The measuring step must come first, since an entity
 * without metrics is left out of the layout.
 */
#include "Mermaid/ER/ERLayout.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Flowchart/LayeredRankDirection.h"

#include "MermaidLayered/Layout/LayeredLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid {

namespace {

using namespace mermaid::layered;

using ERLayoutMetricsMap = QHash<QString, EREntityMetrics>;

// Used for measuring titles, so a change here alters the header height and the least width of a
// table.
FontSpec erLayoutTitleFont()
{
    return FontSpec {FontSpec::defaultFamily(), 15, FontSpec::Weight::bold, false};
}

FontSpec erLayoutCellFont()
{
    return FontSpec {FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
}

FontSpec erLayoutLabelFont()
{
    return FontSpec {FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, false};
}

// Passing no maximum width turns wrapping off: only hard line breaks in the text start new lines,
// and an empty text still gives one line with a height.
TextMeasure::Block erLayoutBlock(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

// A label that is present but empty counts as no label, so it takes up no room.
bool erLayoutHasLabel(const std::optional<QString> &label)
{
    return label && !label->isEmpty();
}

QString erLayoutCell(const ERAttribute &attribute, ERAttributeColumn column)
{
    switch (column) {
    case ERAttributeColumn::type:
        return attribute.type;
    case ERAttributeColumn::name:
        return attribute.name;
    case ERAttributeColumn::keys:
        // Several keys share one cell: "PK" and "FK" become "PK, FK", and no keys give an empty
        // cell.
        return attribute.keys.join(QStringLiteral(", "));
    case ERAttributeColumn::comment:
        return attribute.comment.value_or(QString());
    }
    // Reached only by a value outside the enumerators.
    return {};
}

PositionedERRelationship erLayoutRoute(
    const ERRelationship &rel, std::vector<QPointF> points, std::optional<QPointF> labelPoint)
{
    return {rel.lhsID, rel.rhsID, std::move(points), rel.lhsCardinality, rel.rhsCardinality, rel.lineStyle, rel.label,
        labelPoint};
}

// A loop out of the table's right side, up above it and down onto its top edge.
PositionedERRelationship makeSelfLoop(const ERRelationship &rel, const QRectF &rect)
{
    // The loop leaves 24 below the top edge, or less on a low table so that it stays in the upper
    // part. For a 100 by 44 table at (0, 0), d is 13.2 and x4 is 75, giving (100, 13.2), (134,
    // 13.2), (134, -20.4), (75, -20.4) and (75, 0).
    const double d = std::min(24.0, 0.3 * rect.height());
    const double x4 = std::min(rect.center().x() + rect.width() / 4, rect.right());
    const double outX = rect.right() + 34;
    const double topY = rect.top() - 20.4;
    std::vector<QPointF> points {QPointF(rect.right(), rect.top() + d), QPointF(outX, rect.top() + d),
        QPointF(outX, topY), QPointF(x4, topY), QPointF(x4, rect.top())};
    // The outer corner is passed as the label point even without a label; finish checks the text
    // before it makes room for one.
    return erLayoutRoute(rel, std::move(points), QPointF(outX, topY));
}

// Finds the box around all tables, line points and labels, then moves everything so that the box
// starts at (16, 16). Loops and labels can reach above or left of the tables, so positions from
// the callers are not final until this has run.
PositionedERDiagram finish(
    std::vector<PositionedEREntity> entities, std::vector<PositionedERRelationship> relationships)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Starting from inverted infinities lets the first rectangle set all four bounds, and leaves
    // them infinite when there is nothing to include.
    double minX = infinity, minY = infinity, maxX = -infinity, maxY = -infinity;
    const auto include = [&](const QRectF &rect) {
        minX = std::min(minX, rect.left());
        minY = std::min(minY, rect.top());
        maxX = std::max(maxX, rect.right());
        maxY = std::max(maxY, rect.bottom());
    };
    for (const PositionedEREntity &entity : entities)
        include(entity.rect);
    for (const PositionedERRelationship &rel : relationships) {
        for (const QPointF &point : rel.points)
            include(QRectF(point, QSizeF(0, 0)));
        if (erLayoutHasLabel(rel.label) && rel.labelPoint) {
            const QSizeF size = erLayoutBlock(*rel.label, erLayoutLabelFont()).size;
            // The label's box is centred on its point, with 4 to spare at each side and 2 above
            // and below.
            const double w = size.width() + 8;
            const double h = size.height() + 4;
            include(QRectF(rel.labelPoint->x() - w / 2, rel.labelPoint->y() - h / 2, w, h));
        }
    }
    PositionedERDiagram result;
    // Nothing was included, so there are no bounds to compute with; a small fixed size is returned
    // instead of an infinite one.
    if (!std::isfinite(minX)) {
        result.size = QSizeF(48, 48);
        result.entities = std::move(entities);
        result.relationships = std::move(relationships);
        return result;
    }
    // With a lone 100 by 44 table at (16, 16) and its unlabelled loop, minY is -4.4, so everything
    // moves down by 20.4 and the size becomes 166 by 96.4.
    const QPointF offset(16 - minX, 16 - minY);
    for (PositionedEREntity &entity : entities)
        entity.rect.translate(offset);
    for (PositionedERRelationship &rel : relationships) {
        for (QPointF &point : rel.points)
            point += offset;
        if (rel.labelPoint)
            *rel.labelPoint += offset;
    }
    result.size = QSizeF(maxX - minX + 32, maxY - minY + 32);
    result.entities = std::move(entities);
    result.relationships = std::move(relationships);
    return result;
}

// The index in diagram.relationships keeps several relationships between the same two entities
// apart. Adding an edge and reading it back must both use this name.
QString erLayoutEdgeName(size_t index)
{
    return QStringLiteral("r") + QString::number(index);
}

PositionedERDiagram layeredLayout(const ERDiagramAST &diagram, const ERLayoutMetricsMap &metrics)
{
    LayoutGraph graph(GraphOptions {true, true, false});
    auto options = std::make_shared<LayoutOptions>();
    options->rankdir = layeredRankDirection(diagram.direction);
    options->nodesep = 60;
    options->ranksep = 70;
    options->marginx = 16;
    options->marginy = 16;
    graph.setGraph(options);

    for (const QString &id : diagram.entityOrder) {
        const auto found = metrics.constFind(id);
        if (found == metrics.constEnd())
            continue;
        graph.setNode(id.toStdString(), std::make_shared<LayeredNodeLabel>(found->size.width(), found->size.height()));
    }
    for (size_t i = 0; i < diagram.relationships.size(); ++i) {
        const ERRelationship &rel = diagram.relationships[i];
        // Self-relationships stay out of the graph; their loop is built from the table's final
        // rectangle after the layout.
        if (rel.lhsID == rel.rhsID)
            continue;
        // An unlabelled edge gets a 1 by 1 box. A labelled one gets its text plus 10 by 6,
        // slightly more than the 8 by 4 that finish allows.
        auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
        if (erLayoutHasLabel(rel.label)) {
            const QSizeF size = erLayoutBlock(*rel.label, erLayoutLabelFont()).size;
            label->width = size.width() + 10;
            label->height = size.height() + 6;
        }
        graph.setEdge(rel.lhsID.toStdString(), rel.rhsID.toStdString(), label, erLayoutEdgeName(i).toStdString());
    }

    // Positions are read back from the graph's own labels afterwards, so nothing below may move
    // ahead of this call.
    LayeredLayout::layout(graph, options);

    std::vector<PositionedEREntity> entities;
    QHash<QString, QRectF> rects;
    for (const QString &id : diagram.entityOrder) {
        const auto entity = diagram.entities.constFind(id);
        const auto measured = metrics.constFind(id);
        if (entity == diagram.entities.constEnd() || measured == metrics.constEnd())
            continue;
        const auto node = graph.node(id.toStdString());
        if (!node)
            continue;
        const QSizeF size = measured->size;
        // The node's x and y are its centre, while QRectF wants the top left corner: a 100 by 44
        // table centred at (66, 38) starts at (16, 16).
        const QRectF rect(node->x - size.width() / 2, node->y - size.height() / 2, size.width(), size.height());
        rects.insert(id, rect);
        entities.push_back({*entity, rect});
    }

    std::vector<PositionedERRelationship> relationships;
    for (size_t i = 0; i < diagram.relationships.size(); ++i) {
        const ERRelationship &rel = diagram.relationships[i];
        const auto lhs = rects.constFind(rel.lhsID);
        const auto rhs = rects.constFind(rel.rhsID);
        // A relationship is dropped when either of its tables was not placed, as there is nothing
        // to attach the line to.
        if (lhs == rects.constEnd() || rhs == rects.constEnd())
            continue;
        if (rel.lhsID == rel.rhsID) {
            relationships.push_back(makeSelfLoop(rel, *lhs));
            continue;
        }
        const auto edge
            = graph.edge(rel.lhsID.toStdString(), rel.rhsID.toStdString(), erLayoutEdgeName(i).toStdString());
        if (!edge)
            continue;
        std::vector<QPointF> points;
        for (const LayeredEdgeLabel::Point &point : edge->points)
            points.emplace_back(point.x, point.y);
        points = routeOnBorders(std::move(points), *lhs, *rhs);
        // Set only for a label with text, unlike in the grid layout, which always passes the
        // middle of the line.
        std::optional<QPointF> labelPoint;
        if (erLayoutHasLabel(rel.label))
            labelPoint = QPointF(edge->x, edge->y);
        relationships.push_back(erLayoutRoute(rel, std::move(points), labelPoint));
    }
    return finish(std::move(entities), std::move(relationships));
}

// Places the tables in entityOrder, three to a row, with 60 between neighbours and 70 between
// rows. It needs only the metrics and not the layered engine, so it still works after that engine
// has failed.
PositionedERDiagram fallbackLayout(const ERDiagramAST &diagram, const ERLayoutMetricsMap &metrics)
{
    double x = 16;
    double rowTop = 16;
    double rowHeight = 0;
    int inRow = 0;
    std::vector<PositionedEREntity> entities;
    QHash<QString, QRectF> rects;
    for (const QString &id : diagram.entityOrder) {
        const auto entity = diagram.entities.constFind(id);
        const auto measured = metrics.constFind(id);
        if (entity == diagram.entities.constEnd() || measured == metrics.constEnd())
            continue;
        // Checked before a table is placed, so a full last row opens no empty one after it. The
        // tallest table sets the step: heights 44, 80 and 60 in the first row put the second at 16
        // + 80 + 70 = 166.
        if (inRow == 3) {
            rowTop += rowHeight + 70;
            x = 16;
            rowHeight = 0;
            inRow = 0;
        }
        const QRectF rect(QPointF(x, rowTop), measured->size);
        rects.insert(id, rect);
        entities.push_back({*entity, rect});
        rowHeight = std::max(rowHeight, rect.height());
        x += rect.width() + 60;
        ++inRow;
    }
    std::vector<PositionedERRelationship> relationships;
    for (const ERRelationship &rel : diagram.relationships) {
        const auto lhs = rects.constFind(rel.lhsID);
        const auto rhs = rects.constFind(rel.rhsID);
        if (lhs == rects.constEnd() || rhs == rects.constEnd())
            continue;
        if (rel.lhsID == rel.rhsID) {
            relationships.push_back(makeSelfLoop(rel, *lhs));
            continue;
        }
        // Each end comes from its own table's rectangle and the other table's centre. The label
        // goes halfway: ends (100, 20) and (160, 60) give (130, 40).
        const QPointF start = borderIntersection(*lhs, rhs->center());
        const QPointF end = borderIntersection(*rhs, lhs->center());
        relationships.push_back(erLayoutRoute(rel, {start, end}, (start + end) / 2));
    }
    return finish(std::move(entities), std::move(relationships));
}

// An id in entityOrder without an entity gets no entry, and an entity missing from entityOrder is
// never measured, so neither appears in the result.
ERLayoutMetricsMap erLayoutMeasureAll(const ERDiagramAST &diagram)
{
    ERLayoutMetricsMap metrics;
    for (const QString &id : diagram.entityOrder) {
        const auto entity = diagram.entities.constFind(id);
        if (entity != diagram.entities.constEnd())
            metrics.insert(id, EREntityMetrics::measure(*entity));
    }
    return metrics;
}

} // namespace

// Works out the table's size and cell texts from top to bottom: title, columns, cells, then total
// width and row height. An entity without a name is titled with its id.
EREntityMetrics EREntityMetrics::measure(const EREntity &entity)
{
    EREntityMetrics metrics;
    const QString title = entity.name.isEmpty() ? entity.id : entity.name;
    metrics.nameBlock = erLayoutBlock(title, erLayoutTitleFont());
    metrics.headerHeight = std::ceil(metrics.nameBlock.size.height() + 16);
    // The title is drawn whole as one text, so its width is that of one line.
    const double titleWidth = std::ceil(TextMeasure::measureLine(title, erLayoutTitleFont()).width + 28);
    // Without attributes the table is just its header, at least 100 by 44; columns, cells and row
    // height keep their initial values.
    if (entity.attributes.empty()) {
        metrics.size = QSizeF(std::max(100.0, titleWidth), std::max(44.0, metrics.headerHeight));
        return metrics;
    }
    // The order in which columns are added is also the order of columnWidths and of the texts in
    // each row of cells. The keys and comment columns exist only if at least one attribute fills
    // them.
    metrics.columns = {ERAttributeColumn::type, ERAttributeColumn::name};
    const bool hasKeys = std::any_of(entity.attributes.begin(), entity.attributes.end(),
        [](const ERAttribute &attribute) { return !attribute.keys.isEmpty(); });
    const bool hasComment = std::any_of(entity.attributes.begin(), entity.attributes.end(),
        [](const ERAttribute &a) { return a.comment && !a.comment->isEmpty(); });
    if (hasKeys)
        metrics.columns.push_back(ERAttributeColumn::keys);
    if (hasComment)
        metrics.columns.push_back(ERAttributeColumn::comment);
    metrics.columnWidths.assign(metrics.columns.size(), 0);
    const FontSpec cellFont = erLayoutCellFont();
    for (const ERAttribute &attribute : entity.attributes) {
        QStringList row;
        for (size_t c = 0; c < metrics.columns.size(); ++c) {
            const QString cell = erLayoutCell(attribute, metrics.columns[c]);
            row.append(cell);
            // A column is as wide as its widest cell plus 20, rounded up: cells of 31.2 and 48.5
            // give 69.
            metrics.columnWidths[c]
                = std::max(metrics.columnWidths[c], std::ceil(TextMeasure::measureLine(cell, cellFont).width + 20));
        }
        metrics.cells.push_back(row);
    }
    double sum = 0;
    for (double width : metrics.columnWidths)
        sum += width;
    const double width = std::max({sum, titleWidth, 100.0});
    // A long title or the minimum of 100 can exceed the columns. The last column takes the
    // difference, so the widths still add up to the table's width: columns of 90 in a table of 130
    // widen the last by 40.
    if (width > sum)
        metrics.columnWidths.back() += width - sum;
    // One sample text sets the height of every row, whatever the cells hold. A line height of
    // 17.25 gives 28, and three such rows under a header of 40 make a table 124 high.
    metrics.rowHeight = std::ceil(erLayoutBlock(QStringLiteral("Mg"), cellFont).lineHeight + 10);
    metrics.size = QSizeF(width, double(entity.attributes.size()) * metrics.rowHeight + metrics.headerHeight);
    return metrics;
}

namespace ERLayout {

PositionedERDiagram layout(const ERDiagramAST &diagram)
{
    return layout(diagram, nullptr);
}

PositionedERDiagram layout(const ERDiagramAST &diagram, BeforeLayered beforeLayered)
{
    const ERLayoutMetricsMap metrics = erLayoutMeasureAll(diagram);
    // With nothing to place, the hook is not run and finish returns its fixed empty size.
    if (metrics.isEmpty())
        return finish({}, {});
    // The hook runs inside the try, so an exception from it leads to the grid just as one from the
    // engine does. Measuring happens outside, so an exception there reaches the caller.
    try {
        if (beforeLayered)
            beforeLayered();
        return layeredLayout(diagram, metrics);
    } catch (...) {
        // The failed attempt worked on its own graph and lists, and the metrics are const, so the
        // grid starts from unchanged input.
        return fallbackLayout(diagram, metrics);
    }
}

} // namespace ERLayout

} // namespace mermaid
