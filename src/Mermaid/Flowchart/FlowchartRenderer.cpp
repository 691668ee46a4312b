/*
 * Turns the layout's rectangles and points into one flat list of scene elements, where a later
 * element is painted over an earlier one. render() resolves the theme to a palette once, passes it
 * to renderEdge() and renderNode(), and moves the elements they return to the end of the scene.
 * Both append fills and strokes before text, so a label is not hidden by its own shape or
 * background. Nothing is kept between calls, but the order of appending matters throughout: moving
 * a step changes what covers what.
 */
#include "Mermaid/Flowchart/FlowchartRenderer.h"

#include "Mermaid/Flowchart/FlowchartFonts.h"

#include <algorithm>
#include <cmath>

namespace mermaid::FlowchartRenderer {

namespace {

// Distance of a cubic curve's control points from the ends of a quarter circle, as a fraction of
// the radius, at which the curve closely follows the circle. cylinder() scales it by its two radii
// to get quarter ellipses.
constexpr double circleConstant = 0.5522847498;

// An empty fill or stroke leaves that part out, which is how pure outlines and borderless fills
// are asked for below; without a dash the line is solid.
ShapeStyle styleOf(std::optional<Color> fill, std::optional<Color> stroke, double width,
                   std::optional<std::vector<double>> dash = std::nullopt)
{
    return ShapeStyle{fill, stroke, width, std::move(dash)};
}

ShapeStyle nodeStyle(const ThemePalette &palette)
{
    return styleOf(palette.nodeFill, palette.nodeBorder, 1);
}

MermaidElement rectElement(const QRectF &rect, double radius, const ShapeStyle &style)
{
    return RectElement{rect, radius, style};
}

MermaidElement pathElement(ScenePath path, const ShapeStyle &style)
{
    return PathElement{std::move(path), style};
}

ScenePath ellipse(const QRectF &rect)
{
    ScenePath path;
    path.addEllipse(rect);
    return path;
}

ScenePath polygon(std::initializer_list<QPointF> corners)
{
    ScenePath path;
    path.addPolygon(corners);
    return path;
}

// Lines of a measured label centred as a block on (x, centreY).
void appendLines(std::vector<MermaidElement> &elements, const TextMeasure::Block &block, double x, double centreY,
                 const FontSpec &font, const Color &color)
{
    const double n = double(block.lines.size());
    for (size_t i = 0; i < block.lines.size(); ++i) {
        // centreY - n * lineHeight / 2 is the top of the block, and firstBaseline leads from there
        // to the first line's baseline. Two lines of height 20 with a first baseline of 15,
        // centred on 100, start at 80 and get the baselines 95 and 115.
        const double baseline = centreY - n * block.lineHeight / 2 + block.firstBaseline + double(i) * block.lineHeight;
        elements.push_back(TextElement{block.lines[i].string, QPointF(x, baseline), font, color, TextAnchor::middle});
    }
}

// Appends the outline only; renderNode() adds the label afterwards. The switch has no default, so
// a shape added to the enum needs a case here, or its node shows nothing but its label.
void appendShape(std::vector<MermaidElement> &elements, const PositionedNode &node, const ThemePalette &palette)
{
    const QRectF r = node.rect;
    const double h = r.height();
    const double w = r.width();
    // Horizontal run of the slanted sides: 18 for a node 40 high, 15 for one 30 high. The cap by
    // half the height keeps low nodes from leaning too far.
    const double s = std::min(18.0, h / 2);
    const ShapeStyle style = nodeStyle(palette);
    const ShapeStyle outlineOnly = styleOf(std::nullopt, palette.nodeBorder, 1);
    const QPointF topLeft = r.topLeft();
    const QPointF topRight = r.topRight();
    const QPointF bottomLeft = r.bottomLeft();
    const QPointF bottomRight = r.bottomRight();
    const double midX = r.center().x();
    const double midY = r.center().y();
    switch (node.shape) {
    case FlowNodeShape::rect:
        elements.push_back(rectElement(r, 0, style));
        break;
    case FlowNodeShape::roundRect:
        elements.push_back(rectElement(r, 6, style));
        break;
    case FlowNodeShape::stadium:
        elements.push_back(rectElement(r, h / 2, style));
        break;
    case FlowNodeShape::subroutine: {
        elements.push_back(rectElement(r, 0, style));
        // The two inner bars are open paths without a fill, drawn over the filled rectangle.
        for (double x : {r.left() + 8, r.right() - 8}) {
            ScenePath line;
            line.moveTo({x, r.top()});
            line.lineTo({x, r.bottom()});
            elements.push_back(pathElement(std::move(line), outlineOnly));
        }
        break;
    }
    case FlowNodeShape::cylinder:
        // The loop keeps the returned vector alive until it ends, so its elements can be moved out
        // instead of copied.
        for (MermaidElement &element : cylinder(r, style))
            elements.push_back(std::move(element));
        break;
    case FlowNodeShape::circle:
        elements.push_back(pathElement(ellipse(r), style));
        break;
    case FlowNodeShape::doubleCircle:
        elements.push_back(pathElement(ellipse(r), style));
        // The inner ring lies 5 inside the outer one and has no fill, so the outer ellipse's fill
        // shows through.
        elements.push_back(pathElement(ellipse(r.adjusted(5, 5, -5, -5)), outlineOnly));
        break;
    case FlowNodeShape::rhombus:
        elements.push_back(pathElement(polygon({{midX, r.top()}, {r.right(), midY}, {midX, r.bottom()}, {r.left(), midY}}), style));
        break;
    case FlowNodeShape::hexagon:
        elements.push_back(pathElement(hexagonPath(r), style));
        break;
    case FlowNodeShape::parallelogramFwd:
        elements.push_back(pathElement(polygon({topLeft + QPointF(s, 0), topRight, bottomRight - QPointF(s, 0), bottomLeft}), style));
        break;
    case FlowNodeShape::parallelogramBack:
        elements.push_back(pathElement(polygon({topLeft, topRight - QPointF(s, 0), bottomRight, bottomLeft + QPointF(s, 0)}), style));
        break;
    case FlowNodeShape::trapezoid:
        elements.push_back(pathElement(polygon({topLeft, topRight, bottomRight - QPointF(s, 0), bottomLeft + QPointF(s, 0)}), style));
        break;
    case FlowNodeShape::trapezoidInv:
        elements.push_back(pathElement(polygon({topLeft + QPointF(s, 0), topRight - QPointF(s, 0), bottomRight, bottomLeft}), style));
        break;
    case FlowNodeShape::asymmetric:
        // The point on the right takes the last 12 units of the width, so the tip still touches
        // the node's rectangle.
        elements.push_back(pathElement(
            polygon({topLeft, topRight - QPointF(12, 0), {r.right(), midY}, bottomRight - QPointF(12, 0), bottomLeft}), style));
        break;
    case FlowNodeShape::stateStart:
        elements.push_back(pathElement(ellipse(r), styleOf(palette.edgeStroke, palette.edgeStroke, 1)));
        break;
    case FlowNodeShape::stateEnd:
        elements.push_back(pathElement(ellipse(r), styleOf(palette.background, palette.edgeStroke, 1.5)));
        // The solid dot must follow the ring: the ring is filled with the background colour and
        // would cover it.
        elements.push_back(pathElement(ellipse(r.adjusted(4, 4, -4, -4)), styleOf(palette.edgeStroke, std::nullopt, 0)));
        break;
    case FlowNodeShape::stateChoice:
        elements.push_back(pathElement(polygon({{midX, r.top()}, {r.right(), midY}, {midX, r.bottom()}, {r.left(), midY}}), style));
        break;
    case FlowNodeShape::stateForkJoin:
        // Half the shorter side rounds the ends fully whether the bar lies flat or stands upright.
        elements.push_back(rectElement(r, std::min(w, h) / 2, styleOf(palette.edgeStroke, palette.edgeStroke, 1)));
        break;
    case FlowNodeShape::note:
        elements.push_back(rectElement(r, 3, styleOf(palette.noteFill, palette.noteBorder, 1)));
        break;
    }
}

} // namespace

ScenePath hexagonPath(const QRectF &r)
{
    // The quarter-width limit leaves the top and bottom sides at least half the width. A node of
    // 100 by 40 gets min(16, 25) = 16, one of 40 by 40 gets min(16, 10) = 10.
    const double inset = std::min(0.4 * r.height(), 0.25 * r.width());
    const double midY = r.center().y();
    return polygon({{r.left() + inset, r.top()},
                    {r.right() - inset, r.top()},
                    {r.right(), midY},
                    {r.right() - inset, r.bottom()},
                    {r.left() + inset, r.bottom()},
                    {r.left(), midY}});
}

// Both caps stay inside the rectangle: the body's curves peak at its top and bottom edges, and the
// straight sides run between ry below the top and ry above the bottom.
std::vector<MermaidElement> cylinder(const QRectF &r, const ShapeStyle &style)
{
    const double k = circleConstant;
    // Half the height of a cap: 10 for a cylinder 100 high, 7.2 for one 40 high. At 0.18 of the
    // height at most, the straight sides keep at least 0.64 of it.
    const double ry = std::min(10.0, 0.18 * r.height());
    const double rx = r.width() / 2;
    const double cx = r.center().x();
    const double minY = r.top();
    const double maxY = r.bottom();
    const double top = minY + ry;
    const double bottom = maxY - ry;
    ScenePath body;
    body.moveTo({cx - rx, top});
    body.cubicTo({cx - rx, top - k * ry}, {cx - k * rx, minY}, {cx, minY});
    body.cubicTo({cx + k * rx, minY}, {cx + rx, top - k * ry}, {cx + rx, top});
    body.lineTo({cx + rx, bottom});
    body.cubicTo({cx + rx, bottom + k * ry}, {cx + k * rx, maxY}, {cx, maxY});
    body.cubicTo({cx - k * rx, maxY}, {cx - rx, bottom + k * ry}, {cx - rx, bottom});
    body.lineTo({cx - rx, top});
    body.closeSubpath();
    ScenePath rim;
    // The rim starts and ends where the body's sides begin and sags to 2 * ry below the
    // rectangle's top, completing the top ellipse with its front half.
    rim.moveTo({cx - rx, top});
    rim.cubicTo({cx - rx, top + k * ry}, {cx - k * rx, top + ry}, {cx, top + ry});
    rim.cubicTo({cx + k * rx, top + ry}, {cx + rx, top + k * ry}, {cx + rx, top});
    std::vector<MermaidElement> elements;
    elements.push_back(pathElement(std::move(body), style));
    // Comes after the body, whose fill would otherwise hide it, and takes only the stroke, as a
    // fill would paint over the part it encloses.
    elements.push_back(pathElement(std::move(rim), styleOf(std::nullopt, style.stroke, style.strokeWidth)));
    return elements;
}

// No points give an empty path and one point gives a bare move, so neither draws a line. From
// three points on, each pair of neighbours becomes one cubic curve.
ScenePath smoothPath(const std::vector<QPointF> &points)
{
    ScenePath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    const size_t m = points.size();
    if (m == 1)
        return path;
    if (m == 2) {
        path.lineTo(points[1]);
        return path;
    }
    // Clamping repeats the first and last points, which gives the end segments the outer
    // neighbours they lack. The index is signed because the first segment asks for at(-1).
    const auto at = [&](qsizetype i) { return points[size_t(std::clamp<qsizetype>(i, 0, qsizetype(m) - 1))]; };
    for (qsizetype i = 0; i + 1 < qsizetype(m); ++i) {
        // The tangent at a point is half the step between its neighbours, and a cubic's control
        // point lies a third of the tangent away, hence the 6. For (0, 0), (60, 0), (60, 60) the
        // first segment gets the controls (10, 0) and (50, -10).
        const QPointF control1 = at(i) + (at(i + 1) - at(i - 1)) / 6;
        const QPointF control2 = at(i + 1) - (at(i + 2) - at(i)) / 6;
        path.cubicTo(control1, control2, at(i + 1));
    }
    return path;
}

// Only the arrow uses `from`, for its direction; the circle and the cross look the same from every
// side and are centred on the tip, so they reach past it.
std::vector<MermaidElement> arrowHead(FlowArrow kind, QPointF tip, QPointF from, const ThemePalette &palette)
{
    std::vector<MermaidElement> elements;
    switch (kind) {
    case FlowArrow::none:
        break;
    case FlowArrow::arrow: {
        const QPointF v = tip - from;
        // The lower bound prevents a division by zero. When tip and from coincide, u is zero and
        // the triangle shrinks to a single point.
        const QPointF u = v / std::max(std::hypot(v.x(), v.y()), 0.0001);
        const QPointF base = tip - 8 * u;
        // (-u.y, u.x) is at right angles to the line, so the head is 8 long and 8 wide. With the
        // tip at (100, 50) and from at (60, 50), the base is (92, 50) and the other corners are
        // (92, 54) and (92, 46).
        elements.push_back(pathElement(
            polygon({tip, {base.x() - 4 * u.y(), base.y() + 4 * u.x()}, {base.x() + 4 * u.y(), base.y() - 4 * u.x()}}),
            styleOf(palette.edgeStroke, palette.edgeStroke, 1)));
        break;
    }
    case FlowArrow::circle:
        elements.push_back(pathElement(ellipse(QRectF(tip - QPointF(4, 4), QSizeF(8, 8))),
                                       styleOf(palette.background, palette.edgeStroke, 1.5)));
        break;
    case FlowArrow::cross: {
        ScenePath cross;
        cross.moveTo(tip + QPointF(-5, -5));
        cross.lineTo(tip + QPointF(5, 5));
        cross.moveTo(tip + QPointF(-5, 5));
        cross.lineTo(tip + QPointF(5, -5));
        elements.push_back(pathElement(std::move(cross), styleOf(std::nullopt, palette.edgeStroke, 1.5)));
        break;
    }
    }
    return elements;
}

// An invisible edge yields nothing, not even its label. Otherwise the line comes first, then the
// heads, then the label's background and its text.
std::vector<MermaidElement> renderEdge(const EdgeRoute &route, const ThemePalette &palette)
{
    std::vector<MermaidElement> elements;
    if (route.kind == FlowEdgeKind::invisible)
        return elements;
    const double width = route.kind == FlowEdgeKind::thick ? 3 : 1.5;
    std::optional<std::vector<double>> dash;
    if (route.kind == FlowEdgeKind::dotted)
        dash = std::vector<double>{4, 3};
    elements.push_back(pathElement(smoothPath(route.points), styleOf(std::nullopt, palette.edgeStroke, width, dash)));
    const std::vector<QPointF> &p = route.points;
    if (p.size() >= 2) {
        // Clamping in smoothPath() makes the curve leave its first point and reach its last along
        // the straight line to the neighbouring point, so a head aimed from that neighbour lines
        // up with the curve.
        for (MermaidElement &head : arrowHead(route.arrowEnd, p[p.size() - 1], p[p.size() - 2], palette))
            elements.push_back(std::move(head));
        for (MermaidElement &head : arrowHead(route.arrowStart, p[0], p[1], palette))
            elements.push_back(std::move(head));
    }
    // A label needs both text and a point from the layout; without either it is left out.
    if (route.label && !route.label->isEmpty() && route.labelPoint) {
        const FontSpec font = FlowchartFonts::edgeLabel();
        const TextMeasure::Block block = FlowchartFonts::measure(*route.label, font);
        const QPointF centre = *route.labelPoint;
        const QSizeF size = block.size;
        // The background pads the text by 4 at the sides and 2 above and below, and comes after
        // the line so that it covers the line there. A label of 40 by 16 centred on (100, 50) gets
        // a box of 48 by 20 at (76, 40).
        elements.push_back(rectElement(
            QRectF(centre.x() - size.width() / 2 - 4, centre.y() - size.height() / 2 - 2, size.width() + 8, size.height() + 4),
            3, styleOf(palette.edgeLabelBackground, std::nullopt, 0)));
        appendLines(elements, block, centre.x(), centre.y(), font, palette.edgeLabelColor);
    }
    return elements;
}

std::vector<MermaidElement> renderNode(const PositionedNode &node, const ThemePalette &palette)
{
    std::vector<MermaidElement> elements;
    appendShape(elements, node, palette);
    if (!node.label.isEmpty()) {
        const FontSpec font = FlowchartFonts::nodeLabel();
        const Color color = node.shape == FlowNodeShape::note ? palette.noteTextColor : palette.nodeTextColor;
        // The same font must be measured and drawn, or the lines stray from the centre. The text
        // is neither shrunk nor clipped, so the rectangle has to be large enough already.
        appendLines(elements, FlowchartFonts::measure(node.label, font), node.rect.center().x(), node.rect.center().y(),
                    font, color);
    }
    return elements;
}

MermaidScene render(const PositionedFlowchart &flowchart, MermaidTheme theme)
{
    // Not named palette, since a local of that name would hide the function called here.
    const ThemePalette colors = palette(theme);
    MermaidScene scene{flowchart.size, colors.background, {}};
    std::vector<const PositionedSubgraph *> boxes;
    for (const PositionedSubgraph &box : flowchart.subgraphs)
        boxes.push_back(&box);
    // Sorting pointers leaves the const input as it is and copies no boxes. The stable sort keeps
    // boxes of equal depth in the layout's order, so the same chart gives the same scene.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const PositionedSubgraph *a, const PositionedSubgraph *b) { return a->depth < b->depth; });
    for (const PositionedSubgraph *box : boxes) {
        scene.elements.push_back(rectElement(box->rect, 6, styleOf(colors.clusterFill, colors.clusterBorder, 1)));
        if (box->title && !box->title->isEmpty()) {
            const FontSpec font = FlowchartFonts::subgraphTitle();
            const TextMeasure::Block block = FlowchartFonts::measure(*box->title, font);
            // The title's text starts 4 below the top edge of its box. It is added before any
            // deeper box, so a nested box placed over it would cover it.
            scene.elements.push_back(TextElement{*box->title,
                                                 QPointF(box->rect.center().x(), box->rect.top() + 4 + block.firstBaseline),
                                                 font, colors.textColor, TextAnchor::middle});
        }
    }
    for (const EdgeRoute &route : flowchart.edges) {
        for (MermaidElement &element : renderEdge(route, colors))
            scene.elements.push_back(std::move(element));
    }
    for (const PositionedNode &node : flowchart.nodes) {
        for (MermaidElement &element : renderNode(node, colors))
            scene.elements.push_back(std::move(element));
    }
    return scene;
}

} // namespace mermaid::FlowchartRenderer
