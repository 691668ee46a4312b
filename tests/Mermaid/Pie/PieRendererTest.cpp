/*
 * Checks the pie chart renderer by parsing or building small charts, rendering them and comparing
 * the scene with literal values. Several tests flatten the scene into strings, one line an
 * element, so that a single comparison covers geometry, colours, fonts and paint order. The
 * fixture's fixed text widths make exact coordinates predictable; the legend and generated tests
 * do without it and look at number formatting, locale independence, finiteness and repeatability.
 * Tests that pick elements by index rely on the paint order: the title, the slices with their
 * labels, then a square and a text for each legend row.
 */
#include "Mermaid/Pie/PieRenderer.h"

#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/FixedMetrics.h"
#include "Mermaid/Pie/PieParser.h"
#include "Mermaid/Printers.h"

#include "support/DecimalCommaLocale.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace mermaid;
using namespace mermaid::PieRenderer;

namespace {

// A missing fill or stroke reads "none". A stroke width of 1 and an absent dash are left out, so
// the usual slice gives "#ececff #000000", while a width of 2 would add " w2". A dash shows up
// without its lengths.
QString pieRendererTestStyle(const ShapeStyle &style)
{
    QString text = (style.fill ? style.fill->svgString() : QStringLiteral("none")) + QLatin1Char(' ')
        + (style.stroke ? style.stroke->svgString() : QStringLiteral("none"));
    if (style.strokeWidth != 1)
        text += QStringLiteral(" w") + svgNumber(style.strokeWidth);
    if (style.dash)
        text += QStringLiteral(" dashed");
    return text;
}

// One line an element: "rect x y w h fill stroke", "path d fill stroke" or
// "text 'string' x y size[b] colour anchor", numbers as the SVG writes them.
QStringList pieRendererTestDump(const MermaidScene &scene)
{
    QStringList lines;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            lines.append(QStringLiteral("rect %1 %2 %3 %4 ")
                             .arg(svgNumber(rect->rect.x()), svgNumber(rect->rect.y()), svgNumber(rect->rect.width()),
                                 svgNumber(rect->rect.height()))
                + (rect->cornerRadius != 0 ? QStringLiteral("r") + svgNumber(rect->cornerRadius) + ' ' : QString())
                + pieRendererTestStyle(rect->style));
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            lines.append(QStringLiteral("path ") + SvgPath::string(path->path) + QLatin1Char(' ')
                + pieRendererTestStyle(path->style));
        } else {
            // std::get throws if the element is none of the three kinds, so a new kind would fail
            // the tests instead of silently missing from the dump.
            const auto &text = std::get<TextElement>(element);
            // All values go in with one call because arg() then replaces the markers in a single
            // pass. In a chain of calls, a drawn text containing "%2" would itself be taken for a
            // marker.
            lines.append(
                QStringLiteral("text '%1' %2 %3 %4%5 %6 %7")
                    .arg(text.text, svgNumber(text.origin.x()), svgNumber(text.origin.y()), svgNumber(text.font.size),
                        text.font.weight == FontSpec::Weight::bold ? QStringLiteral("b") : QString(),
                        text.color.svgString(), rawValue(text.anchor)));
        }
    }
    return lines;
}

bool pieRendererTestFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Whether every number of the scene is finite.
bool pieRendererTestAllFinite(const MermaidScene &scene)
{
    // Covers the scene's size, rectangle corners, path points and text origins. Corner radii,
    // stroke widths and font sizes are left aside.
    bool finite = std::isfinite(scene.size.width()) && std::isfinite(scene.size.height());
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            // The bottom right corner is the position plus the size, so an infinite or NaN width
            // or height shows there without a check of its own.
            finite = finite && pieRendererTestFinite(rect->rect.topLeft())
                && pieRendererTestFinite(rect->rect.bottomRight());
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            for (const ScenePath::Element &piece : path->path.elements())
                for (const QPointF &point : piece.points)
                    finite = finite && pieRendererTestFinite(point);
        } else {
            finite = finite && pieRendererTestFinite(std::get<TextElement>(element).origin);
        }
    }
    return finite;
}

QStringList pieRendererTestTexts(const MermaidScene &scene)
{
    QStringList texts;
    for (const MermaidElement &element : scene.elements)
        if (const auto *text = std::get_if<TextElement>(&element))
            texts.append(text->text);
    return texts;
}

// Names the slices a, b, c and so on by position, so that a test gives just the values. The names
// stay letters for up to 26 slices.
PieAST pieRendererTestChart(std::vector<double> values)
{
    PieAST chart;
    for (std::size_t i = 0; i < values.size(); ++i)
        chart.slices.push_back({QString(QChar(u'a' + int(i))), values[i]});
    return chart;
}

// Fixed metrics: 10 points a character; a line is 23 high with its baseline 16.5 below its top.
class PieRendererTest : public test::FixedMetricsTest { };

} // namespace

// The positions follow from a few sizes. The circle has radius 160 around (180, 215), where 215 is
// 180 plus the title's 35. The legend's rows take 66 of 328, so they begin at 16 + 35 + 131 = 182;
// each square of 14 is centred in its row of 22 and starts 4 lower, at 186, 208 and 230.
TEST_F(PieRendererTest, TheChartOfPetsDrawsTitlePieAndLegend)
{
    const MermaidScene scene
        = render(PieParser::parse(QStringLiteral("pie title Pets\nDogs : 386\nCats : 85\nRats : 15")),
            MermaidTheme::defaultTheme);
    // Legend 20 + 100 wide, three rows of 22 centred beside the pie's 328; the title adds 23 + 12.
    EXPECT_EQ(scene.size, QSizeF(504, 395));
    EXPECT_EQ(scene.backgroundColor, Color::rgb(0xFFFFFF));
    // Of the total 486 the shares are 79.42, 17.49 and 3.09 percent. The first slice starts
    // straight up from the centre and runs clockwise, and each later one starts where the one
    // before ended, as at (26.14, 171.1).
    const QStringList expected = {
        "text 'Pets' 252 32.5 18b #000000 middle",
        "path M180 215L180 55C248.78 55 309.87 98.96 331.72 164.18C353.56 229.4 331.28 301.29 276.37 342.72"
        "C221.47 384.15 146.23 385.85 89.5 346.95C32.78 308.04 7.27 237.24 26.14 171.1Z #ececff #000000",
        "text '79%' 242.64 303.02 13b #333333 middle",
        "path M180 215L26.14 171.1C42.64 113.28 90.16 69.59 149.17 58Z #ffffde #000000",
        "text '17%' 109.61 143.44 13b #333333 middle",
        // 3 % gets no label.
        "path M180 215L149.17 58C159.32 56 169.65 55 180 55Z #b3e6ff #000000",
        "rect 368 186 14 14 #ececff #000000",
        "text 'Dogs — 386' 388 198 13 #333333 start",
        "rect 368 208 14 14 #ffffde #000000",
        "text 'Cats — 85' 388 220 13 #333333 start",
        "rect 368 230 14 14 #b3e6ff #000000",
        "text 'Rats — 15' 388 242 13 #333333 start",
    };
    EXPECT_EQ(pieRendererTestDump(scene), expected);

    const MermaidScene dark
        = render(PieParser::parse(QStringLiteral("pie title Pets\nDogs : 386")), MermaidTheme::dark);
    EXPECT_EQ(dark.backgroundColor, Color::rgb(0x1E1E1E));
    const QStringList darkDump = pieRendererTestDump(dark);
    // Title, slice, percentage, legend square and legend text make five. An ASSERT is needed
    // because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(darkDump.size(), 5);
    EXPECT_TRUE(darkDump[0].endsWith(QStringLiteral("#cccccc middle"))) << darkDump[0].toStdString();
    EXPECT_TRUE(darkDump[1].endsWith(QStringLiteral("#4a4a8a #000000"))) << darkDump[1].toStdString();
}

TEST_F(PieRendererTest, OneSliceIsAWholeCircleAndANegativeOneGoesTheLongWay)
{
    // Four curves that run clockwise from the top and back to it. Their control points lie 88.37
    // from the quarter points: the radius 160 times 0.5523, the usual factor for drawing a quarter
    // circle as a cubic curve.
    const QString circle = QStringLiteral("C268.37 20 340 91.63 340 180C340 268.37 268.37 340 180 340"
                                          "C91.63 340 20 268.37 20 180C20 91.63 91.63 20 180 20");
    const MermaidScene one = render(pieRendererTestChart({7}), MermaidTheme::defaultTheme);
    EXPECT_EQ(one.size, QSizeF(20 + 50 + 384, 360));
    EXPECT_EQ(pieRendererTestDump(one),
        QStringList({"path M180 180L180 20" + circle + "Z #ececff #000000", "text '100%' 180 289 13b #333333 middle",
            "rect 368 173 14 14 #ececff #000000", "text 'a — 7' 388 185 13 #333333 start"}));

    // 3 and -1 make 150 % (more than a turn: the whole circle) and -50 %, which runs from the
    // bottom through the left to the top, and has no label.
    const QStringList mixed = pieRendererTestDump(render(pieRendererTestChart({3, -1}), MermaidTheme::defaultTheme));
    ASSERT_EQ(mixed.size(), 7);
    EXPECT_EQ(mixed[0], "path M180 180L180 20" + circle + "Z #ececff #000000");
    // The label stands in the middle of the slice's 540 degrees, which is 270 degrees or due left,
    // at a distance of 104 from the centre: 180 - 104 = 76.
    EXPECT_EQ(mixed[1], QStringLiteral("text '150%' 76 185 13b #333333 middle"));
    EXPECT_EQ(mixed[2],
        QStringLiteral("path M180 180L180 340C91.63 340 20 268.37 20 180C20 91.63 91.63 20 180 20Z "
                       "#ffffde #000000"));
    EXPECT_EQ(mixed[6], QStringLiteral("text 'b — -1' 388 196 13 #333333 start"));
}

TEST_F(PieRendererTest, PercentagesFromFourRoundedHalfAwayFromZero)
{
    const auto percentages = [](std::vector<double> values) {
        QStringList found;
        for (const QString &text :
            pieRendererTestTexts(render(pieRendererTestChart(values), MermaidTheme::defaultTheme)))
            if (text.endsWith(QLatin1Char('%')))
                found.append(text);
        return found;
    };
    // 3.5 becomes 4 and gets a label, 3.4 becomes 3 and gets none, so the limit applies to the
    // rounded figure. Each share is rounded by itself: 4 and 97 add up to 101 and three thirds to
    // 99, with no correction.
    EXPECT_EQ(percentages({3.5, 96.5}), QStringList({"4%", "97%"}));
    EXPECT_EQ(percentages({3.4, 96.6}), QStringList({"97%"}));
    EXPECT_EQ(percentages({1, 1, 1}), QStringList({"33%", "33%", "33%"}));
}

TEST_F(PieRendererTest, ManySlicesGrowTheSceneAndRepeatTheColours)
{
    const MermaidScene scene = render(pieRendererTestChart(std::vector<double>(20, 1)), MermaidTheme::defaultTheme);
    // 20 rows of 22 pass the pie's 328.
    EXPECT_EQ(scene.size.height(), 472);
    const auto &first = std::get<PathElement>(scene.elements.front());
    EXPECT_EQ(first.path.elements()[0].points[0], QPointF(180, 16 + 440 / 2));
    // The legend is painted last with two elements a row, so its 20 rows are the last 40 elements
    // and row i has its square at offset 2 * i among them.
    const auto square
        = [&](int i) { return std::get<RectElement>(scene.elements[scene.elements.size() - 40 + 2 * i]); };
    EXPECT_EQ(square(0).rect.y(), 20);
    EXPECT_EQ(square(12).style.fill, square(0).style.fill);
    EXPECT_NE(square(11).style.fill, square(0).style.fill);
}

TEST_F(PieRendererTest, ALongTitleWidensTheScene)
{
    const QString title(60, QLatin1Char('T'));
    const MermaidScene scene = render(PieParser::parse("pie title " + title + "\nA : 1"), MermaidTheme::defaultTheme);
    EXPECT_EQ(scene.size.width(), 600 + 32);
    EXPECT_EQ(pieRendererTestDump(scene).front(), "text '" + title + "' 316 32.5 18b #000000 middle");
    // The pie and the legend keep their places.
    EXPECT_EQ(std::get<PathElement>(scene.elements[1]).path.elements()[0].points[0].x(), 180);
    EXPECT_EQ(std::get<RectElement>(scene.elements[3]).rect.x(), 368);

    // A line break makes the measured block narrower than the one line drawn: the drawn line
    // counts, for the title and the legend alike.
    const QString broken = QString(30, QLatin1Char('T')) + QStringLiteral("<br>") + QString(30, QLatin1Char('T'));
    // Drawn as one line, the title has 30 + 4 + 30 = 64 characters including the tag, hence 640.
    // The legend line below adds the four characters " — 1" and comes to 680.
    EXPECT_EQ(render(PieParser::parse("pie title " + broken), MermaidTheme::defaultTheme).size.width(), 640 + 32);
    const MermaidScene legend
        = render(PieParser::parse(QStringLiteral("pie\n%1 : 1").arg(broken)), MermaidTheme::defaultTheme);
    EXPECT_EQ(legend.size.width(), 20 + 680 + 384);
}

TEST_F(PieRendererTest, ValuesThatMakeNoPieDrawNoData)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString huge = QStringLiteral(
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443"
        "832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081"
        "119038967640880074652742780142494579258788820056842838115669472196386865459400540160");
    // 1e308 as the double holds it.
    const QString e308 = QStringLiteral(
        "1000000000000000010979063629440455417404923096773118463368106829031575854049114915371633289784946888990612"
        "496697211725156115902837431400883283070091981460460312716645029330271856974896995885590433383844661650011"
        "78426897626212945177628091195786707458122783970171784415105291802893207873272974885715430223118336");
    struct Case {
        const char *name;
        std::vector<double> values;
        // The drawn texts, "(no data)" or the percentages, then the legend's.
        QStringList texts;
    };
    // A total of zero or less leaves bare labels in the legend, while an infinite or NaN total
    // still shows the values. The later cases depend on adding from left to right: 1e20 - 1e20 + 1
    // is 1, whereas 1e20 + 1 loses the 1 to rounding and would end in a total of 0.
    const std::vector<Case> cases = {
        {"no slices", {}, {"(no data)"}},
        {"all zero", {0, 0}, {"(no data)", "a", "b"}},
        {"negative total", {1, -2}, {"(no data)", "a", "b"}},
        {"negative infinite total", {-inf, 1}, {"(no data)", "a", "b"}},
        {"infinite total", {inf, 1}, {"(no data)", "a — inf", "b — 1"}},
        {"total not a number", {nan, 1}, {"(no data)", "a — nan", "b — 1"}},
        {"total overflows", {1e308, 1e308}, {"(no data)", "a — " + e308, "b — " + e308}},
        // A tiny total beside its values: the share is infinite.
        {"infinite share", {1e300, -1e300, 1e-300}, {"(no data)", "a — " + huge, "b — -" + huge, "c — 0.0"}},
        // A finite share whose angle and percentage are not.
        {"infinite angle", {1e308, -1e308, 1}, {"(no data)", "a — " + e308, "b — -" + e308, "c — 1"}},
        // Shares of 1e20: the percentage is written in full, however far past 64 bits.
        {"huge shares", {1e20, -1e20, 1},
            {"10000000000000000000000%", "100%", "a — 100000000000000000000", "b — -100000000000000000000", "c — 1"}},
    };
    for (const Case &c : cases) {
        const MermaidScene scene = render(pieRendererTestChart(c.values), MermaidTheme::defaultTheme);
        EXPECT_EQ(pieRendererTestTexts(scene), c.texts) << c.name;
        EXPECT_TRUE(pieRendererTestAllFinite(scene)) << c.name;
        if (c.texts.front() == QLatin1String("(no data)")) {
            const auto &text = std::get<TextElement>(scene.elements.front());
            EXPECT_EQ(text.origin, QPointF(180, 180)) << c.name;
            EXPECT_EQ(text.anchor, TextAnchor::middle) << c.name;
        }
    }
    EXPECT_EQ(render(PieAST(), MermaidTheme::defaultTheme).size, QSizeF(20 + 384, 360));
}

TEST(PieRendererLegendTest, LegendLinesWriteWholeValuesInFull)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double total;
        const char *line;
    };
    // Whole values are written with all their digits, also beyond 64-bit integers:
    // 9223372036854775808 is one more than the largest signed one, so a detour through such an
    // integer would show. Other finite values get one decimal, as 33.33 gives 33.3. Minus zero
    // loses its sign, and a total of zero or less drops the value.
    const Case cases[] = {
        {7, 10, "a — 7"},
        {7.0, 1, "a — 7"},
        {0.5, 1, "a — 0.5"},
        {33.33, 1, "a — 33.3"},
        {12.5, 1, "a — 12.5"},
        {-3, 1, "a — -3"},
        {-0.0, 1, "a — 0"},
        {9223372036854775808.0, 1, "a — 9223372036854775808"},
        {1e20, 1, "a — 100000000000000000000"},
        {inf, 1, "a — inf"},
        {-inf, 1, "a — -inf"},
        {7, 0, "a"},
        {7, -1, "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatLegendLine({QStringLiteral("a"), c.value}, c.total), QString::fromUtf8(c.line)) << c.value;
}

TEST(PieRendererLegendTest, NumbersReadAndWriteAlikeUnderADecimalCommaLocale)
{
    // Stays alive to the end of the test, so that the parsing and the rendering both run under it.
    // The ASSERT stops the test if ok() is false, since the checks say something about the comma
    // just while that locale is in force.
    quorvel::test::DecimalCommaLocale german;
    ASSERT_TRUE(german.ok());
    // The value starts after the last colon, so "1,5e1" is part of the third label and its comma
    // does no harm. The value 0x1.8p1 is 1.5 times 2, which is 3.
    const PieAST chart = PieParser::parse(QStringLiteral("pie\nA : 12.5\nB : 0.3e1\nC : 1,5e1 : 0x1.8p1"));
    ASSERT_EQ(chart.slices.size(), 3u);
    EXPECT_EQ(chart.slices[0].value, 12.5);
    EXPECT_EQ(chart.slices[1].value, 3);
    EXPECT_EQ(chart.slices[2].value, 3);
    const MermaidScene scene = Mermaid::render(
        QStringLiteral("pie\nA : 12.5\nB : 0.25"), MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
    // 12.5 of 12.75 is 98.04 percent, and the other 1.96 is too small for a label. In the legend
    // the exact tie 0.25 goes to the even digit and gives 0.2, unlike the percentages, where 96.5
    // becomes 97.
    EXPECT_EQ(pieRendererTestTexts(scene), QStringList({"98%", "A — 12.5", "B — 0.2"}));
}

// Generated sources with odd numbers, empty and long texts: every number drawn is finite, and one
// source gives one scene.
TEST(PieRendererGeneratedTest, GeneratedSourcesDrawFiniteScenesAlike)
{
    // The list holds the limits of a double: 0x1p-1074 is the smallest positive value and
    // 1.7976931348623157e308 the largest finite one. "x" is no number and makes the parser refuse
    // the source.
    const char *const values[] = {"0", "-0", "1", "-1", "3.5", "1e20", "-1e20", "1e300", "-1e300", "1e-300", "1e308",
        "inf", "-inf", "nan", "0x1p-1074", "1.7976931348623157e308", "386", "x"};
    const QString labels[] = {QString(), QStringLiteral("\"\""), QStringLiteral("\"a : b\""), QStringLiteral("Dogs"),
        QString(300, QLatin1Char('w')), QStringLiteral("<br>two<br>lines"), QStringLiteral("e\u0301\U0001F600")};
    // The fixed seed repeats the same sources on every run with one standard library. The standard
    // leaves the algorithm of uniform_int_distribution open, so another library may generate
    // different ones.
    std::mt19937 random(32);
    // Gives an index from 0 to count - 1. The count must be at least 1, because subtracting from
    // an unsigned 0 wraps round to the largest value.
    const auto pick
        = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    int drawn = 0;
    for (int round = 0; round < 300; ++round) {
        QString source = QStringLiteral("pie");
        if (pick(3) == 0)
            source += QStringLiteral(" showData");
        if (pick(2) == 0)
            source += QStringLiteral(" title ") + labels[pick(std::size(labels))];
        source += QLatin1Char('\n');
        const std::size_t slices = pick(3) == 0 ? pick(40) : pick(6);
        for (std::size_t i = 0; i < slices; ++i)
            source += labels[pick(std::size(labels))] + QStringLiteral(" : ")
                + QLatin1String(values[pick(std::size(values))]) + QLatin1Char('\n');
        MermaidScene first;
        try {
            first = Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
        } catch (const MermaidError &error) {
            // A value that is no number is the one accepted reason for a refusal; an error with
            // another text fails the test.
            EXPECT_EQ(error.text(), QStringLiteral("Slice value must be a number")) << source.toStdString();
            continue;
        }
        ++drawn;
        EXPECT_TRUE(pieRendererTestAllFinite(first)) << source.toStdString();
        const MermaidScene second
            = Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
        EXPECT_EQ(second.size, first.size);
        EXPECT_TRUE(second.elements == first.elements) << source.toStdString();
    }
    // Guards the test itself: if nearly every source were refused, the checks in the loop would
    // hardly run and the test would still pass.
    EXPECT_GT(drawn, 100);
}
