/*
 * Checks the exact shapes that ArchitectureRenderer draws for a positioned diagram. Most tests
 * build a PositionedArchitecture by hand, so that parser and layout play no part; the first one
 * runs the full chain from source text. The scene is flattened into one string per element, in
 * drawing order, and compared with a literal list, which makes order, geometry and paint part of
 * the same check. The fixture's fixed text metrics are what allow literal text positions.
 */
#include "Mermaid/Architecture/ArchitectureRenderer.h"

#include "Mermaid/Architecture/ArchitectureParser.h"
#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/FixedMetrics.h"

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// Every character is 10 wide; a line is 23 high with its first baseline at 16.5.
class ArchitectureRendererTest : public test::FixedMetricsTest { };

// Writes fill, stroke and width in that order, with "none" for a paint that is not set. The dash
// part is added only when there is one, so an expected line without it also asserts a solid
// stroke.
QString architectureRendererTestPaint(const ShapeStyle &style)
{
    QString text = (style.fill ? style.fill->svgString() : QStringLiteral("none")) + QLatin1Char('/')
        + (style.stroke ? style.stroke->svgString() : QStringLiteral("none")) + QLatin1Char(' ')
        + svgNumber(style.strokeWidth);
    if (style.dash) {
        QStringList lengths;
        for (double length : *style.dash)
            lengths.append(svgNumber(length));
        text += QStringLiteral(" dash ") + lengths.join(QLatin1Char(','));
    }
    return text;
}

// One line per element: "rect 50,59.5 40x40 r6 #ececff/#9370db 1.5", "path M0 0L9 9 none/#333333 1.5",
// "text a 70,122 13 middle #333333".
QStringList architectureRendererTestDump(const MermaidScene &scene)
{
    QStringList lines;
    for (const MermaidElement &element : scene.elements) {
        // Paths and rectangles are tried first and the rest must be text: std::get throws for any
        // other kind, so no element can go missing from the dump unnoticed.
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            lines.append(QStringLiteral("rect ") + svgNumber(rect->rect.x()) + QLatin1Char(',')
                + svgNumber(rect->rect.y()) + QLatin1Char(' ') + svgNumber(rect->rect.width()) + QLatin1Char('x')
                + svgNumber(rect->rect.height()) + QStringLiteral(" r") + svgNumber(rect->cornerRadius)
                + QLatin1Char(' ') + architectureRendererTestPaint(rect->style));
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            lines.append(QStringLiteral("path ") + SvgPath::string(path->path) + QLatin1Char(' ')
                + architectureRendererTestPaint(path->style));
        } else {
            const auto &text = std::get<TextElement>(element);
            // The weight is glued to the size, so bold 14 reads "14b" and any other weight leaves
            // the bare number.
            lines.append(QStringLiteral("text ") + text.text + QLatin1Char(' ') + svgNumber(text.origin.x())
                + QLatin1Char(',') + svgNumber(text.origin.y()) + QLatin1Char(' ') + svgNumber(text.font.size)
                + (text.font.weight == FontSpec::Weight::bold ? QStringLiteral("b ") : QStringLiteral(" "))
                + rawValue(text.anchor) + QLatin1Char(' ') + text.color.svgString());
        }
    }
    return lines;
}

QStringList architectureRendererTestLines(std::initializer_list<const char *> lines)
{
    QStringList list;
    for (const char *line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}

// A service without a title whose icon fills (0, 0, 44, 44).
PositionedArchitecture architectureRendererTestIcon(ArchIcon icon)
{
    // The box is centred on (22, 22) and the title is empty, so no text height or gap lifts the
    // icon. Its 44 x 44 square then starts at 22 - 22 = 0 on both axes, and glyph coordinates can
    // be read directly as offsets within the icon.
    PositionedArchitecture diagram;
    diagram.size = QSizeF(60, 60);
    diagram.nodes.push_back({QStringLiteral("s"), QRectF(-28, -28, 100, 100), QString(), icon, false, std::nullopt});
    return diagram;
}

} // namespace

TEST_F(ArchitectureRendererTest, SingleServiceThroughTheLayout)
{
    // The source gives no title, so the id "a" is what appears as text.
    const MermaidScene scene = ArchitectureRenderer::render(
        ArchitectureLayout::layout(ArchitectureParser::parse(QStringLiteral("architecture-beta\nservice a"))),
        MermaidTheme::defaultTheme);
    // The 48 in the sum below is the 44 icon plus a gap of 4. The icon's top is 93 - 35.5 = 57.5,
    // and the generic glyph is inset by 2, giving 59.5. The title line starts at 57.5 + 48 =
    // 105.5, with its baseline 16.5 lower at 122.
    EXPECT_EQ(scene.size, QSizeF(140, 186));
    EXPECT_EQ(scene.backgroundColor, palette(MermaidTheme::defaultTheme).background);
    // Icon and title centred together on the box's centre (70, 93): lifted by (23 + 48) / 2.
    EXPECT_EQ(architectureRendererTestDump(scene),
        architectureRendererTestLines(
            {"rect 50,59.5 40x40 r6 #ececff/#9370db 1.5", "text a 70,122 13 middle #333333"}));
}

TEST_F(ArchitectureRendererTest, EveryIconGlyph)
{
    // The strings of a dump live in an array that lasts as long as cases, because the table is
    // initialised with braces in place. A Case copied elsewhere would not keep that array alive.
    struct Case {
        ArchIcon icon;
        std::initializer_list<const char *> dump;
    };
    // Numbers are rounded to two decimals: the server's 7.92 + 6.1952 appears as 14.12. Ellipses
    // are four cubic curves whose control points lie about 0.5523 of a radius from the axis: the
    // database's top has a horizontal radius of 17.6, so 22 - 9.72 = 12.28. In each glyph the
    // first shape carries the fill and later ones are strokes only, so drawing them in another
    // order would hide detail. The cloud's control point at y = -2.64 lies outside the icon, but
    // its curve does not.
    const Case cases[] = {
        {ArchIcon::cloud,
            {"path M0 36.08L0 27.28Q0.88 9.68 13.2 13.2Q20.68 -2.64 29.04 11.44Q43.12 6.16 44 25.52L44 36.08Q22 40.48 "
             "0 "
             "36.08Z #ececff/#9370db 1.5"}},
        {ArchIcon::database,
            {"path M4.4 9.2C4.4 5.22 12.28 2 22 2C31.72 2 39.6 5.22 39.6 9.2L39.6 34.8C39.6 38.78 31.72 42 22 42C12.28 "
             "42 "
             "4.4 38.78 4.4 34.8L4.4 9.2Z #ececff/#9370db 1.5",
                "path M4.4 9.2C4.4 13.18 12.28 16.4 22 16.4C31.72 16.4 39.6 13.18 39.6 9.2 none/#9370db 1.5"}},
        // D = (2.64, 8.8, 38.72 x 26.4), ry = 7.92.
        {ArchIcon::disk,
            {"path M2.64 16.72C2.64 12.35 11.31 8.8 22 8.8C32.69 8.8 41.36 12.35 41.36 16.72L41.36 27.28C41.36 31.65 "
             "32.69 "
             "35.2 22 35.2C11.31 35.2 2.64 31.65 2.64 27.28L2.64 16.72Z #ececff/#9370db 1.5",
                "path M2.64 16.72C2.64 21.09 11.31 24.64 22 24.64C32.69 24.64 41.36 21.09 41.36 16.72 none/#9370db "
                "1.5"}},
        // G = (2, 2, 40 x 40).
        {ArchIcon::internet,
            {"path M42 22C42 33.05 33.05 42 22 42C10.95 42 2 33.05 2 22C2 10.95 10.95 2 22 2C33.05 2 42 10.95 42 22Z "
             "#ececff/#9370db 1.5",
                "path M42 22C42 25.53 33.05 28.4 22 28.4C10.95 28.4 2 25.53 2 22C2 18.47 10.95 15.6 22 15.6C33.05 15.6 "
                "42 "
                "18.47 42 22Z none/#9370db 1.5",
                "path M28.4 22C28.4 33.05 25.53 42 22 42C18.47 42 15.6 33.05 15.6 22C15.6 10.95 18.47 2 22 2C25.53 2 "
                "28.4 "
                "10.95 28.4 22Z none/#9370db 1.5",
                "path M2 22L42 22 none/#9370db 1.5"}},
        // S = (7.92, 0, 28.16 x 44), m = 6.1952, the circle of radius 2.816 at (22, 35.2).
        {ArchIcon::server,
            {"rect 7.92,0 28.16x44 r4 #ececff/#9370db 1.5", "path M14.12 7.92L29.88 7.92 none/#9370db 1.5",
                "path M14.12 13.64L29.88 13.64 none/#9370db 1.5", "path M14.12 19.36L29.88 19.36 none/#9370db 1.5",
                "path M24.82 35.2C24.82 36.76 23.56 38.02 22 38.02C20.44 38.02 19.18 36.76 19.18 35.2C19.18 33.64 "
                "20.44 32.38 "
                "22 32.38C23.56 32.38 24.82 33.64 24.82 35.2Z none/#9370db 1.5"}},
        {ArchIcon::generic, {"rect 2,2 40x40 r6 #ececff/#9370db 1.5"}},
    };
    for (const Case &item : cases) {
        // The icon's name is added to the message because the table shares this one assertion.
        EXPECT_EQ(architectureRendererTestDump(ArchitectureRenderer::render(
                      architectureRendererTestIcon(item.icon), MermaidTheme::defaultTheme)),
            architectureRendererTestLines(item.dump))
            << rawValue(item.icon).toStdString();
    }
}

TEST_F(ArchitectureRendererTest, EdgesWithArrowHeads)
{
    PositionedArchitecture diagram;
    diagram.size = QSizeF(200, 100);
    // A single point is too short to be an edge: the second entry leaves neither line nor heads in
    // the dump, although both its flags are set.
    diagram.edges = {
        {{{0, 0}, {50, 0}, {100, 0}}, true, true},
        {{{10, 10}}, true, true},
        // A head whose tip and from-point coincide collapses to the tip.
        {{{5, 5}, {5, 5}}, false, true},
        {{{0, 0}, {0, 40}}, false, false},
    };
    // The end head comes first, then the start head.
    EXPECT_EQ(architectureRendererTestDump(ArchitectureRenderer::render(diagram, MermaidTheme::defaultTheme)),
        architectureRendererTestLines({
            "path M0 0L50 0L100 0 none/#333333 1.5",
            "path M100 0L92 4L92 -4Z #333333/#333333 1",
            "path M0 0L8 -4L8 4Z #333333/#333333 1",
            "path M5 5L5 5 none/#333333 1.5",
            "path M5 5L5 5L5 5Z #333333/#333333 1",
            "path M0 0L0 40 none/#333333 1.5",
        }));
}

TEST_F(ArchitectureRendererTest, GroupsEdgesThenServicesWithTitleLines)
{
    PositionedArchitecture diagram;
    diagram.size = QSizeF(300, 300);
    // The inner group is listed first on purpose: drawing follows the last number, the nesting
    // depth, and groups of equal depth keep their given order, hence outer, bare, inner. A box
    // painted after its contents would cover them. The untitled group yields a box without text,
    // and the group icons yield no glyph.
    diagram.groups = {
        {QStringLiteral("inner"), QStringLiteral("Inner"), ArchIcon::cloud, QRectF(30, 40, 100, 100), 35, 1},
        {QStringLiteral("outer"), QStringLiteral("Outer<br>box"), ArchIcon::database, QRectF(10, 10, 200, 200), 58, 0},
        {QStringLiteral("bare"), QString(), ArchIcon::generic, QRectF(220, 10, 50, 50), 0, 0},
    };
    // The service icon starts at 150 - 47 = 103, so its inset glyph is at 105. The title lines
    // start at 103 + 48 = 151, giving baselines of 167.5 and, 23 lower, 190.5.
    diagram.nodes = {
        {QStringLiteral("j"), QRectF(150, 150, 0, 0), QString(), ArchIcon::generic, true, std::nullopt},
        {QStringLiteral("s"), QRectF(0, 100, 100, 100), QStringLiteral("one<br>two"), ArchIcon::generic, false,
            std::nullopt},
    };
    diagram.edges = {{{{100, 150}, {150, 150}}, false, false}};
    // Outer boxes first, titles drawn whole; the junction draws nothing; a two-line title lifts
    // the icon by (46 + 48) / 2 from the centre (50, 150).
    EXPECT_EQ(architectureRendererTestDump(ArchitectureRenderer::render(diagram, MermaidTheme::defaultTheme)),
        architectureRendererTestLines({
            "rect 10,10 200x200 r10 #ffffde/#aaaa33 1 dash 5,4",
            "text Outer<br>box 28,32.5 14b start #333333",
            "rect 220,10 50x50 r10 #ffffde/#aaaa33 1 dash 5,4",
            "rect 30,40 100x100 r10 #ffffde/#aaaa33 1 dash 5,4",
            "text Inner 48,62.5 14b start #333333",
            "path M100 150L150 150 none/#333333 1.5",
            "rect 30,105 40x40 r6 #ececff/#9370db 1.5",
            "text one 50,167.5 13 middle #333333",
            "text two 50,190.5 13 middle #333333",
        }));
}

TEST_F(ArchitectureRendererTest, EmptyLayoutAndDarkTheme)
{
    // With nothing to draw, the scene still takes its size from the layout and its background from
    // the theme. The background is a field of the scene, not an element.
    PositionedArchitecture diagram;
    diagram.size = QSizeF(40, 40);
    const MermaidScene scene = ArchitectureRenderer::render(diagram, MermaidTheme::dark);
    EXPECT_EQ(scene.size, QSizeF(40, 40));
    EXPECT_EQ(scene.backgroundColor, palette(MermaidTheme::dark).background);
    EXPECT_TRUE(scene.elements.empty());
}
