/*
 * Turns a placed diagram into one flat list of scene elements, whose order is the order of
 * painting. `render` adds the relationships first and the tables after them, so a table covers
 * whatever line runs beneath it. A relationship contributes its line, a marker at either end and
 * perhaps a label box. A table is measured again with `EREntityMetrics::measure` and drawn inside
 * the rectangle the layout gave it, so rows and columns fit only while both use the same
 * measurement.
 */
#include "Mermaid/ER/ERRenderer.h"

#include <algorithm>
#include <cmath>

namespace mermaid::ERRenderer {

namespace {

using ERRendererElements = std::vector<MermaidElement>;

FontSpec erRendererFont(double size, FontSpec::Weight weight = FontSpec::Weight::regular)
{
    return FontSpec {FontSpec::defaultFamily(), size, weight, false};
}

// No wrap width is passed, so a long label stays as wide as its text.
TextMeasure::Block erRendererBlock(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

// An outline without a fill, so it can lie over row colours and not hide them.
ShapeStyle erRendererStroke(const Color &color, double width)
{
    return ShapeStyle {std::nullopt, color, width, std::nullopt};
}

ShapeStyle erRendererFill(const Color &color)
{
    return ShapeStyle {color, std::nullopt, 0, std::nullopt};
}

ScenePath erRendererSegment(QPointF from, QPointF to)
{
    return ScenePath::polyline({from, to});
}

// Two elements at the end P of a line coming from Q, the first nearer the table.
ERRendererElements marker(ERCardinality cardinality, QPointF p, QPointF q, const ThemePalette &palette)
{
    // `u` points along the line towards the table and `n` across it; `q` serves only for the
    // direction. With P at (100, 50) and Q at (60, 50), `u` is (1, 0) and `n` is (0, 1), so
    // `bar(8)` runs from (92, 57) to (92, 43).
    const QPointF delta = p - q;
    // The lower limit avoids a division by zero when both points coincide; the marker then shrinks
    // onto P.
    const double length = std::max(std::hypot(delta.x(), delta.y()), 0.0001);
    const QPointF u = delta / length;
    const QPointF n(-u.y(), u.x());
    const ShapeStyle style = erRendererStroke(palette.edgeStroke, 1.4);
    const auto bar = [&](double k) -> MermaidElement {
        const QPointF at = p - k * u;
        return PathElement {erRendererSegment(at + 7 * n, at - 7 * n), style};
    };
    // Filled with the background colour to hide the stretch of line inside it, which works because
    // the line was added earlier.
    const auto circle = [&](double k) -> MermaidElement {
        const QPointF at = p - k * u;
        ScenePath path;
        path.addEllipse(QRectF(at.x() - 4, at.y() - 4, 8, 8));
        ShapeStyle filled = style;
        filled.fill = palette.background;
        return PathElement {path, filled};
    };
    // Three strokes spread from a point 14 back on the line to the table's border, 7 to either
    // side and straight on.
    const auto crowsFoot = [&]() -> MermaidElement {
        const QPointF base = p - 14 * u;
        ScenePath path;
        for (const QPointF &end : {p + 7 * n, p - 7 * n, p}) {
            path.moveTo(base);
            path.lineTo(end);
        }
        return PathElement {path, style};
    };
    // The distances keep the two signs apart: the foot takes up 0 to 14, and a circle at 25 with
    // radius 4 covers 21 to 29.
    switch (cardinality) {
    case ERCardinality::zeroOrOne:
        return {bar(8), circle(19)};
    case ERCardinality::exactlyOne:
        return {bar(8), bar(15)};
    case ERCardinality::zeroOrMore:
        return {crowsFoot(), circle(25)};
    case ERCardinality::oneOrMore:
        return {crowsFoot(), bar(21)};
    }
    // Reached only by a value outside the four cases, which then gets no marker.
    return {};
}

ERRendererElements labelBox(const QString &label, QPointF centre, const ThemePalette &palette)
{
    const FontSpec font = erRendererFont(12);
    const TextMeasure::Block block = erRendererBlock(label, font);
    // Adds 4 to the left and right of the text and 2 above and below it.
    const double w = block.size.width() + 8;
    const double h = block.size.height() + 4;
    ERRendererElements elements;
    elements.push_back(RectElement {
        QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), 3, erRendererFill(palette.edgeLabelBackground)});
    // This is the baseline of the first line. For a centre at 100, a block 30 high and a first
    // baseline of 12 it is 100 - 15 + 12 = 97; further lines follow at `lineHeight` steps.
    const double top = centre.y() - block.size.height() / 2 + block.firstBaseline;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        elements.push_back(TextElement {block.lines[i].string, QPointF(centre.x(), top + double(i) * block.lineHeight),
            font, palette.edgeLabelColor, TextAnchor::middle});
    }
    return elements;
}

ERRendererElements renderRelationship(const PositionedERRelationship &rel, const ThemePalette &palette)
{
    ERRendererElements elements;
    const std::vector<QPointF> &points = rel.points;
    // The markers need a neighbour for each end point, so a shorter route draws nothing.
    if (points.size() < 2)
        return elements;
    ShapeStyle line = erRendererStroke(palette.edgeStroke, 1);
    if (rel.lineStyle == ERLineStyle::nonIdentifying)
        line.dash = std::vector<double> {5, 4};
    elements.push_back(PathElement {ScenePath::polyline(points), line});
    for (MermaidElement &element : marker(rel.lhsCardinality, points[0], points[1], palette))
        elements.push_back(std::move(element));
    // The direction comes from the last-but-one point, so a bent route has its marker aligned with
    // its final segment.
    for (MermaidElement &element : marker(rel.rhsCardinality, points.back(), points[points.size() - 2], palette))
        elements.push_back(std::move(element));
    if (rel.label && !rel.label->isEmpty() && rel.labelPoint) {
        for (MermaidElement &element : labelBox(*rel.label, *rel.labelPoint, palette))
            elements.push_back(std::move(element));
    }
    return elements;
}

ERRendererElements renderEntity(const PositionedEREntity &placed, const ThemePalette &palette)
{
    // Gives band, row and column sizes; position and outer size come from `placed.rect`.
    const EREntityMetrics metrics = EREntityMetrics::measure(placed.entity);
    const QRectF &r = placed.rect;
    const double headerHeight = metrics.headerHeight;
    const double rowHeight = metrics.rowHeight;
    const auto rowTop = [&](size_t i) { return r.top() + headerHeight + double(i) * rowHeight; };
    const size_t rows = placed.entity.attributes.size();

    ERRendererElements elements;
    // Fills come first, then border and grid, then text, so that no fill paints over a line or a
    // letter.
    elements.push_back(
        RectElement {QRectF(r.left(), r.top(), r.width(), headerHeight), 0, erRendererFill(palette.erEntityFill)});
    for (size_t i = 0; i < rows; ++i) {
        // `i` counts from zero, so the first row gets the odd colour.
        const Color &fill = i % 2 == 0 ? palette.erAttributeFillOdd : palette.erAttributeFillEven;
        elements.push_back(RectElement {QRectF(r.left(), rowTop(i), r.width(), rowHeight), 0, erRendererFill(fill)});
    }
    elements.push_back(RectElement {r, 0, erRendererStroke(palette.erEntityBorder, 1)});
    if (rows > 0) {
        const ShapeStyle grid = erRendererStroke(palette.erEntityBorder, 1);
        const double bandBottom = r.top() + headerHeight;
        elements.push_back(PathElement {erRendererSegment({r.left(), bandBottom}, {r.right(), bandBottom}), grid});
        // Starts at 1 because the line above row 0 is the bottom of the name band, already drawn.
        for (size_t i = 1; i < rows; ++i)
            elements.push_back(PathElement {erRendererSegment({r.left(), rowTop(i)}, {r.right(), rowTop(i)}), grid});
        double x = r.left();
        // The last column ends at the border and needs no line: widths 80, 60 and 40 give lines at
        // 80 and 140. Adding 1 on the left, not subtracting on the right, keeps the unsigned test
        // right for an empty list.
        for (size_t c = 0; c + 1 < metrics.columnWidths.size(); ++c) {
            x += metrics.columnWidths[c];
            elements.push_back(PathElement {erRendererSegment({x, bandBottom}, {x, r.bottom()}), grid});
        }
    }
    const QString title = placed.entity.name.isEmpty() ? placed.entity.id : placed.entity.name;
    // Centres the text block in the band, then goes down to its baseline: a band of 34, a block of
    // 18 and a baseline of 14 give 8 + 14 = 22 below the top.
    const double nameY
        = r.top() + (headerHeight - metrics.nameBlock.size.height()) / 2 + metrics.nameBlock.firstBaseline;
    elements.push_back(TextElement {title, QPointF(r.center().x(), nameY), erRendererFont(15, FontSpec::Weight::bold),
        palette.nodeTextColor, TextAnchor::middle});
    const FontSpec cellFont = erRendererFont(13);
    for (size_t i = 0; i < metrics.cells.size(); ++i) {
        double x = r.left();
        const QStringList &row = metrics.cells[i];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString &cell = row[c];
            if (!cell.isEmpty()) {
                const TextMeasure::Block block = erRendererBlock(cell, cellFont);
                const double y = rowTop(i) + (rowHeight - block.size.height()) / 2 + block.firstBaseline;
                elements.push_back(
                    TextElement {cell, QPointF(x + 10, y), cellFont, palette.nodeTextColor, TextAnchor::start});
            }
            // Outside the test for empty text, so an empty cell still takes up its column and
            // later cells stay aligned.
            if (size_t(c) < metrics.columnWidths.size())
                x += metrics.columnWidths[size_t(c)];
        }
    }
    return elements;
}

} // namespace

MermaidScene render(const PositionedERDiagram &diagram, MermaidTheme theme)
{
    // A local called `palette` would hide the function called here.
    const ThemePalette colors = palette(theme);
    MermaidScene scene;
    scene.size = diagram.size;
    scene.backgroundColor = colors.background;
    for (const PositionedERRelationship &rel : diagram.relationships) {
        for (MermaidElement &element : renderRelationship(rel, colors))
            scene.elements.push_back(std::move(element));
    }
    for (const PositionedEREntity &entity : diagram.entities) {
        for (MermaidElement &element : renderEntity(entity, colors))
            scene.elements.push_back(std::move(element));
    }
    return scene;
}

} // namespace mermaid::ERRenderer
