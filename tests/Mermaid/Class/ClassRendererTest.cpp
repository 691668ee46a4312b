/*
 * Feeds hand-placed boxes and relations to ClassRenderer::render and compares the scene elements
 * it returns by kind, geometry, font and colour. The input is already laid out, so the expected
 * numbers follow from the given rectangles and route points plus the fixed text metrics, with no
 * parser or layout involved. Elements are read by index, which makes drawing order part of the
 * check: relations come before boxes, and in a relation the line comes before its markers, label
 * box, label text and cardinalities. std::get throws when an element is not of the expected kind,
 * so a changed order fails loudly.
 */
#include "Mermaid/Class/ClassRenderer.h"

#include "Mermaid/FixedMetrics.h"

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// Fixed metrics: 10 points a character, a line 23 high with its baseline 16.5 below its top.
class ClassRendererTest : public mermaid::test::FixedMetricsTest {
protected:
    // Expected colours come from the same theme that classRendererElements passes to the renderer.
    // The two must change together, or the colour checks fail.
    const ThemePalette light = palette(MermaidTheme::defaultTheme);
};

// Sets just the ids, route and end kinds. Label, cardinalities and line style keep their defaults,
// and the dashed test fills them in afterwards; the marker test relies on the default line having
// no dash.
PositionedClassRelation classRendererRelation(
    std::vector<QPointF> points, ClassRelationKind start, ClassRelationKind end)
{
    PositionedClassRelation rel;
    rel.id1 = QStringLiteral("A");
    rel.id2 = QStringLiteral("B");
    rel.points = std::move(points);
    rel.startKind = start;
    rel.endKind = end;
    return rel;
}

// Returns the elements alone, for tests that don't look at the scene's size or background. The 300
// by 200 size is arbitrary here: boxes and routes carry their own coordinates.
std::vector<MermaidElement> classRendererElements(
    std::vector<PositionedClassRelation> relations, std::vector<PositionedClassBox> boxes = {})
{
    return ClassRenderer::render(
        PositionedClassDiagram {QSizeF(300, 200), std::move(boxes), std::move(relations)}, MermaidTheme::defaultTheme)
        .elements;
}

// Expected outline of a triangle or diamond marker. The corners start with the tip, the point that
// touches the class, and go on in the order the renderer is expected to add them.
ScenePath classRendererPolygon(std::initializer_list<QPointF> corners)
{
    ScenePath path;
    path.addPolygon(corners);
    return path;
}

// Expected open path: relation lines, compartment separators and the two-stroke association arrow.
// The first point moves the pen and the later ones draw, so an empty list gives an empty path.
ScenePath classRendererPolyline(std::initializer_list<QPointF> points)
{
    ScenePath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

TEST_F(ClassRendererTest, BoxDrawsHeaderSeparatorsAndRows)
{
    // The name is empty on purpose, to exercise the fallback to the id. The three parts of the box
    // add up to its height: 60 + 35 + 58 = 153.
    ClassDef def {"A", "", QStringLiteral("i"), {{"+x", false}}, {{"m()", true}, {"n()", true}}};
    // Header ceil(23 + 14) + 23 = 60, members ceil(23 + 12) = 35, methods ceil(46 + 12) = 58.
    const QRectF rect(10, 20, 108, 153);
    const auto elements = classRendererElements({}, {{def, rect}});
    // One rectangle, annotation, name, separator, one member, separator and two methods make
    // eight. The size is asserted first because the indexing below would otherwise run past the
    // end.
    ASSERT_EQ(elements.size(), 8u);

    EXPECT_EQ(std::get<RectElement>(elements[0]),
        (RectElement {rect, 0, ShapeStyle {light.nodeFill, light.nodeBorder, 1, std::nullopt}}));
    const FontSpec italic12 {FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, true};
    const FontSpec bold15 {FontSpec::defaultFamily(), 15, FontSpec::Weight::bold, false};
    const FontSpec regular13 {FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
    // Half of the header's 14 of padding lies above the text: 20 + 7 + 16.5 = 43.5 for the
    // annotation's baseline, and one line of 23 further down gives 66.5 for the name. Both are
    // centred at 10 + 108 / 2 = 64.
    EXPECT_EQ(std::get<TextElement>(elements[1]),
        (TextElement {"\u00ABi\u00BB", {64, 43.5}, italic12, light.nodeTextColor, TextAnchor::middle}));
    // The id stands in for the empty name.
    EXPECT_EQ(std::get<TextElement>(elements[2]),
        (TextElement {"A", {64, 66.5}, bold15, light.nodeTextColor, TextAnchor::middle}));
    const ShapeStyle border {std::nullopt, light.nodeBorder, 1, std::nullopt};
    // The first separator lies at the header's bottom, 20 + 60 = 80, and the second at 80 + 35 =
    // 115. Both span the full width of the box.
    EXPECT_EQ(std::get<PathElement>(elements[3]), (PathElement {classRendererPolyline({{10, 80}, {118, 80}}), border}));
    // Rows start 14 in from the left edge, at 24, and 6 below their separator: 80 + 6 + 16.5 =
    // 102.5. The methods repeat this from 115, giving 137.5 and then 160.5.
    EXPECT_EQ(std::get<TextElement>(elements[4]),
        (TextElement {"+x", {24, 102.5}, regular13, light.nodeTextColor, TextAnchor::start}));
    EXPECT_EQ(
        std::get<PathElement>(elements[5]), (PathElement {classRendererPolyline({{10, 115}, {118, 115}}), border}));
    EXPECT_EQ(std::get<TextElement>(elements[6]).origin, QPointF(24, 137.5));
    EXPECT_EQ(std::get<TextElement>(elements[7]).origin, QPointF(24, 160.5));
}

TEST_F(ClassRendererTest, EmptyCompartmentsStillShowBothSeparators)
{
    ClassDef def {"Name", "Name", std::nullopt, {}, {}};
    // With no annotation the header is ceil(23 + 14) = 37 high. A compartment without rows keeps
    // its padding of 12, so the separators lie at 37 and 49 and the box ends at 61.
    const auto elements = classRendererElements({}, {{def, QRectF(0, 0, 108, 61)}});
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(std::get<PathElement>(elements[2]).path, classRendererPolyline({{0, 37}, {108, 37}}));
    EXPECT_EQ(std::get<PathElement>(elements[3]).path, classRendererPolyline({{0, 49}, {108, 49}}));
}

TEST_F(ClassRendererTest, StartMarkersAndTheLineStoppingBehindThem)
{
    using K = ClassRelationKind;
    // The route leaves A at the origin, runs right and then down; u points back towards A.
    struct Case {
        // For a start marker of this kind: how far the line's first point is pulled back from the
        // class, then the marker's outline, if it has one, and its fill. The association arrow has
        // an outline but no fill.
        K kind;
        double retract;
        std::optional<ScenePath> marker;
        std::optional<Color> fill;
    };
    // The hollow shapes are filled with the background and the composition diamond with the stroke
    // colour. The line is shortened by the marker's full depth, 14 for the triangle and 16 for a
    // diamond; the open arrow needs no gap, as the line runs to its tip.
    const Case cases[] = {
        {K::extends, 14, classRendererPolygon({{0, 0}, {14, -7}, {14, 7}}), light.background},
        {K::composition, 16, classRendererPolygon({{0, 0}, {8, -6}, {16, 0}, {8, 6}}), light.edgeStroke},
        {K::aggregation, 16, classRendererPolygon({{0, 0}, {8, -6}, {16, 0}, {8, 6}}), light.background},
        {K::association, 0, classRendererPolyline({{10, -5}, {0, 0}, {10, 5}}), std::nullopt},
        {K::none, 0, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        const auto elements
            = classRendererElements({classRendererRelation({{0, 0}, {50, 0}, {50, 100}}, c.kind, K::none)});
        ASSERT_EQ(elements.size(), c.marker ? 2u : 1u);
        const PathElement &line = std::get<PathElement>(elements[0]);
        // Just the first point moves. The corner at (50, 0) and the far end stay put, which shows
        // that the pull-back follows the first segment and not the straight line between the ends.
        EXPECT_EQ(line.path, classRendererPolyline({{c.retract, 0}, {50, 0}, {50, 100}}));
        EXPECT_EQ(line.style, (ShapeStyle {std::nullopt, light.edgeStroke, 1, std::nullopt}));
        if (c.marker) {
            EXPECT_EQ(std::get<PathElement>(elements[1]),
                (PathElement {*c.marker, ShapeStyle {c.fill, light.edgeStroke, 1, std::nullopt}}));
        }
    }
}

TEST_F(ClassRendererTest, ASegmentTooShortForItsMarkerStaysWhole)
{
    using K = ClassRelationKind;
    const struct {
        double length;
        // The line is cut by 14 when enough of the segment would remain. At 14.5 the rest would be
        // 0.5 and the segment stays whole; at 14.6 the rest is 0.6 and it is cut.
        double lineEnd;
    } cases[] = {{14.5, 14.5}, {14.6, 0.6}, {30, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const auto elements
            = classRendererElements({classRendererRelation({{0, 0}, {c.length, 0}}, K::none, K::extends)});
        const auto &line = std::get<PathElement>(elements[0]).path.elements();
        ASSERT_EQ(line.size(), 2u);
        EXPECT_EQ(line[0].points[0], QPointF(0, 0));
        // Compared with a tolerance because 14.6 - 14 is not exactly 0.6 in binary floating point.
        EXPECT_NEAR(line[1].points[0].x(), c.lineEnd, 1e-9);
        // The triangle's tip stays on the route's end.
        EXPECT_EQ(std::get<PathElement>(elements[1]).path.elements()[0].points[0], QPointF(c.length, 0));
    }
}

TEST_F(ClassRendererTest, DashedRelationWithLabelAndCardinalities)
{
    using K = ClassRelationKind;
    PositionedClassRelation rel = classRendererRelation({{0, 0}, {100, 0}}, K::extends, K::association);
    rel.lineStyle = ClassLineStyle::dashed;
    rel.label = QStringLiteral("ab");
    rel.labelPoint = QPointF(50, 0);
    rel.startCardinality = QStringLiteral("1");
    rel.endCardinality = QStringLiteral("*");
    PositionedClassRelation twoLines = classRendererRelation({{0, 50}, {100, 50}}, K::none, K::none);
    twoLines.label = QStringLiteral("a<br>b");
    twoLines.labelPoint = QPointF(50, 50);
    // A label point without a label, as the grid gives every relation, draws no box.
    PositionedClassRelation unlabelled = classRendererRelation({{0, 80}, {100, 80}}, K::none, K::none);
    unlabelled.labelPoint = QPointF(50, 80);
    unlabelled.label = QString();

    const auto elements = classRendererElements({rel, twoLines, unlabelled});
    // The first relation gives a line, two markers, a label box, its text and two cardinalities;
    // the second a line, a box and two text lines; the third just its line. The second therefore
    // starts at index 7 and the third is index 11.
    ASSERT_EQ(elements.size(), 7u + 4u + 1u);

    const PathElement &line = std::get<PathElement>(elements[0]);
    EXPECT_EQ(line.path, classRendererPolyline({{14, 0}, {100, 0}}));
    EXPECT_EQ(line.style.dash, (std::vector<double> {4, 4}));
    // End marker, then start marker; outlines are never dashed.
    EXPECT_EQ(std::get<PathElement>(elements[1]).path, classRendererPolyline({{90, 5}, {100, 0}, {90, -5}}));
    EXPECT_EQ(std::get<PathElement>(elements[2]).path, classRendererPolygon({{0, 0}, {14, -7}, {14, 7}}));
    EXPECT_EQ(std::get<PathElement>(elements[1]).style.dash, std::nullopt);
    EXPECT_EQ(std::get<PathElement>(elements[2]).style.dash, std::nullopt);

    const FontSpec regular12 {FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, false};
    // The text is 20 by 23; 4 of padding on each side and 2 above and below give 28 by 27, centred
    // on the label point. The baseline is then -13.5 + 2 + 16.5 = 5.
    EXPECT_EQ(std::get<RectElement>(elements[3]),
        (RectElement {
            QRectF(36, -13.5, 28, 27), 3, ShapeStyle {light.edgeLabelBackground, std::nullopt, 0, std::nullopt}}));
    EXPECT_EQ(std::get<TextElement>(elements[4]),
        (TextElement {"ab", {50, 5}, regular12, light.edgeLabelColor, TextAnchor::middle}));
    // 16 along the line from each end, 5 + 23 / 2 to its left as it leaves that end.
    EXPECT_EQ(std::get<TextElement>(elements[5]),
        (TextElement {"1", {16, 21.5}, regular12, light.edgeLabelColor, TextAnchor::middle}));
    EXPECT_EQ(std::get<TextElement>(elements[6]),
        (TextElement {"*", {84, -11.5}, regular12, light.edgeLabelColor, TextAnchor::middle}));

    // A label with a line break form shows as two lines in a box 46 high.
    EXPECT_EQ(std::get<RectElement>(elements[8]).rect, QRectF(41, 50 - 25, 18, 50));
    EXPECT_EQ(std::get<TextElement>(elements[9]).text, "a");
    EXPECT_EQ(std::get<TextElement>(elements[9]).origin, QPointF(50, 43.5));
    EXPECT_EQ(std::get<TextElement>(elements[10]).text, "b");
    EXPECT_EQ(std::get<TextElement>(elements[10]).origin, QPointF(50, 66.5));
    EXPECT_TRUE(std::holds_alternative<PathElement>(elements[11]));
}

TEST_F(ClassRendererTest, SceneDrawsRelationsUnderBoxesInEitherTheme)
{
    const ClassDef def {"A", "A", std::nullopt, {}, {}};
    // The route starts outside the box and ends short of it, as the renderer takes the given
    // points as they are. The relation's line has to be element 0, under the box that follows.
    const PositionedClassDiagram diagram {QSizeF(200, 150), {{def, QRectF(16, 16, 108, 61)}},
        {classRendererRelation({{0, 0}, {10, 10}}, ClassRelationKind::none, ClassRelationKind::none)}};
    for (const MermaidTheme theme : {MermaidTheme::defaultTheme, MermaidTheme::dark}) {
        SCOPED_TRACE(int(theme));
        const ThemePalette colours = palette(theme);
        const MermaidScene scene = ClassRenderer::render(diagram, theme);
        EXPECT_EQ(scene.size, QSizeF(200, 150));
        EXPECT_EQ(scene.backgroundColor, colours.background);
        ASSERT_EQ(scene.elements.size(), 5u);
        EXPECT_EQ(std::get<PathElement>(scene.elements[0]).style.stroke, colours.edgeStroke);
        EXPECT_EQ(std::get<RectElement>(scene.elements[1]).style.fill, colours.nodeFill);
        EXPECT_EQ(std::get<TextElement>(scene.elements[2]).color, colours.nodeTextColor);
    }
    // If both palettes had the same node fill, the loop above could not tell a renderer that
    // ignores its theme from one that uses it.
    EXPECT_NE(palette(MermaidTheme::dark).nodeFill, light.nodeFill);

    // A diagram with nothing in it still gives a scene with the theme's background.
    const MermaidScene empty
        = ClassRenderer::render(PositionedClassDiagram {QSizeF(48, 48), {}, {}}, MermaidTheme::dark);
    EXPECT_TRUE(empty.elements.empty());
    EXPECT_EQ(empty.backgroundColor, palette(MermaidTheme::dark).background);
}

} // namespace
