/*
 * Turns hand-made positioned charts, edges and nodes into drawing elements and checks their order,
 * geometry and style. No layout is run, so the boxes and points can be round numbers from which
 * the expected paths are easy to work out. Most checks describe the elements as short strings
 * through kinds(), then pick single ones by position to look at their style. Those positions
 * depend on the drawing order, so adding or moving an element changes the indices used here.
 */
#include "Mermaid/Flowchart/FlowchartRenderer.h"

#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/FixedMetrics.h"

#include <gtest/gtest.h>

using namespace mermaid;
using namespace mermaid::FlowchartRenderer;

namespace {

// Measures with fixed numbers: a line of 15 at spacing 1.15 is 17.25 apart and 18 high.
class FlowchartRendererTest : public mermaid::test::FixedMetricsTest {
protected:
    // The base set-up runs first, so that the metrics given here are the ones left in place when a
    // test starts.
    void SetUp() override
    {
        FixedMetricsTest::SetUp();
        fixed.metrics = {11, 4, 0};
    }

    const ThemePalette light = palette(MermaidTheme::defaultTheme);
};

// A short description of each element: "rect", "path M…", "text 'x'".
QStringList kinds(const std::vector<MermaidElement> &elements)
{
    QStringList list;
    for (const MermaidElement &element : elements) {
        if (std::holds_alternative<RectElement>(element))
            list.append(QStringLiteral("rect"));
        else if (const auto *path = std::get_if<PathElement>(&element))
            list.append(QStringLiteral("path ") + SvgPath::string(path->path));
        else
            list.append(QStringLiteral("text '") + std::get<TextElement>(element).text + QLatin1Char('\''));
    }
    return list;
}

PositionedNode nodeOf(FlowNodeShape shape, QRectF rect, const QString &label = QString())
{
    return PositionedNode{QStringLiteral("n"), rect, label, shape, std::nullopt};
}

// Sets no head at the end, so renderEdge draws nothing but the line unless a test asks for more.
EdgeRoute routeOf(std::vector<QPointF> points, FlowEdgeKind kind = FlowEdgeKind::solid)
{
    EdgeRoute route;
    route.points = std::move(points);
    route.kind = kind;
    route.arrowEnd = FlowArrow::none;
    return route;
}

// Throws when the index is too high or the element is of another kind. The reference belongs to
// the vector, so with a temporary vector the value must be used or copied within the same
// statement.
const PathElement &pathAt(const std::vector<MermaidElement> &elements, size_t i)
{
    return std::get<PathElement>(elements.at(i));
}

const RectElement &rectAt(const std::vector<MermaidElement> &elements, size_t i)
{
    return std::get<RectElement>(elements.at(i));
}

} // namespace

TEST_F(FlowchartRendererTest, SceneDrawsBoxesThenEdgesThenNodes)
{
    const MermaidScene empty = render(PositionedFlowchart{{50, 60}, FlowDirection::TB, {}, {}, {}}, MermaidTheme::dark);
    EXPECT_EQ(empty.size, QSizeF(50, 60));
    EXPECT_EQ(empty.backgroundColor, Color::rgb(0x1E1E1E));
    EXPECT_TRUE(empty.elements.empty());

    PositionedFlowchart chart{{300, 300}, FlowDirection::TB, {}, {}, {}};
    // The inner box is listed before the outer one on purpose. Boxes must be drawn by depth, or
    // the outer fill would cover the inner box.
    chart.subgraphs = {
        PositionedSubgraph{QStringLiteral("inner"), QStringLiteral("In"), {20, 20, 100, 100}, 26, 1},
        PositionedSubgraph{QStringLiteral("outer"), QStringLiteral("Out"), {0, 0, 200, 200}, 26, 0},
        PositionedSubgraph{QStringLiteral("bare"), QString(), {210, 0, 50, 50}, 0, 0},
        PositionedSubgraph{QStringLiteral("none"), std::nullopt, {210, 60, 50, 50}, 0, 1},
    };
    chart.nodes = {nodeOf(FlowNodeShape::rect, {40, 40, 60, 40}, QStringLiteral("A"))};
    chart.edges = {routeOf({{0, 0}, {10, 10}})};
    const MermaidScene scene = render(chart, MermaidTheme::defaultTheme);
    // Depth 0 comes first in the given order, Out and then the bare box, followed by the two of
    // depth 1. An empty title and a missing one both give a box without text. The edge lies above
    // the boxes and below the node.
    EXPECT_EQ(kinds(scene.elements),
              (QStringList{"rect", "text 'Out'", "rect", "rect", "text 'In'", "rect", "path M0 0L10 10", "rect", "text 'A'"}));
    EXPECT_EQ(rectAt(scene.elements, 0).rect, QRectF(0, 0, 200, 200));
    EXPECT_EQ(rectAt(scene.elements, 0).cornerRadius, 6);
    EXPECT_EQ(rectAt(scene.elements, 0).style, (ShapeStyle{light.clusterFill, light.clusterBorder, 1, std::nullopt}));
    const TextElement &title = std::get<TextElement>(scene.elements[1]);
    // Baseline: box top + 4 + the first baseline ((17.25 - 15) / 2 + 11).
    EXPECT_EQ(title.origin, QPointF(100, 4 + 12.125));
    EXPECT_EQ(title.font, (FontSpec{QStringLiteral("Helvetica"), 16, FontSpec::Weight::bold, false}));
    EXPECT_EQ(title.color, light.textColor);
    EXPECT_EQ(title.anchor, TextAnchor::middle);
}

TEST_F(FlowchartRendererTest, EdgesDrawTheirLineHeadsAndLabel)
{
    EdgeRoute route = routeOf({{100, 0}, {100, 50}, {100, 100}}, FlowEdgeKind::dotted);
    route.arrowStart = FlowArrow::circle;
    route.arrowEnd = FlowArrow::arrow;
    route.label = QStringLiteral("a<br>b");
    route.labelPoint = QPointF(100, 50);
    // Six elements are expected: the line, the end head, the start head, the label's box and two
    // lines of text. The end head comes before the start head.
    const std::vector<MermaidElement> elements = renderEdge(route, light);
    ASSERT_EQ(kinds(elements).size(), 6);
    // Two cubic segments through the middle point.
    EXPECT_EQ(kinds(elements)[0], QStringLiteral("path M100 0C100 8.33 100 33.33 100 50C100 66.67 100 91.67 100 100"));
    // The control points lie a sixth of the distance between neighbouring points away: 0 + 50 / 6
    // = 8.33 after the start, and 50 - 100 / 6 = 33.33 before the middle.
    EXPECT_EQ(pathAt(elements, 0).style, (ShapeStyle{std::nullopt, light.edgeStroke, 1.5, std::vector<double>{4, 3}}));
    // The tip is the end point, with the base 8 back along the line and 4 to either side.
    EXPECT_EQ(kinds(elements)[1], QStringLiteral("path M100 100L96 92L104 92Z"));
    EXPECT_EQ(pathAt(elements, 1).style, (ShapeStyle{light.edgeStroke, light.edgeStroke, 1, std::nullopt}));
    // A circle of radius 4 around the start point, drawn from its rightmost point. It is filled
    // with the background colour to hide the line beneath it.
    EXPECT_TRUE(kinds(elements)[2].startsWith(QStringLiteral("path M104 0C")));
    EXPECT_EQ(pathAt(elements, 2).style, (ShapeStyle{light.background, light.edgeStroke, 1.5, std::nullopt}));
    // Two lines of 10 × 17.25: the box is 18 + 8 wide and 35 + 4 high around the label point.
    EXPECT_EQ(rectAt(elements, 3).rect, QRectF(100 - 5 - 4, 50 - 17.5 - 2, 18, 39));
    EXPECT_EQ(rectAt(elements, 3).cornerRadius, 3);
    EXPECT_EQ(rectAt(elements, 3).style, (ShapeStyle{light.edgeLabelBackground, std::nullopt, 0, std::nullopt}));
    const TextElement &first = std::get<TextElement>(elements[4]);
    const TextElement &second = std::get<TextElement>(elements[5]);
    // The text is centred with its exact height of 34.5, half of which is 17.25, while the box
    // uses the height rounded up to 35.
    EXPECT_EQ(first.origin, QPointF(100, 50 - 17.25 + 12.125));
    EXPECT_EQ(second.origin.y() - first.origin.y(), 17.25);
    EXPECT_EQ(first.font.size, 13);
    EXPECT_EQ(first.color, light.edgeLabelColor);

    fixed.widths.insert(QStringLiteral("go"), 8);
    EdgeRoute labelled = routeOf({{0, 0}, {200, 100}}, FlowEdgeKind::thick);
    labelled.arrowEnd = FlowArrow::cross;
    labelled.label = QStringLiteral("go");
    labelled.labelPoint = QPointF(100, 50);
    const std::vector<MermaidElement> thick = renderEdge(labelled, light);
    // Two points give a straight line instead of a curve. The cross is centred on the end point
    // and reaches 5 in each direction, whatever the slope of the line.
    EXPECT_EQ(kinds(thick), (QStringList{"path M0 0L200 100", "path M195 95L205 105M195 105L205 95", "rect", "text 'go'"}));
    EXPECT_EQ(pathAt(thick, 0).style.strokeWidth, 3);
    EXPECT_FALSE(pathAt(thick, 0).style.dash);
    // The single line is 18 high after rounding, so the box is 8 + 8 wide and 18 + 4 high, centred
    // on (100, 50).
    EXPECT_EQ(rectAt(thick, 2).rect, QRectF(92, 39, 16, 22));

    EdgeRoute hidden = labelled;
    hidden.kind = FlowEdgeKind::invisible;
    // An invisible edge draws nothing, not even the head and label it still carries. It affects
    // the layout but not the picture.
    EXPECT_TRUE(renderEdge(hidden, light).empty());
    labelled.labelPoint.reset();
    // With no label point the text has no place, so the line and its head are what remains.
    EXPECT_EQ(renderEdge(labelled, light).size(), 2u);
    EXPECT_EQ(kinds(renderEdge(routeOf({{5, 5}}), light)), QStringList{"path M5 5"});
    EXPECT_EQ(kinds(renderEdge(routeOf({}), light)), QStringList{"path "});
    // An arrow whose tip and approach coincide collapses onto the tip.
    EXPECT_EQ(kinds(arrowHead(FlowArrow::arrow, {7, 7}, {7, 7}, light)), QStringList{"path M7 7L7 7L7 7Z"});
}

TEST_F(FlowchartRendererTest, ShapesTakeTheirGeometryFromTheirBox)
{
    struct Case {
        FlowNodeShape shape;
        QRectF rect;
        const char *outline;
    };
    // The slant and inset depend on the box: a parallelogram leans by 18 at a height of 40 but by
    // 15 at 30, and a hexagon is cut by 16 at a width of 100 but by 10 at 40, which keeps a flat
    // top of 20. A trapezoid is wide at the top and its Inv form at the bottom. The labels are
    // empty, so the outline is the sole element.
    const Case cases[] = {
        {FlowNodeShape::parallelogramFwd, {0, 0, 120, 40}, "path M18 0L120 0L102 40L0 40Z"},
        {FlowNodeShape::parallelogramBack, {0, 0, 120, 30}, "path M0 0L105 0L120 30L15 30Z"},
        {FlowNodeShape::trapezoid, {0, 0, 120, 40}, "path M0 0L120 0L102 40L18 40Z"},
        {FlowNodeShape::trapezoidInv, {0, 0, 120, 40}, "path M18 0L102 0L120 40L0 40Z"},
        {FlowNodeShape::hexagon, {0, 0, 100, 40}, "path M16 0L84 0L100 20L84 40L16 40L0 20Z"},
        {FlowNodeShape::hexagon, {0, 0, 40, 40}, "path M10 0L30 0L40 20L30 40L10 40L0 20Z"},
        {FlowNodeShape::rhombus, {0, 0, 60, 40}, "path M30 0L60 20L30 40L0 20Z"},
        {FlowNodeShape::stateChoice, {0, 0, 32, 32}, "path M16 0L32 16L16 32L0 16Z"},
        {FlowNodeShape::asymmetric, {0, 0, 60, 40}, "path M0 0L48 0L60 20L48 40L0 40Z"},
    };
    for (const Case &c : cases) {
        const std::vector<MermaidElement> elements = renderNode(nodeOf(c.shape, c.rect), light);
        EXPECT_EQ(kinds(elements), QStringList{QString::fromLatin1(c.outline)}) << rawValue(c.shape).toStdString();
    }
    // The radius is half the height, which makes the ends full half circles.
    EXPECT_EQ(rectAt(renderNode(nodeOf(FlowNodeShape::stadium, {0, 0, 100, 40}), light), 0).cornerRadius, 20);
    EXPECT_EQ(rectAt(renderNode(nodeOf(FlowNodeShape::roundRect, {0, 0, 100, 40}), light), 0).cornerRadius, 6);
    // Copied by value, because the vector it comes from is gone at the end of the statement.
    const RectElement bar = rectAt(renderNode(nodeOf(FlowNodeShape::stateForkJoin, {0, 0, 70, 8}), light), 0);
    EXPECT_EQ(bar.cornerRadius, 4);
    EXPECT_EQ(bar.style, (ShapeStyle{light.edgeStroke, light.edgeStroke, 1, std::nullopt}));

    // Cylinders: ry = min(10, 0.18 h).
    const std::vector<MermaidElement> low = cylinder({0, 0, 60, 40}, ShapeStyle{});
    // 0.18 × 40 = 7.2 is below the limit of 10. At a height of 80 the product is 14.4, so the next
    // one is held at 10.
    EXPECT_TRUE(SvgPath::string(pathAt(low, 0).path).startsWith(QStringLiteral("M0 7.2C")));
    const std::vector<MermaidElement> high = cylinder({0, 0, 60, 80}, ShapeStyle{light.nodeFill, light.nodeBorder, 1, std::vector<double>{2, 2}});
    EXPECT_TRUE(SvgPath::string(pathAt(high, 0).path).startsWith(QStringLiteral("M0 10C")));
    // The second path is the front half of the lid, from the left side down to y = 20 in the
    // middle and up to the right. It has no fill, which would cover the body, and stays solid even
    // when the outline is dashed.
    EXPECT_EQ(SvgPath::string(pathAt(high, 1).path), QStringLiteral("M0 10C0 15.52 13.43 20 30 20C46.57 20 60 15.52 60 10"));
    EXPECT_EQ(pathAt(high, 1).style, (ShapeStyle{std::nullopt, light.nodeBorder, 1, std::nullopt}));

    const std::vector<MermaidElement> end = renderNode(nodeOf(FlowNodeShape::stateEnd, {0, 0, 14, 14}), light);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_EQ(pathAt(end, 0).style, (ShapeStyle{light.background, light.edgeStroke, 1.5, std::nullopt}));
    EXPECT_EQ(pathAt(end, 1).style, (ShapeStyle{light.edgeStroke, std::nullopt, 0, std::nullopt}));
    // The dot is centred at (7, 7) and starts at x = 10, so its radius is 3 inside the ring of 14.
    EXPECT_TRUE(SvgPath::string(pathAt(end, 1).path).startsWith(QStringLiteral("M10 7C")));
    const std::vector<MermaidElement> subroutine = renderNode(nodeOf(FlowNodeShape::subroutine, {0, 0, 60, 40}), light);
    EXPECT_EQ(kinds(subroutine), (QStringList{"rect", "path M8 0L8 40", "path M52 0L52 40"}));
    const std::vector<MermaidElement> twice = renderNode(nodeOf(FlowNodeShape::doubleCircle, {0, 0, 60, 60}), light);
    // The inner ring starts at x = 55 in a box 60 wide, which puts it 5 inside the outer one.
    // Without a fill it leaves the outer circle's colour visible.
    EXPECT_TRUE(kinds(twice)[1].startsWith(QStringLiteral("path M55 30C")));
    EXPECT_FALSE(pathAt(twice, 1).style.fill);
}

TEST_F(FlowchartRendererTest, NodeLabelsAreCentredLinesInTheirColour)
{
    const std::vector<MermaidElement> two =
        renderNode(nodeOf(FlowNodeShape::rect, {0, 0, 100, 60}, QStringLiteral("one<br>two")), light);
    ASSERT_EQ(kinds(two), (QStringList{"rect", "text 'one'", "text 'two'"}));
    const TextElement &first = std::get<TextElement>(two[1]);
    const TextElement &second = std::get<TextElement>(two[2]);
    // Two lines of 17.25 centred on y = 30: the first baseline at 30 - 17.25 + 12.125.
    EXPECT_EQ(first.origin, QPointF(50, 30 - 17.25 + 12.125));
    // The second baseline is one line spacing of 17.25 below the first, so the first line fills
    // the space above y = 30 and the second the space below.
    EXPECT_EQ(second.origin, QPointF(50, 30 + 12.125));
    EXPECT_EQ(first.font, (FontSpec{QStringLiteral("Helvetica"), 16, FontSpec::Weight::regular, false}));
    EXPECT_EQ(first.color, light.nodeTextColor);

    const ThemePalette dark = palette(MermaidTheme::dark);
    const std::vector<MermaidElement> note = renderNode(nodeOf(FlowNodeShape::note, {0, 0, 60, 40}, QStringLiteral("n")), dark);
    EXPECT_EQ(rectAt(note, 0).style, (ShapeStyle{dark.noteFill, dark.noteBorder, 1, std::nullopt}));
    // Notes have a text colour of their own that depends on the theme: black in the dark theme and
    // 0x333333 in the default one.
    EXPECT_EQ(std::get<TextElement>(note[1]).color, Color::rgb(0x000000));
    EXPECT_EQ(std::get<TextElement>(renderNode(nodeOf(FlowNodeShape::note, {0, 0, 60, 40}, "n"), light)[1]).color,
              Color::rgb(0x333333));
    // An empty label adds no text element, so the shape stands alone.
    EXPECT_EQ(renderNode(nodeOf(FlowNodeShape::rect, {0, 0, 60, 40}), light).size(), 1u);
}
