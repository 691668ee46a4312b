/*
 * Compares the text written for numbers, paths and whole scenes with exact SVG strings, so one
 * changed space or a new attribute order fails a test. Scenes are built by hand from elements and
 * written with svgString(), while single paths go through SvgPath::string. Whole documents are
 * also read to their end by QXmlStreamReader, and some are loaded by QSvgRenderer, because a
 * matching string does not prove that a reader accepts it.
 */
#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/Printers.h"

#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <limits>

using namespace mermaid;

// 0.125 has an exact binary form, so it is a true tie, and it goes up to 0.13. A value that rounds
// to zero loses its sign, large values get no exponent, and NaN and infinity become 0 because SVG
// has no number for them.
TEST(SvgWriterTest, NumbersRoundToTwoDecimalsWithoutTrailingZeros)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {12, "12"},        {2.999, "3"},  {7.5, "7.5"},  {3.14159, "3.14"},
        {0.125, "0.13"},   {-2.5, "-2.5"}, {-0.001, "0"}, {-0.0, "0"},
        {1e20, "100000000000000000000"}, {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(svgNumber(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(SvgWriterTest, ElementsAreWrittenInTheirExactForm)
{
    ScenePath triangle;
    triangle.addPolygon({{0, 0}, {10, 0}, {5, 8}});
    ScenePath curves;
    curves.moveTo({1, 2});
    curves.quadTo({3, 4}, {5, 6});
    curves.cubicTo({7, 8}, {9, 10}, {11.556, -0.004});
    // A polygon is closed with Z without repeating its first point; the open curves end without
    // it.
    EXPECT_EQ(SvgPath::string(triangle), QStringLiteral("M0 0L10 0L5 8Z"));
    EXPECT_EQ(SvgPath::string(curves), QStringLiteral("M1 2Q3 4 5 6C7 8 9 10 11.56 0"));

    const Color red = Color::rgb(0xFF0000);
    const Color halfRed{1, 0, 0, 0.5};
    const FontSpec boldItalic{FontSpec::defaultFamily(), 13, FontSpec::Weight::bold, true};
    // The first rectangle has a negative size and must come out normalised: x = 30 - 20 = 10, y =
    // 40 - 10 = 30, size 20 by 10. It has no stroke colour, so its stroke width of 1 is not
    // written. The second keeps its radius of 4 although it is only 3 wide.
    const MermaidScene scene{
        {200, 100.5},
        Color::rgb(0xFFFFFF),
        {
            RectElement{{30, 40, -20, -10}, 0, ShapeStyle{halfRed, std::nullopt, 1, std::nullopt}},
            RectElement{{1, 2, 3, 4}, 4, ShapeStyle{std::nullopt, red, 1.5, std::vector<double>{4, 4}}},
            PathElement{triangle, ShapeStyle{red, std::nullopt, 1, std::nullopt}},
            TextElement{QStringLiteral("a < b & \"c\""), {5, 6}, boldItalic, red, TextAnchor::end},
            TextElement{QStringLiteral("plain"), {0, 0}, FontSpec{}, red, TextAnchor::start},
        },
    };
    // Regular weight and upright style are left out, as the second text shows. The fallback
    // families follow the font's own family, so Helvetica appears twice.
    const QString expected = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100.5\" viewBox=\"0 0 200 100.5\">\n"
        "<rect x=\"0\" y=\"0\" width=\"200\" height=\"100.5\" fill=\"#ffffff\"/>\n"
        "<rect x=\"10\" y=\"30\" width=\"20\" height=\"10\" fill=\"rgba(255,0,0,0.5)\"/>\n"
        "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"4\" ry=\"4\" fill=\"none\" stroke=\"#ff0000\" "
        "stroke-width=\"1.5\" stroke-dasharray=\"4,4\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
        "<path d=\"M0 0L10 0L5 8Z\" fill=\"#ff0000\" fill-rule=\"evenodd\"/>\n"
        "<text x=\"5\" y=\"6\" font-family=\"Helvetica, 'Helvetica Neue', Helvetica, Arial, sans-serif\" "
        "font-size=\"13\" font-weight=\"bold\" font-style=\"italic\" fill=\"#ff0000\" text-anchor=\"end\" "
        "dominant-baseline=\"alphabetic\">a &lt; b &amp; \"c\"</text>\n"
        "<text x=\"0\" y=\"0\" font-family=\"Helvetica, 'Helvetica Neue', Helvetica, Arial, sans-serif\" "
        "font-size=\"16\" fill=\"#ff0000\" text-anchor=\"start\" dominant-baseline=\"alphabetic\">plain</text>\n"
        "</svg>\n");
    EXPECT_EQ(scene.svgString(), expected);

    QXmlStreamReader reader(expected);
    // atEnd() also turns true after an error, so the loop ends on a broken document too and only
    // hasError() tells the two apart.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    QSvgRenderer renderer(expected.toUtf8());
    EXPECT_TRUE(renderer.isValid());

    const MermaidScene empty{QSizeF(200, 100.5), std::nullopt, {}};
    EXPECT_EQ(empty.svgString(),
              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100.5\" "
                             "viewBox=\"0 0 200 100.5\">\n</svg>\n"));
}

TEST(SvgWriterTest, FamiliesWithQuotesStayWellFormed)
{
    FontSpec font;
    font.family = QStringLiteral("My \"Odd\" & Font");
    const QString svg =
        MermaidScene{{10, 10}, std::nullopt, {TextElement{QStringLiteral("x"), {0, 0}, font, Color{}, TextAnchor::start}}}
            .svgString();
    // Inside an attribute a double quote would end the value, so it becomes &quot;, whereas in
    // element text it may stay as it is.
    EXPECT_TRUE(svg.contains(QStringLiteral("font-family=\"My &quot;Odd&quot; &amp; Font, 'Helvetica Neue'")));
    QXmlStreamReader reader(svg);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError());
}

TEST(SvgWriterTest, CharactersXmlCannotHoldAreReplaced)
{
    // Labels carry whatever the source holds; a control character, a noncharacter or an unpaired
    // surrogate would leave a document no XML reader accepts.
    const QString label = QStringLiteral("a\u0001b\tc") + QChar(0) + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("d\u000be")
        + QChar(0xDC00) + QStringLiteral("\U0001F600&<");
    const QString replacement(QChar::ReplacementCharacter);
    // One replacement stands for each bad code unit, and the tab stays because XML allows it. The
    // lone 0xDC00 is followed by an emoji whose own surrogate pair must survive whole.
    EXPECT_EQ(escapeText(label), QStringLiteral("a") + replacement + QStringLiteral("b\tc") + replacement + replacement
                                     + replacement + QStringLiteral("d") + replacement + QStringLiteral("e") + replacement
                                     + QStringLiteral("\U0001F600&amp;&lt;"));
    const QString svg =
        MermaidScene{{10, 10}, std::nullopt, {TextElement{label, {0, 0}, FontSpec{}, Color{}, TextAnchor::start}}}
            .svgString();
    QXmlStreamReader reader(svg);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(QSvgRenderer(svg.toUtf8()).isValid());
}

TEST(SvgWriterTest, EllipsesAreFourCubicQuarters)
{
    ScenePath circle;
    circle.addEllipse({0, 0, 20, 10});
    // The centre is (10, 5) with radii 10 and 5. Control points lie about 0.5523 of a radius from
    // the axis points: 5 + 2.76 = 7.76 and 10 + 5.52 = 15.52. The path starts at the right and
    // runs through the bottom first, as y grows downwards.
    EXPECT_EQ(SvgPath::string(circle), QStringLiteral("M20 5C20 7.76 15.52 10 10 10C4.48 10 0 7.76 0 5"
                                                      "C0 2.24 4.48 0 10 0C15.52 0 20 2.24 20 5Z"));
}
