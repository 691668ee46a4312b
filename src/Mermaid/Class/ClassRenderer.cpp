/*
 * Turns a positioned class diagram into a flat list of scene elements, colours coming from the
 * theme's palette. `render` appends the elements of the relations first and those of the boxes
 * after them. Each relation becomes a shortened line, its markers, a label on a background and up
 * to two cardinalities. Each box is measured again from its ClassDef to find its baselines and
 * separators, so its rectangle has to come from the same measurements. Sizes of markers are shared
 * between `markerLength` and `marker` and must be changed together.
 */
#include "Mermaid/Class/ClassRenderer.h"

#include <algorithm>
#include <cmath>

namespace mermaid::ClassRenderer {

namespace {

using Elements = std::vector<MermaidElement>;

TextMeasure::Block classRendererBlock(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

// An outline one point wide without fill or dash; callers add the fill or the dashes they need.
ShapeStyle classRendererLine(const Color &stroke)
{
    return ShapeStyle {std::nullopt, stroke, 1, std::nullopt};
}

// The direction from one point to the other. The lower bound on the length avoids a division by
// zero: two equal points give a zero vector, not an undefined one.
QPointF classRendererUnit(QPointF from, QPointF to)
{
    const QPointF delta = to - from;
    const double length = std::max(std::hypot(delta.x(), delta.y()), 0.0001);
    return delta / length;
}

// How far the line must stop before the tip, equal to the depth of the shape drawn by `marker`. An
// open arrow head needs no gap, since the line runs between its arms up to the tip.
double markerLength(ClassRelationKind kind)
{
    switch (kind) {
    case ClassRelationKind::extends:
        return 14;
    case ClassRelationKind::composition:
    case ClassRelationKind::aggregation:
        return 16;
    case ClassRelationKind::association:
    case ClassRelationKind::none:
        return 0;
    }
    return 0;
}

// Shortens the ends of a route so that the line stops at the back of its markers; a segment too
// short for its marker is left whole.
void retract(std::vector<QPointF> &points, double startBy, double endBy)
{
    if (points.size() < 2)
        return;
    const auto shorten = [](QPointF &end, QPointF towards, double by) {
        const QPointF delta = towards - end;
        // The half point keeps a remainder of the segment, so the line never shrinks to nothing or
        // turns round. On a route of only two points the second call sees the already shortened
        // segment: with a length of 30, a start of 16 leaves 14, which is not above 14.5, so an
        // end of 14 is left where it is.
        if (std::hypot(delta.x(), delta.y()) > by + 0.5)
            end += classRendererUnit(end, towards) * by;
    };
    if (startBy > 0)
        shorten(points[0], points[1], startBy);
    if (endBy > 0)
        shorten(points[points.size() - 1], points[points.size() - 2], endBy);
}

// Draws the marker with its point at `tip`, looking away from `from`. `u` runs towards the tip and
// `n` is perpendicular to it. For a triangle with its tip at (100, 50) and `from` at (0, 50), `u`
// is (1, 0), `n` is (0, 1), and the back corners lie at (86, 57) and (86, 43). Hollow shapes are
// filled with the background colour.
Elements marker(ClassRelationKind kind, QPointF tip, QPointF from, const ThemePalette &palette)
{
    const QPointF u = classRendererUnit(from, tip);
    const QPointF n(-u.y(), u.x());
    ScenePath path;
    ShapeStyle style = classRendererLine(palette.edgeStroke);
    switch (kind) {
    case ClassRelationKind::extends: {
        const QPointF base = tip - 14 * u;
        path.addPolygon({tip, base + 7 * n, base - 7 * n});
        style.fill = palette.background;
        break;
    }
    case ClassRelationKind::composition:
    case ClassRelationKind::aggregation: {
        // The diamond is widest halfway, 8 points behind the tip, and its back corner at 16 is
        // where the retracted line ends.
        const QPointF mid = tip - 8 * u;
        path.addPolygon({tip, mid + 6 * n, tip - 16 * u, mid - 6 * n});
        style.fill = kind == ClassRelationKind::composition ? palette.edgeStroke : palette.background;
        break;
    }
    case ClassRelationKind::association: {
        const QPointF base = tip - 10 * u;
        path.moveTo(base + 5 * n);
        path.lineTo(tip);
        path.lineTo(base - 5 * n);
        break;
    }
    case ClassRelationKind::none:
        return {};
    }
    return {PathElement {path, style}};
}

Elements labelBox(const QString &text, QPointF p, const ThemePalette &palette)
{
    const FontSpec font = ClassLayout::labelFont();
    const TextMeasure::Block block = classRendererBlock(text, font);
    // Leaves 4 points at each side of the text and 2 above and below: a block of 40 by 16 gets a
    // box of 48 by 20.
    QRectF rect(QPointF(0, 0), block.size + QSizeF(8, 4));
    rect.moveCenter(p);
    Elements out {RectElement {rect, 3, ShapeStyle {palette.edgeLabelBackground, std::nullopt, 0, std::nullopt}}};
    // The baseline of the first line when the bare block, without the padding, is centred on `p`;
    // later lines follow at multiples of the line height.
    const double top = p.y() - block.size.height() / 2 + block.firstBaseline;
    for (size_t k = 0; k < block.lines.size(); ++k)
        out.push_back(TextElement {block.lines[k].string, QPointF(p.x(), top + double(k) * block.lineHeight), font,
            palette.edgeLabelColor, TextAnchor::middle});
    return out;
}

// A cardinality 16 points along the line from `end` and beside it, its text box centred there.
TextElement classRendererCardinality(const QString &text, QPointF end, QPointF next, const ThemePalette &palette)
{
    const FontSpec font = ClassLayout::labelFont();
    const TextMeasure::Block block = classRendererBlock(text, font);
    // The layout uses this same box when it sizes the picture, so the position must come from
    // there; moving the text here alone could put it outside the picture.
    const QRectF box = ClassLayout::cardinalityBox(text, end, next);
    return TextElement {text, QPointF(box.center().x(), box.top() + block.firstBaseline), font, palette.edgeLabelColor,
        TextAnchor::middle};
}

// A quoted but empty cardinality in the source is present yet empty, and gets no element.
bool classRendererHasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

Elements renderRelation(const PositionedClassRelation &rel, const ThemePalette &palette)
{
    const std::vector<QPointF> &points = rel.points;
    if (points.size() < 2)
        return {};
    // Only the copy is shortened. Markers and cardinalities below use the full route, because the
    // tip of a marker belongs at the route's true end and not where the line stops.
    std::vector<QPointF> line = points;
    retract(line, markerLength(rel.startKind), markerLength(rel.endKind));
    ShapeStyle style = classRendererLine(palette.edgeStroke);
    if (rel.lineStyle == ClassLineStyle::dashed)
        style.dash = std::vector<double> {4, 4};
    Elements out {PathElement {ScenePath::polyline(line), style}};
    const size_t last = points.size() - 1;
    for (MermaidElement &e : marker(rel.endKind, points[last], points[last - 1], palette))
        out.push_back(std::move(e));
    for (MermaidElement &e : marker(rel.startKind, points[0], points[1], palette))
        out.push_back(std::move(e));
    if (classRendererHasText(rel.label) && rel.labelPoint) {
        for (MermaidElement &e : labelBox(*rel.label, *rel.labelPoint, palette))
            out.push_back(std::move(e));
    }
    if (classRendererHasText(rel.startCardinality))
        out.push_back(classRendererCardinality(*rel.startCardinality, points[0], points[1], palette));
    if (classRendererHasText(rel.endCardinality))
        out.push_back(classRendererCardinality(*rel.endCardinality, points[last], points[last - 1], palette));
    return out;
}

Elements renderBox(const PositionedClassBox &box, const ThemePalette &palette)
{
    // Measured anew, as PositionedClassBox carries only the definition and the rectangle.
    const ClassBoxMetrics metrics = ClassBoxMetrics::measure(box.def);
    const QRectF &r = box.rect;
    const double midX = r.center().x();
    Elements out {RectElement {r, 0, ShapeStyle {palette.nodeFill, palette.nodeBorder, 1, std::nullopt}}};
    double y = r.top() + 7;
    if (metrics.annotationText && metrics.annotationBlock) {
        out.push_back(TextElement {*metrics.annotationText, QPointF(midX, y + metrics.annotationBlock->firstBaseline),
            ClassLayout::annotationFont(), palette.nodeTextColor, TextAnchor::middle});
        y += metrics.annotationBlock->size.height();
    }
    // The name is empty for a class declared with an empty label, so the id stands in for it.
    const QString name = box.def.name.isEmpty() ? box.def.id : box.def.name;
    out.push_back(TextElement {name, QPointF(midX, y + metrics.nameBlock.firstBaseline), ClassLayout::nameFont(),
        palette.nodeTextColor, TextAnchor::middle});
    const auto separator = [&](double atY) {
        ScenePath path;
        path.moveTo(QPointF(r.left(), atY));
        path.lineTo(QPointF(r.right(), atY));
        out.push_back(PathElement {path, classRendererLine(palette.nodeBorder)});
    };
    // Writes one row per member, 14 points in from the left edge, each moved down by the line
    // height of the row before it. The loop is bounded by both lists, so neither is read past its
    // end.
    const auto rows
        = [&](const std::vector<ClassMember> &members, const std::vector<TextMeasure::Block> &blocks, double top) {
              double rowY = top;
              for (size_t i = 0; i < members.size() && i < blocks.size(); ++i) {
                  out.push_back(TextElement {members[i].text, QPointF(r.left() + 14, rowY + blocks[i].firstBaseline),
                      ClassLayout::memberFont(), palette.nodeTextColor, TextAnchor::start});
                  rowY += blocks[i].lineHeight;
              }
          };
    // With a top of 100, a header of 30 and a member part of 40, the separators lie at 130 and 170
    // and the rows start at 136 and 176. Both separators are drawn even when a part has no rows.
    const double y1 = r.top() + metrics.headerHeight;
    separator(y1);
    rows(box.def.members, metrics.memberBlocks, y1 + 6);
    const double y2 = y1 + metrics.membersHeight;
    separator(y2);
    rows(box.def.methods, metrics.methodBlocks, y2 + 6);
    return out;
}

} // namespace

MermaidScene render(const PositionedClassDiagram &diagram, MermaidTheme theme)
{
    // The namespace is spelled out because the variable being declared already hides the function
    // of the same name.
    const ThemePalette palette = mermaid::palette(theme);
    MermaidScene scene;
    scene.size = diagram.size;
    scene.backgroundColor = palette.background;
    for (const PositionedClassRelation &rel : diagram.relations) {
        for (MermaidElement &e : renderRelation(rel, palette))
            scene.elements.push_back(std::move(e));
    }
    for (const PositionedClassBox &box : diagram.boxes) {
        for (MermaidElement &e : renderBox(box, palette))
            scene.elements.push_back(std::move(e));
    }
    return scene;
}

} // namespace mermaid::ClassRenderer
