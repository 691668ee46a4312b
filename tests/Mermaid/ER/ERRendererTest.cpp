/*
 * Checks what `ERRenderer::render` draws for diagrams whose points and rectangles are set by hand,
 * so neither a parser nor a layout has a part in the numbers. Small helpers build a relationship,
 * wrap it in a diagram of fixed size and return the rendered scene. The tests then look up
 * elements by index, which makes drawing order part of what is checked: route, left end's two
 * markers, right end's two markers, label box and text, then tables. Expected colours come from
 * the theme's palette, and text positions follow from the fixture's fixed metrics.
 */
#include "Mermaid/ER/ERRenderer.h"

#include "Mermaid/FixedMetrics.h"

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// Every character is 10 wide; a line is 23 high with its first baseline at 16.5.
class ERRendererTest : public test::FixedMetricsTest {
protected:
    // Matches the default theme of `erRendererTestScene`; a test that renders with another theme
    // has to fetch that palette itself.
    ThemePalette colors = palette(MermaidTheme::defaultTheme);
};

ScenePath erRendererTestLine(QPointF from, QPointF to)
{
    ScenePath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

// An outline without fill or dashes. Comparing a whole element against this style therefore also
// checks that both stay unset.
ShapeStyle erRendererTestStroke(const Color &color, double width)
{
    return ShapeStyle {std::nullopt, color, width, std::nullopt};
}

// The points run from the left table to the right one, so `lhs` belongs to the first point and
// `rhs` to the last. The line style and label keep their defaults until a test sets them.
PositionedERRelationship erRendererTestRelationship(std::vector<QPointF> points, ERCardinality lhs, ERCardinality rhs)
{
    PositionedERRelationship rel;
    rel.lhsID = QStringLiteral("A");
    rel.rhsID = QStringLiteral("B");
    rel.points = std::move(points);
    rel.lhsCardinality = lhs;
    rel.rhsCardinality = rhs;
    return rel;
}

// With no entities given, the first relationship's route is element 0 and its markers are 1 to 4,
// which the index-based checks rely on.
MermaidScene erRendererTestScene(std::vector<PositionedERRelationship> relationships,
    std::vector<PositionedEREntity> entities = {}, MermaidTheme theme = MermaidTheme::defaultTheme)
{
    PositionedERDiagram diagram;
    diagram.size = QSizeF(300, 200);
    diagram.relationships = std::move(relationships);
    diagram.entities = std::move(entities);
    return ERRenderer::render(diagram, theme);
}

} // namespace

TEST_F(ERRendererTest, RelationshipLineWithCrowsFootMarkers)
{
    const MermaidScene scene = erRendererTestScene({erRendererTestRelationship(
        {{0, 0}, {50, 0}, {100, 0}}, ERCardinality::exactlyOne, ERCardinality::zeroOrMore)});
    EXPECT_EQ(scene.size, QSizeF(300, 200));
    EXPECT_EQ(scene.backgroundColor, colors.background);
    // One route plus two marker shapes per end. It is an assertion because the indexing below
    // would run past the end of a shorter scene.
    ASSERT_EQ(scene.elements.size(), 5u);

    ScenePath route;
    route.moveTo({0, 0});
    route.lineTo({50, 0});
    route.lineTo({100, 0});
    EXPECT_EQ(scene.elements[0], MermaidElement(PathElement {route, erRendererTestStroke(colors.edgeStroke, 1)}));

    const ShapeStyle markerStyle = erRendererTestStroke(colors.edgeStroke, 1.4);
    // Two bars across the line, 8 and 15 back from the left table.
    EXPECT_EQ(scene.elements[1], MermaidElement(PathElement {erRendererTestLine({8, -7}, {8, 7}), markerStyle}));
    EXPECT_EQ(scene.elements[2], MermaidElement(PathElement {erRendererTestLine({15, -7}, {15, 7}), markerStyle}));
    // The crow's foot's prongs meet 14 back from the right table; the circle sits 25 back.
    ScenePath foot;
    // Paths are compared piece by piece, so the order of the prongs matters as well as their
    // positions: the two outer ones, then the middle one. All start at x = 100 - 14 = 86.
    for (const QPointF end : {QPointF(100, 7), QPointF(100, -7), QPointF(100, 0)}) {
        foot.moveTo({86, 0});
        foot.lineTo(end);
    }
    EXPECT_EQ(scene.elements[3], MermaidElement(PathElement {foot, markerStyle}));
    ScenePath circle;
    // A circle of radius 4 centred at x = 100 - 25 = 75, so its box starts at 71 and is 8 wide.
    circle.addEllipse(QRectF(71, -4, 8, 8));
    ShapeStyle circleStyle = markerStyle;
    // The circle is drawn after the route, so the background fill hides the line that runs through
    // it.
    circleStyle.fill = colors.background;
    EXPECT_EQ(scene.elements[4], MermaidElement(PathElement {circle, circleStyle}));
}

TEST_F(ERRendererTest, MarkersOfEveryCardinality)
{
    // Along a vertical line ending at (0, 100) on the table below: distances count upwards.
    struct Case {
        // Distances are measured back from the table. A row without a foot must set `bar`, and a
        // row without a circle must set `secondBar`, because the loop dereferences them on that
        // condition.
        ERCardinality cardinality;
        bool foot;
        std::optional<double> bar;
        std::optional<double> circle;
        std::optional<double> secondBar;
    };
    const Case cases[] = {
        {ERCardinality::zeroOrOne, false, 8, 19, std::nullopt},
        {ERCardinality::exactlyOne, false, 8, std::nullopt, 15},
        {ERCardinality::zeroOrMore, true, std::nullopt, 25, std::nullopt},
        {ERCardinality::oneOrMore, true, std::nullopt, std::nullopt, 21},
    };
    for (const Case &item : cases) {
        // The left end stays `exactlyOne`, whose two bars take elements 1 and 2, so the
        // cardinality under test is found at 3 and 4 in each case.
        const MermaidScene scene = erRendererTestScene(
            {erRendererTestRelationship({{0, 0}, {0, 100}}, ERCardinality::exactlyOne, item.cardinality)});
        ASSERT_EQ(scene.elements.size(), 5u);
        const auto &first = std::get<PathElement>(scene.elements[3]);
        const auto &second = std::get<PathElement>(scene.elements[4]);
        // A crow's foot is three prongs, each a move and a line, hence six path elements.
        if (item.foot)
            EXPECT_EQ(first.path.elements().size(), 6u);
        else
            EXPECT_EQ(first.path, erRendererTestLine({-7, 100 - *item.bar}, {7, 100 - *item.bar}));
        if (item.circle) {
            ScenePath circle;
            // For `zeroOrOne` the centre is at y = 100 - 19 = 81, so the box starts at 77.
            circle.addEllipse(QRectF(-4, 100 - *item.circle - 4, 8, 8));
            EXPECT_EQ(second.path, circle);
            EXPECT_EQ(second.style.fill, colors.background);
        } else {
            EXPECT_EQ(second.path, erRendererTestLine({-7, 100 - *item.secondBar}, {7, 100 - *item.secondBar}));
            EXPECT_FALSE(second.style.fill);
        }
        EXPECT_FALSE(second.style.dash);
    }
}

TEST_F(ERRendererTest, DashesLabelsAndShortRoutes)
{
    PositionedERRelationship dashed
        = erRendererTestRelationship({{0, 0}, {100, 0}}, ERCardinality::zeroOrOne, ERCardinality::oneOrMore);
    dashed.lineStyle = ERLineStyle::nonIdentifying;
    dashed.label = QStringLiteral("a<br>bb");
    dashed.labelPoint = QPointF(50, 20);
    // Copied after the label is set, so this one still has text but nowhere to put it; no box or
    // text is expected for it.
    PositionedERRelationship noPoint = dashed;
    noPoint.labelPoint.reset();
    PositionedERRelationship single = dashed;
    // A single point makes no line, so neither markers nor the label are expected, although the
    // label and its point are set.
    single.points = {{5, 5}};

    const MermaidScene scene = erRendererTestScene({dashed, noPoint, single});
    // Line, four markers and a box of two lines; the same without the box; nothing at all.
    ASSERT_EQ(scene.elements.size(), 8u + 5u);
    const auto &line = std::get<PathElement>(scene.elements[0]);
    EXPECT_EQ(line.style.dash, (std::vector<double> {5, 4}));
    for (size_t i = 1; i < 5; ++i) {
        // Dashes belong to the route alone; markers stay solid even on a non-identifying
        // relationship.
        EXPECT_FALSE(std::get<PathElement>(scene.elements[i]).style.dash) << i;
        EXPECT_EQ(std::get<PathElement>(scene.elements[i]).style.strokeWidth, 1.4) << i;
    }
    // The block is 20 × 46: a box of 28 × 50 centred on the label point, one text per line.
    EXPECT_EQ(scene.elements[5],
        MermaidElement(RectElement {
            QRectF(36, -5, 28, 50), 3, ShapeStyle {colors.edgeLabelBackground, std::nullopt, 0, std::nullopt}}));
    // The block's top is 20 - 46 / 2 = -3, so the first baseline is -3 + 16.5 = 13.5 and the
    // second is 23 lower, at 36.5.
    const FontSpec labelFont {FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, false};
    EXPECT_EQ(scene.elements[6],
        MermaidElement(TextElement {
            QStringLiteral("a"), QPointF(50, 13.5), labelFont, colors.edgeLabelColor, TextAnchor::middle}));
    EXPECT_EQ(scene.elements[7],
        MermaidElement(TextElement {
            QStringLiteral("bb"), QPointF(50, 36.5), labelFont, colors.edgeLabelColor, TextAnchor::middle}));
    // Element 12 is the last marker of the relationship without a label point: 8 elements before
    // it, then its own 5.
    EXPECT_TRUE(std::holds_alternative<PathElement>(scene.elements[12]));
}

TEST_F(ERRendererTest, TableWithBandRowsGridAndCells)
{
    // Columns 60, 40 and 60 wide; the second row has no comment.
    const EREntity entity {QStringLiteral("T"), QStringLiteral("T"),
        {{"int", "id", {}, QStringLiteral("main")}, {"text", "nm", {}, std::nullopt}}};
    // The height is a title band of 39 plus two rows of 33. A column is its widest text plus 10 on
    // both sides: "text" gives 40 + 20 = 60.
    const QRectF r(10, 20, 160, 105);
    PositionedERRelationship rel
        = erRendererTestRelationship({{0, 0}, {100, 0}}, ERCardinality::exactlyOne, ERCardinality::exactlyOne);
    const MermaidScene scene = erRendererTestScene({rel}, {{entity, r}});
    ASSERT_EQ(scene.elements.size(), 5u + 14u);

    const auto fill = [](const Color &color) { return ShapeStyle {color, std::nullopt, 0, std::nullopt}; };
    const ShapeStyle border = erRendererTestStroke(colors.erEntityBorder, 1);
    const FontSpec cellFont {FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
    // Text starts 10 right of its column's edge. A 23 high line centred in a 33 high row leaves 5
    // above it, so the first row's baseline is 59 + 5 + 16.5 = 80.5.
    const auto cell = [&](const char *text, double x, double y) {
        return MermaidElement(
            TextElement {QString::fromUtf8(text), QPointF(x, y), cellFont, colors.nodeTextColor, TextAnchor::start});
    };
    // Fills come first, then outline and grid, then text, so that no fill covers a line or a word.
    // The missing comment adds no element, which leaves five cells.
    const std::vector<MermaidElement> expected {
        RectElement {QRectF(10, 20, 160, 39), 0, fill(colors.erEntityFill)},
        RectElement {QRectF(10, 59, 160, 33), 0, fill(colors.erAttributeFillOdd)},
        RectElement {QRectF(10, 92, 160, 33), 0, fill(colors.erAttributeFillEven)},
        RectElement {r, 0, border},
        PathElement {erRendererTestLine({10, 59}, {170, 59}), border},
        PathElement {erRendererTestLine({10, 92}, {170, 92}), border},
        PathElement {erRendererTestLine({70, 59}, {70, 125}), border},
        PathElement {erRendererTestLine({110, 59}, {110, 125}), border},
        TextElement {QStringLiteral("T"), QPointF(90, 44.5),
            FontSpec {FontSpec::defaultFamily(), 15, FontSpec::Weight::bold, false}, colors.nodeTextColor,
            TextAnchor::middle},
        cell("int", 20, 80.5),
        cell("id", 80, 80.5),
        cell("main", 120, 80.5),
        cell("text", 20, 113.5),
        cell("nm", 80, 113.5),
    };
    // Tables are drawn over the relationship lines.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(scene.elements[5 + i], expected[i]) << i;
}

TEST_F(ERRendererTest, TableWithoutAttributesKeepsItsTitleInTheBand)
{
    // Dark theme; an empty name shows the id; one attribute draws the band line but no row line.
    const EREntity bare {QStringLiteral("Orders"), QString(), {}};
    // No attribute has a comment, so the table has two columns and a single line between them.
    const EREntity single {QStringLiteral("S"), QStringLiteral("S"), {{"int", "id", {}, std::nullopt}}};
    const ThemePalette dark = palette(MermaidTheme::dark);
    const MermaidScene scene = erRendererTestScene(
        {}, {{bare, QRectF(0, 0, 100, 60)}, {single, QRectF(0, 100, 100, 72)}}, MermaidTheme::dark);
    EXPECT_EQ(scene.backgroundColor, dark.background);
    // The bare table gives a band, an outline and a title, so the second table starts at element
    // 3.
    ASSERT_EQ(scene.elements.size(), 3u + 8u);
    EXPECT_EQ(std::get<RectElement>(scene.elements[0]).rect, QRectF(0, 0, 100, 39));
    EXPECT_EQ(std::get<RectElement>(scene.elements[0]).style.fill, dark.erEntityFill);
    EXPECT_EQ(std::get<RectElement>(scene.elements[1]).style.stroke, dark.erEntityBorder);
    const auto &title = std::get<TextElement>(scene.elements[2]);
    EXPECT_EQ(title.text, QStringLiteral("Orders"));
    // The baseline is 8 + 16.5 = 24.5, centred in the 39 high band and not in the table's full
    // height of 60.
    EXPECT_EQ(title.origin, QPointF(50, 24.5));
    EXPECT_EQ(title.color, dark.nodeTextColor);

    // Band, row, outline, band line, the one column line, title and two cells.
    EXPECT_EQ(std::get<PathElement>(scene.elements[6]).path, erRendererTestLine({0, 139}, {100, 139}));
    // The line sits at the first column's width, 30 + 20 = 50, and runs from below the band to the
    // table's bottom at 100 + 72 = 172.
    EXPECT_EQ(std::get<PathElement>(scene.elements[7]).path, erRendererTestLine({50, 139}, {50, 172}));
    EXPECT_TRUE(std::holds_alternative<TextElement>(scene.elements[8]));
}
