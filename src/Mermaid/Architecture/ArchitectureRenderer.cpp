/*
 * Turns a placed architecture diagram into a flat list of scene elements. Boxes and edge points
 * arrive finished from the layout; what is worked out here are icon outlines, arrow heads and text
 * origins. The render function resolves the theme to a palette and appends to scene.elements from
 * back to front: groups by depth, then edges, then services. The helpers keep no state and hand
 * back or append their own elements, with renderService asking ArchServiceFace where icon and
 * title go and iconGlyph for the drawing.
 */
#include "Mermaid/Architecture/ArchitectureRenderer.h"

#include "Mermaid/Core/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace mermaid::ArchitectureRenderer {

namespace {

constexpr double groupCornerRadius = 10;
constexpr double groupTitleInset = 18;
constexpr double groupTitleTop = 6;
constexpr double edgeWidth = 1.5;
constexpr double headLength = 8;
constexpr double headHalfWidth = 4;
// Lower bound for a segment's length, so that arrowHead never divides by zero.
constexpr double smallestSegment = 0.0001;
constexpr double iconStrokeWidth = 1.5;
// Distance of the control points, as a share of the radius, at which a cubic curve comes very
// close to a quarter circle or quarter ellipse.
constexpr double circleConstant = 0.5522847498;

FontSpec groupTitleFont()
{
    return FontSpec {ThemePalette::fontFamily(), 14, FontSpec::Weight::bold, false};
}

FontSpec serviceTitleFont()
{
    return FontSpec {ThemePalette::fontFamily(), 13, FontSpec::Weight::regular, false};
}

ShapeStyle filled(const ThemePalette &palette)
{
    return ShapeStyle {palette.nodeFill, palette.nodeBorder, iconStrokeWidth, std::nullopt};
}

ShapeStyle outlined(const ThemePalette &palette)
{
    return ShapeStyle {std::nullopt, palette.nodeBorder, iconStrokeWidth, std::nullopt};
}

MermaidElement arrowHead(QPointF tip, QPointF from, const ThemePalette &palette)
{
    // The head is a triangle built from the unit vector u along the segment and n at right angles
    // to it. With the tip at (100,50) and from at (60,50), u is (1,0), n is (0,1), the base centre
    // is (92,50) and the other corners are (92,54) and (92,46).
    const QPointF d = tip - from;
    // When both points coincide, u becomes zero and the triangle shrinks to the tip instead of
    // turning into NaN.
    const double length = std::max(std::hypot(d.x(), d.y()), smallestSegment);
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    const QPointF base = tip - headLength * u;
    ScenePath path;
    path.addPolygon({tip, base + headHalfWidth * n, base - headHalfWidth * n});
    return PathElement {path, ShapeStyle {palette.edgeStroke, palette.edgeStroke, 1, std::nullopt}};
}

std::vector<MermaidElement> renderEdge(const PositionedArchEdge &edge, const ThemePalette &palette)
{
    const std::vector<QPointF> &points = edge.points;
    // Besides having nothing to draw, a shorter list would make points[1] and points[size - 2]
    // below invalid.
    if (points.size() < 2)
        return {};
    std::vector<MermaidElement> elements;
    elements.push_back(PathElement {
        ScenePath::polyline(points), ShapeStyle {std::nullopt, palette.edgeStroke, edgeWidth, std::nullopt}});
    // A head is turned by the segment next to it alone: the outermost point is the tip and its
    // neighbour gives the direction. The same holds at the start, with the list read from the
    // other side.
    if (edge.arrowEnd)
        elements.push_back(arrowHead(points.back(), points[points.size() - 2], palette));
    if (edge.arrowStart)
        elements.push_back(arrowHead(points.front(), points[1], palette));
    return elements;
}

// A cylinder standing in D: the body with both rounded ends, then the front half of the top rim.
void addCylinder(std::vector<MermaidElement> &elements, const QRectF &d, double ry, const ThemePalette &palette)
{
    const double k = circleConstant;
    const double cx = d.center().x();
    const double rx = d.width() / 2;
    // The levels where the straight sides meet the rims. The curves reach ry beyond them, so the
    // body spans d exactly from top to bottom; ry must not exceed half the height of d, or the
    // sides would cross over.
    const double top = d.top() + ry;
    const double bottom = d.bottom() - ry;
    ScenePath body;
    // Runs clockwise from the left end of the top rim: over the back of the rim, down the right
    // side, round the bottom and back up.
    body.moveTo({cx - rx, top});
    body.cubicTo({cx - rx, top - k * ry}, {cx - k * rx, top - ry}, {cx, top - ry});
    body.cubicTo({cx + k * rx, top - ry}, {cx + rx, top - k * ry}, {cx + rx, top});
    body.lineTo({cx + rx, bottom});
    body.cubicTo({cx + rx, bottom + k * ry}, {cx + k * rx, bottom + ry}, {cx, bottom + ry});
    body.cubicTo({cx - k * rx, bottom + ry}, {cx - rx, bottom + k * ry}, {cx - rx, bottom});
    body.lineTo({cx - rx, top});
    body.closeSubpath();
    elements.push_back(PathElement {body, filled(palette)});
    // This curve bulges downwards, to top + ry, and completes the ellipse begun by the body's
    // upper edge. It has no fill, so the body stays visible behind it.
    ScenePath rim;
    rim.moveTo({cx - rx, top});
    rim.cubicTo({cx - rx, top + k * ry}, {cx - k * rx, top + ry}, {cx, top + ry});
    rim.cubicTo({cx + k * rx, top + ry}, {cx + rx, top + k * ry}, {cx + rx, top});
    elements.push_back(PathElement {rim, outlined(palette)});
}

MermaidElement cloudGlyph(const QRectF &rect, const ShapeStyle &style)
{
    const double x0 = rect.left();
    const double x1 = rect.right();
    const double y0 = rect.top();
    const double w = rect.width();
    const double h = rect.height();
    // Every point is a share of the rectangle, so the cloud stretches with it. The underside sags
    // a little below this level.
    const double base = y0 + 0.82 * h;
    ScenePath path;
    path.moveTo({x0, base});
    path.lineTo({x0, y0 + 0.62 * h});
    path.quadTo({x0 + 0.02 * w, y0 + 0.22 * h}, {x0 + 0.3 * w, y0 + 0.3 * h});
    // The control point lies above the rectangle, but the curve does not follow it there: halfway
    // it is at 0.25 * 0.3 - 0.5 * 0.06 + 0.25 * 0.26 = 0.11 of the height, still inside.
    path.quadTo({x0 + 0.47 * w, y0 - 0.06 * h}, {x0 + 0.66 * w, y0 + 0.26 * h});
    path.quadTo({x1 - 0.02 * w, y0 + 0.14 * h}, {x1, y0 + 0.58 * h});
    path.lineTo({x1, base});
    path.quadTo({rect.center().x(), base + 0.1 * h}, {x0, base});
    path.closeSubpath();
    return PathElement {path, style};
}

ScenePath ellipse(const QRectF &rect)
{
    ScenePath path;
    path.addEllipse(rect);
    return path;
}

ScenePath line(QPointF from, QPointF to)
{
    ScenePath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

std::vector<MermaidElement> iconGlyph(ArchIcon icon, const QRectF &r, const ThemePalette &palette)
{
    const double w = r.width();
    const double h = r.height();
    std::vector<MermaidElement> elements;
    // There is no default label: an icon value without a case of its own would give an empty list,
    // leaving the service with its title alone.
    switch (icon) {
    case ArchIcon::cloud:
        elements.push_back(cloudGlyph(r, filled(palette)));
        break;
    case ArchIcon::database: {
        // For an icon rectangle of 60 by 44 this gives a cylinder of 48 by 40 with a rim
        // half-height of 7.2.
        const QRectF d = r.adjusted(0.1 * w, 2, -0.1 * w, -2);
        addCylinder(elements, d, 0.18 * d.height(), palette);
        break;
    }
    case ArchIcon::disk: {
        // The same cylinder made flat: for 60 by 50 it is 52.8 by 30, centred in height, and rims
        // of 9 leave straight sides of 12.
        const QRectF d(r.left() + 0.06 * w, r.center().y() - 0.3 * h, 0.88 * w, 0.6 * h);
        addCylinder(elements, d, 0.3 * d.height(), palette);
        break;
    }
    case ArchIcon::internet: {
        const QRectF g = r.adjusted(2, 2, -2, -2);
        elements.push_back(PathElement {ellipse(g), filled(palette)});
        // A flat and then a tall ellipse give the globe its grid. Both are centred by stepping
        // back 0.16, half of their 0.32 share.
        elements.push_back(
            PathElement {ellipse(QRectF(g.left(), g.center().y() - 0.16 * g.height(), g.width(), 0.32 * g.height())),
                outlined(palette)});
        elements.push_back(
            PathElement {ellipse(QRectF(g.center().x() - 0.16 * g.width(), g.top(), 0.32 * g.width(), g.height())),
                outlined(palette)});
        elements.push_back(
            PathElement {line({g.left(), g.center().y()}, {g.right(), g.center().y()}), outlined(palette)});
        break;
    }
    case ArchIcon::server: {
        const QRectF s = r.adjusted(0.18 * w, 0, -0.18 * w, 0);
        elements.push_back(RectElement {s, 4, filled(palette)});
        const double m = 0.22 * s.width();
        // On a box 100 high the lines fall at 18, 31 and 44, which keeps them clear of the circle
        // centred at 80.
        for (const double fraction : {0.18, 0.31, 0.44}) {
            const double y = s.top() + fraction * s.height();
            elements.push_back(PathElement {line({s.left() + m, y}, {s.right() - m, y}), outlined(palette)});
        }
        const double radius = 0.1 * s.width();
        const QPointF centre(s.center().x(), s.bottom() - 0.2 * s.height());
        elements.push_back(PathElement {
            ellipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius)), outlined(palette)});
        break;
    }
    case ArchIcon::generic:
        elements.push_back(RectElement {r.adjusted(2, 2, -2, -2), 6, filled(palette)});
        break;
    }
    return elements;
}

std::vector<MermaidElement> renderService(const PositionedArchNode &node, const ThemePalette &palette)
{
    const ArchServiceFace face = ArchServiceFace::place(node.rect, node.title);
    std::vector<MermaidElement> elements = iconGlyph(node.icon, face.iconRect, palette);
    const double centreX = node.rect.center().x();
    for (size_t i = 0; i < face.title.lines.size(); ++i) {
        // The origin is the baseline of the line, not its top: with titleTop 60, firstBaseline 12
        // and lineHeight 16 the lines stand at 72 and 88.
        const QPointF origin(centreX, face.titleTop + face.title.firstBaseline + double(i) * face.title.lineHeight);
        elements.push_back(TextElement {
            face.title.lines[i].string, origin, serviceTitleFont(), palette.textColor, TextAnchor::middle});
    }
    return elements;
}

} // namespace

MermaidScene render(const PositionedArchitecture &diagram, MermaidTheme theme)
{
    const ThemePalette palette = mermaid::palette(theme);
    MermaidScene scene;
    scene.size = diagram.size;
    scene.backgroundColor = palette.background;

    // Pointers into diagram.groups allow sorting without copying the groups or touching the const
    // input; they are used only while diagram is in scope.
    std::vector<const PositionedArchGroup *> groups;
    for (const PositionedArchGroup &group : diagram.groups)
        groups.push_back(&group);
    // Boxes are filled, so an outer one drawn later would lie over those inside it. The stable
    // sort keeps groups of equal depth in the diagram's order.
    std::stable_sort(groups.begin(), groups.end(),
        [](const PositionedArchGroup *a, const PositionedArchGroup *b) { return a->depth < b->depth; });
    for (const PositionedArchGroup *group : groups) {
        scene.elements.push_back(RectElement {group->rect, groupCornerRadius,
            ShapeStyle {palette.clusterFill, palette.clusterBorder, 1, std::vector<double> {5, 4}}});
        if (group->title.isEmpty())
            continue;
        // Drawn whole as one element, line-break forms and all; the strip is as tall as its lines.
        const TextMeasure::Block block
            = TextMeasure::layout(group->title, groupTitleFont(), std::nullopt, TextMeasure::diagramLineSpacing);
        const QPointF origin(
            group->rect.left() + groupTitleInset, group->rect.top() + groupTitleTop + block.firstBaseline);
        scene.elements.push_back(
            TextElement {group->title, origin, groupTitleFont(), palette.textColor, TextAnchor::start});
    }
    for (const PositionedArchEdge &edge : diagram.edges) {
        // The range-for keeps the returned vector alive through the loop, so its elements can be
        // moved out.
        for (MermaidElement &element : renderEdge(edge, palette))
            scene.elements.push_back(std::move(element));
    }
    for (const PositionedArchNode &node : diagram.nodes) {
        if (node.isJunction)
            continue;
        for (MermaidElement &element : renderService(node, palette))
            scene.elements.push_back(std::move(element));
    }
    return scene;
}

} // namespace mermaid::ArchitectureRenderer
