/*
 * Turns journey scenes into lines of text and compares them with expected lines. The first tests
 * run on fixed text metrics, so positions can be worked out by hand, and they pass sources
 * straight to the parser and the renderer. The later tests measure with the installed fonts and go
 * through Mermaid::render, so they check what must hold for whatever widths come out: drawings
 * stay inside the picture, numbers are finite and a repeated run gives the same SVG. Dumps keep
 * the order of the scene's elements, so an expected list fixes the drawing order too.
 */
#include "Mermaid/Journey/JourneyRenderer.h"

#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/FixedMetrics.h"
#include "Mermaid/Journey/JourneyParser.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace mermaid;

namespace {

// Each part starts with a space so that the result can be appended to the geometry as it is. A
// fill or stroke that is not set adds nothing: a card gives " fill=#ececff stroke=#9370db/1", an
// eye pair just " fill=#999999".
QString journeyRendererTestPaint(const ShapeStyle &style)
{
    QString text;
    if (style.fill)
        text += QStringLiteral(" fill=") + style.fill->svgString();
    if (style.stroke)
        text
            += QStringLiteral(" stroke=") + style.stroke->svgString() + QLatin1Char('/') + svgNumber(style.strokeWidth);
    return text;
}

// A path in short: each closed ellipse of four quarters as "circle cx cy r", anything else as
// its SVG path data.
QString journeyRendererTestPath(const ScenePath &path)
{
    using Command = ScenePath::Command;
    const std::vector<ScenePath::Element> &parts = path.elements();
    QStringList pieces;
    size_t i = 0;
    while (i < parts.size()) {
        // The bound comes first in the condition, so the five look-ahead reads stay inside the
        // vector. A closed ellipse takes six elements: a move, four cubics and a close.
        const bool ellipse = i + 5 < parts.size() && parts[i].command == Command::move
            && parts[i + 1].command == Command::cubic && parts[i + 2].command == Command::cubic
            && parts[i + 3].command == Command::cubic && parts[i + 4].command == Command::cubic
            && parts[i + 5].command == Command::close;
        if (ellipse) {
            // The outline starts at its rightmost point, and the second quarter ends at the
            // leftmost one. With right at (94, 145) and left at (68, 145) the centre is 81 145 and
            // the radius 13. The vertical radius is not looked at.
            const QPointF right = parts[i].points[0];
            const QPointF left = parts[i + 2].points[2];
            pieces.append(QStringLiteral("circle %1 %2 %3")
                              .arg(svgNumber((right.x() + left.x()) / 2), svgNumber(right.y()),
                                  svgNumber((right.x() - left.x()) / 2)));
            i += 6;
        } else {
            // From the first element that starts no ellipse, the whole remainder goes into one
            // path. This moves i to the end and so finishes the outer loop; an ellipse that
            // follows other geometry is therefore printed as path data.
            ScenePath rest;
            for (; i < parts.size(); ++i) {
                // The command decides how many of the points count: one for a move or a line, two
                // for a quad, three for a cubic and none for a close.
                const QPointF *p = parts[i].points;
                switch (parts[i].command) {
                case Command::move:
                    rest.moveTo(p[0]);
                    break;
                case Command::line:
                    rest.lineTo(p[0]);
                    break;
                case Command::quad:
                    rest.quadTo(p[0], p[1]);
                    break;
                case Command::cubic:
                    rest.cubicTo(p[0], p[1], p[2]);
                    break;
                case Command::close:
                    rest.closeSubpath();
                    break;
                }
            }
            pieces.append(SvgPath::string(rest));
        }
    }
    return pieces.join(QLatin1Char(' '));
}

// One line per element: geometry to two decimals, colours in hex, font size with "b" for
// bold, and the anchor of texts.
QStringList journeyRendererTestDump(const MermaidScene &scene)
{
    // The size line comes first even for a scene without elements. Tests rely on this when they
    // take front() for the size or mid(1) to leave it out.
    QStringList lines {QStringLiteral("size %1 x %2 bg %3")
                           .arg(svgNumber(scene.size.width()), svgNumber(scene.size.height()),
                               scene.backgroundColor ? scene.backgroundColor->svgString() : QStringLiteral("none"))};
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            lines.append(QStringLiteral("rect %1 %2 %3 %4 r%5")
                             .arg(svgNumber(rect->rect.x()), svgNumber(rect->rect.y()), svgNumber(rect->rect.width()),
                                 svgNumber(rect->rect.height()), svgNumber(rect->cornerRadius))
                + journeyRendererTestPaint(rect->style));
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            lines.append(journeyRendererTestPath(path->path) + journeyRendererTestPaint(path->style));
        } else {
            // What is neither a rectangle nor a path must be a text; std::get throws on any other
            // kind, so a new element type would fail the test instead of vanishing from the dump.
            const auto &text = std::get<TextElement>(element);
            // One arg() call with all the strings replaces the markers in a single pass, so a
            // drawn text that contains "%1" is not filled in again. Size and weight share a word,
            // as in "13b" for a bold 13.
            lines.append(
                QStringLiteral("text \"%1\" %2 %3 %4%5 %6 %7")
                    .arg(text.text, svgNumber(text.origin.x()), svgNumber(text.origin.y()), svgNumber(text.font.size),
                        text.font.weight == FontSpec::Weight::bold ? QStringLiteral("b") : QString(),
                        text.color.svgString(), rawValue(text.anchor)));
        }
    }
    return lines;
}

// The dump's lines that start with `prefix`.
QStringList journeyRendererTestLines(const MermaidScene &scene, const QString &prefix)
{
    // The prefix picks the kind of element: "rect" gives bands and cards alike, "text" gives
    // titles, section names, actor letters and task names.
    QStringList lines;
    for (const QString &line : journeyRendererTestDump(scene))
        if (line.startsWith(prefix))
            lines.append(line);
    return lines;
}

// Skips the common entry that journeyRendered goes through, so the source must already be plain
// journey text with its header. A parse error leaves here as an exception and fails the test.
MermaidScene journeyDrawn(const QString &source, MermaidTheme theme = MermaidTheme::defaultTheme)
{
    return JourneyRenderer::render(JourneyParser::parse(source), theme);
}

// Every character is 10 wide; a line is 23 high with its first baseline at 16.5.
class JourneyRendererTest : public test::FixedMetricsTest { };

} // namespace

TEST_F(JourneyRendererTest, OneSectionWithTwoCards)
{
    // Down the page: margin 16, title area 37, band 39, gap 8, cards 99 and margin 16 make 215.
    // Across: 16 + 130 + 8 + 130 + 16 = 300. In the second card the two actor circles sit 19 apart
    // around the card's centre at 219, so at 209.5 and 228.5.
    const MermaidScene scene = journeyDrawn(
        QStringLiteral("journey\ntitle My day\nsection Morning\nMake tea: 5: Me\nGo upstairs: 3: Me, Cat"));
    // Cards 130 wide ("Go upstairs" + 20) and 23 + 20 + 22 + 26 + 8 high; the band is 23 + 16.
    const QStringList expected {
        "size 300 x 215 bg #ffffff",
        "text \"My day\" 150 32.5 18b #000000 middle",
        "rect 16 53 268 39 r4 fill=#ececff",
        "text \"Morning\" 150 77.5 13b #333333 middle",
        "rect 16 100 130 99 r5 fill=#ececff stroke=#9370db/1",
        "circle 81 118 8 fill=#7e57c2 stroke=#7e57c2/1",
        "text \"M\" 81 123 9b #ffffff middle",
        "circle 81 145 13 fill=#fff4dd stroke=#999999/1.5",
        "circle 76.5 141.5 1.5 circle 85.5 141.5 1.5 fill=#999999",
        "M75 147Q81 154 87 147 stroke=#999999/1.5",
        "text \"Make tea\" 81 182.5 12 #333333 middle",
        "rect 154 100 130 99 r5 fill=#ececff stroke=#9370db/1",
        "circle 209.5 118 8 fill=#7e57c2 stroke=#7e57c2/1",
        "text \"M\" 209.5 123 9b #ffffff middle",
        "circle 228.5 118 8 fill=#26a69a stroke=#26a69a/1",
        "text \"C\" 228.5 123 9b #ffffff middle",
        "circle 219 145 13 fill=#fff4dd stroke=#999999/1.5",
        "circle 214.5 141.5 1.5 circle 223.5 141.5 1.5 fill=#999999",
        "M213.5 149L224.5 149 stroke=#999999/1.5",
        "text \"Go upstairs\" 219 182.5 12 #333333 middle",
    };
    EXPECT_EQ(journeyRendererTestDump(scene), expected);
}

// A score above 3 smiles, exactly 3 or no score gives a straight mouth, and less than 3 frowns.
// Both ends of the 64-bit range are tried, so arithmetic on the score that overflows would show up
// as the wrong mouth.
TEST_F(JourneyRendererTest, FacesFollowTheScore)
{
    const ThemePalette &colors = ThemePalette::lightDefault();
    // The mouths belong to a face centred on (10, 10). The smile's control point lies below its
    // ends (19 against 12) and the frown's above them (9 against 16), since y grows downwards.
    const QString smile = QStringLiteral("M4 12Q10 19 16 12 stroke=#999999/1.5");
    const QString straight = QStringLiteral("M4.5 14L15.5 14 stroke=#999999/1.5");
    const QString frown = QStringLiteral("M4 16Q10 9 16 16 stroke=#999999/1.5");
    const struct {
        std::optional<qint64> score;
        // A reference to one of the three strings above, which outlive the table.
        const QString &mouth;
    } cases[] = {
        {std::numeric_limits<qint64>::max(), smile},
        {9, smile},
        {4, smile},
        {3, straight},
        {std::nullopt, straight},
        {2, frown},
        {1, frown},
        {0, frown},
        {-4, frown},
        {std::numeric_limits<qint64>::min(), frown},
    };
    for (const auto &item : cases) {
        MermaidScene scene;
        for (const PathElement &part : JourneyRenderer::face(item.score, {10, 10}, colors))
            scene.elements.push_back(part);
        // The eyes are one path of two circles, 4.5 to either side of the centre and 3.5 above it,
        // and do not depend on the score.
        const QStringList expected {
            "circle 10 10 13 fill=#fff4dd stroke=#999999/1.5",
            "circle 5.5 6.5 1.5 circle 14.5 6.5 1.5 fill=#999999",
            item.mouth,
        };
        // The scene's size is never set here, so the size line is dropped before comparing. The
        // -999 just labels a failure of the case without a score.
        EXPECT_EQ(journeyRendererTestDump(scene).mid(1), expected) << (item.score ? *item.score : -999);
    }
}

TEST_F(JourneyRendererTest, CardSizeFollowsTheWidestNameTheMostActorsAndTheTallestName)
{
    // Names wrap at the card width less 20; a word is never broken. Without section names the
    // cards start 16 from the top.
    const struct {
        // Names and actors both push the width, which stays between 110 and 190. Five actors need
        // 5 * 19 + 20 = 115 and six need 134, while a name of 17 letters needs 170 + 20 = 190.
        // Without any actor the row of 22 for them is left out, so a card is 77 high instead of
        // 99.
        const char *tasks;
        double width;
        double height;
        // Counts the texts of all cards together: one for each actor letter and one for each line
        // of a name. The third case has 5 + 1 letters and 2 names, so 8.
        int texts;
    } cases[] = {
        {"a: 1", 110, 77, 1},
        {"a: 1: A, B, C, D, E, F", 134, 99, 7},
        {"a: 1: A, B, C, D, E\nb: 2: A", 115, 99, 8},
        {"seventeen letters: 1", 190, 77, 1},
        // 23 characters: capped at 190 and wrapped into two lines; every card is as tall.
        {"short: 5\nwrapped words in a name: 5", 190, 100, 3},
        {"onewordthatisfartoolongtowrap: 5", 190, 77, 1},
    };
    for (const auto &item : cases) {
        const MermaidScene scene = journeyDrawn(QStringLiteral("journey\n") + QString::fromUtf8(item.tasks));
        // No section is named in these sources, so there are no bands and every rectangle is a
        // card.
        const QStringList cards = journeyRendererTestLines(scene, QStringLiteral("rect"));
        ASSERT_FALSE(cards.isEmpty()) << item.tasks;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // Cards lie in one row, 8 apart. In the third case, with cards 115 wide, the second
            // one starts at 16 + 115 + 8 = 139.
            const QString card
                = QStringLiteral("rect %1 16 %2 %3 r5")
                      .arg(svgNumber(16 + double(i) * (item.width + 8)), svgNumber(item.width), svgNumber(item.height));
            EXPECT_TRUE(cards[i].startsWith(card + QLatin1Char(' '))) << item.tasks << ": " << cards[i].toStdString();
        }
        EXPECT_EQ(journeyRendererTestLines(scene, QStringLiteral("text")).size(), item.texts) << item.tasks;
        EXPECT_EQ(scene.size.height(), 32 + item.height) << item.tasks;
    }

    const MermaidScene wrapped = journeyDrawn(QStringLiteral("journey\nwrapped words in a name: 5"));
    // The lines have room for 190 - 20 = 170. "wrapped words in" takes 160 and another " a" would
    // make it 180, so the break falls there. Both lines are centred on the card at 16 + 95 = 111,
    // with baselines 23 apart.
    EXPECT_EQ(journeyRendererTestLines(wrapped, QStringLiteral("text")),
        QStringList(
            {"text \"wrapped words in\" 111 76.5 12 #333333 middle", "text \"a name\" 111 99.5 12 #333333 middle"}));
}

TEST_F(JourneyRendererTest, SectionsSideBySideAsWideAsTheirNamesNeed)
{
    // The first name needs 220 + 20 beside one card of 110; the second section has no tasks and
    // keeps a band as wide as its name; the third holds two cards. Cards start at a section's
    // left edge.
    const MermaidScene scene = journeyDrawn(QStringLiteral(
        "journey\nsection Long section name here\na: 1\nsection Empty but named\nsection S\nb: 2\nc: 3"));
    // The empty section still uses up the second colour, so the third section gets #b3e6ff. Its
    // width is 2 * 110 + 8 = 228, which beats the 30 that its name needs.
    const QStringList expected {
        "size 702 x 156 bg #ffffff",
        "rect 16 16 240 39 r4 fill=#ececff",
        "text \"Long section name here\" 136 40.5 13b #333333 middle",
        "rect 16 63 110 77 r5 fill=#ececff stroke=#9370db/1",
        "rect 272 16 170 39 r4 fill=#ffffde",
        "text \"Empty but named\" 357 40.5 13b #333333 middle",
        "rect 458 16 228 39 r4 fill=#b3e6ff",
        "text \"S\" 572 40.5 13b #333333 middle",
        "rect 458 63 110 77 r5 fill=#b3e6ff stroke=#9370db/1",
        "rect 576 63 110 77 r5 fill=#b3e6ff stroke=#9370db/1",
    };
    QStringList shown = journeyRendererTestDump(scene);
    // Leaves the size, the bands, the section names and the cards. Faces go by how their lines
    // start, and task names by their font size of 12; section names are 13 and bold, so they stay.
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                    [](const QString &line) {
                        return line.startsWith(QLatin1String("circle")) || line.startsWith(QLatin1Char('M'))
                            || line.contains(QLatin1String(" 12 #"));
                    }),
        shown.end());
    EXPECT_EQ(shown, expected);
}

TEST_F(JourneyRendererTest, WithoutSectionNamesNoBandsAreDrawn)
{
    // The tasks before the first section line and a bare "section" line: two unnamed sections
    // in their own colours, the cards right under the title area (23 + 14).
    const MermaidScene scene = journeyDrawn(QStringLiteral("journey\ntitle T\na: 1\nsection\nb: 2"));
    // The second card starts at 16 + 110 + 16 = 142: even without names, the wider gap between
    // sections applies instead of the 8 between cards.
    EXPECT_EQ(journeyRendererTestLines(scene, QStringLiteral("rect")),
        QStringList({"rect 16 53 110 77 r5 fill=#ececff stroke=#9370db/1",
            "rect 142 53 110 77 r5 fill=#ffffde stroke=#9370db/1"}));
    EXPECT_EQ(scene.size, QSizeF(268, 32 + 37 + 77));
}

TEST_F(JourneyRendererTest, SceneSizeAndTheTitle)
{
    // The content is at least 120 wide, so an empty journey measures 120 + 32 = 152. An empty
    // title takes no height. Two sections without tasks are 32 + 39 + 8 = 79 high: the gap under
    // the bands stays although no cards follow.
    const struct {
        const char *source;
        const char *size;
    } cases[] = {
        {"journey", "size 152 x 32"},
        {"journey\ntitle", "size 152 x 32"},
        {"journey\ntitle X", "size 152 x 69"},
        {"journey\nsection A\nsection B", "size 268 x 79"},
        // A title wider than everything else widens the picture to hold it (27 letters).
        {"journey\ntitle A title of thirty letters..\na: 1", "size 302 x 146"},
        // A title with a line break is measured as two lines but drawn as the one line it is.
        {"journey\ntitle aaaaaaaaaa<br>bbbbbbbbbb", "size 272 x 92"},
    };
    // The title with the break counts all its 24 characters for the width, 240 + 32 = 272, but two
    // lines for the height: 32 + 2 * 23 + 14 = 92.
    for (const auto &item : cases) {
        const MermaidScene scene = journeyDrawn(QString::fromUtf8(item.source));
        EXPECT_EQ(journeyRendererTestDump(scene).front(), QString::fromUtf8(item.size) + QStringLiteral(" bg #ffffff"))
            << item.source;
    }
    const MermaidScene titled = journeyDrawn(QStringLiteral("journey\ntitle A title of thirty letters..\na: 1"));
    // The title is centred on the whole picture, 302 / 2 = 151, and is the first text drawn.
    EXPECT_EQ(journeyRendererTestLines(titled, QStringLiteral("text")).front(),
        QStringLiteral("text \"A title of thirty letters..\" 151 32.5 18b #000000 middle"));
}

TEST_F(JourneyRendererTest, TheDarkThemeDrawsWithTheDarkPalette)
{
    const MermaidScene scene
        = journeyDrawn(QStringLiteral("journey\ntitle T\nsection S\na: 5: Me"), MermaidTheme::dark);
    // The picture has its least width of 152 here. The title is centred on that at 76, while the
    // single card keeps to the left margin and has its centre at 16 + 55 = 71.
    const QStringList expected {
        "size 152 x 215 bg #1e1e1e",
        "text \"T\" 76 32.5 18b #cccccc middle",
        "rect 16 53 110 39 r4 fill=#4a4a8a",
        "text \"S\" 71 77.5 13b #cccccc middle",
        "rect 16 100 110 99 r5 fill=#4a4a8a stroke=#81b1db/1",
        "circle 71 118 8 fill=#b39ddb stroke=#b39ddb/1",
        "text \"M\" 71 123 9b #ffffff middle",
        "circle 71 145 13 fill=#e6d2a9 stroke=#8a8a8a/1.5",
        "circle 66.5 141.5 1.5 circle 75.5 141.5 1.5 fill=#8a8a8a",
        "M65 147Q71 154 77 147 stroke=#8a8a8a/1.5",
        "text \"a\" 71 182.5 12 #cccccc middle",
    };
    EXPECT_EQ(journeyRendererTestDump(scene), expected);
}

namespace {

// What a text element covers with the installed fonts, from its advance and the font's ascent
// and descent; other elements by their outline.
QRectF journeyRendererTestExtent(const MermaidElement &element)
{
    // The stroke is not counted, so a border may reach half its width beyond the extent returned
    // here.
    if (const auto *rect = std::get_if<RectElement>(&element))
        return rect->rect;
    if (const auto *text = std::get_if<TextElement>(&element)) {
        const TextMeasure::Line line = TextMeasure::measureLine(text->text, TextMeasure::font(text->font));
        // A text's origin is on its baseline, so the top lies one ascent above it. A middle anchor
        // puts half of the advance to the left: a text 20 wide at x 81 covers 71 to 91.
        const double left = text->origin.x() - (text->anchor == TextAnchor::middle ? line.width / 2 : 0);
        return QRectF(left, text->origin.y() - line.ascent, line.width, line.ascent + line.descent);
    }
    // A path without bounds gives an empty rectangle at the origin, which passes the check against
    // the picture.
    return std::get<PathElement>(element).path.bounds().value_or(QRectF());
}

// Whether everything drawn lies inside the picture, and every band's name inside its band.
void expectJourneyInsideThePicture(const MermaidScene &scene, const QString &source)
{
    const QRectF picture(QPointF(0, 0), scene.size);
    // The band whose name may come next. Bands are told from cards by their corner radius, 4
    // against 5, and a card clears the pointer. This depends on a band being drawn before its name
    // and its cards.
    const RectElement *band = nullptr;
    for (const MermaidElement &element : scene.elements) {
        const QRectF extent = journeyRendererTestExtent(element);
        EXPECT_TRUE(extent.left() >= 0 && extent.top() >= 0 && extent.right() <= picture.right()
            && extent.bottom() <= picture.bottom())
            << source.toStdString() << ": " << ::testing::PrintToString(extent) << " leaves "
            << ::testing::PrintToString(scene.size);
        const auto *rect = std::get_if<RectElement>(&element);
        const auto *text = std::get_if<TextElement>(&element);
        if (rect)
            band = rect->cornerRadius == 4 ? rect : nullptr;
        else if (text && band && text->font.size == 13)
            EXPECT_TRUE(extent.left() >= band->rect.left() && extent.right() <= band->rect.right())
                << source.toStdString() << ": " << text->text.toStdString() << " leaves its band";
    }
}

// Takes the same way as a caller of the library, from the source text to the scene. The tests that
// use it have no metrics fixture, so widths come from real fonts.
MermaidScene journeyRendered(const QString &source, MermaidTheme theme = MermaidTheme::defaultTheme)
{
    return Mermaid::render(source, theme, Mermaid::LayoutBackend::layered);
}

bool journeyEveryNumberFinite(const MermaidScene &scene)
{
    const auto finite = [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    if (!std::isfinite(scene.size.width()) || !std::isfinite(scene.size.height()))
        return false;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            // Two opposite corners cover all four numbers of the rectangle, since the far corner
            // is computed from position and size.
            if (!finite(rect->rect.topLeft()) || !finite(rect->rect.bottomRight()))
                return false;
        } else if (const auto *text = std::get_if<TextElement>(&element)) {
            if (!finite(text->origin))
                return false;
        } else {
            // Looks at every slot of an element's points, including those its command does not
            // use, so these must hold finite values as well.
            for (const ScenePath::Element &part : std::get<PathElement>(element).path.elements())
                for (const QPointF &point : part.points)
                    if (!finite(point))
                        return false;
        }
    }
    return true;
}

} // namespace

TEST(JourneyRendererFontTest, LongTitlesAndSectionNamesStayInsideThePicture)
{
    const QString longName = QStringLiteral("A section name far wider than the one card under it");
    const QString longTitle = QStringLiteral("A journey title that is much wider than the few cards below it");
    // The long name is tried in the first, the last and a middle place in the row, because a band
    // that is too narrow could run into its neighbour or over the picture's edge.
    const QString sources[] = {
        QStringLiteral("journey\ntitle ") + longTitle + QStringLiteral("\nsection S\nGo: 5: Me"),
        QStringLiteral("journey\nsection ") + longName + QStringLiteral("\nGo: 5: Me\nsection Next\nOn: 1"),
        QStringLiteral("journey\nsection Next\nOn: 1\nsection ") + longName + QStringLiteral("\nGo: 5: Me"),
        QStringLiteral("journey\nsection ") + longName + QStringLiteral("\nsection Next\nOn: 1"),
        QStringLiteral(
            "journey\ntitle first line<br>second line of the title\nsection one<br>two three four five six\na: 1"),
    };
    for (const QString &source : sources)
        expectJourneyInsideThePicture(journeyRendered(source), source);

    // The title's own width decides: the measured title plus 16 on each side.
    const MermaidScene titled = journeyRendered(sources[0]);
    const double titleWidth
        = TextMeasure::measureLine(longTitle, FontSpec {FontSpec::defaultFamily(), 18, FontSpec::Weight::bold, false})
              .width;
    // The measured width is rounded up before the margins are added: 500.3 would give 501 + 32 =
    // 533.
    EXPECT_EQ(titled.size.width(), std::ceil(titleWidth) + 32);
}

TEST(JourneyRendererFontTest, GeneratedSourcesDrawFiniteAndAlike)
{
    // A fixed seed gives the same sources on every run, so a failure can be repeated.
    QRandomGenerator random(32108);
    // The pieces are chosen for the parser's and the layout's edges: empty and blank names, line
    // breaks, text outside ASCII, colons inside names and a name long enough to wrap.
    const QStringList words {"", "a", "tea", "Go upstairs", "<br>", "x<br>y", "\xc3\xa9t\xc3\xa9", "\xf0\x9f\x98\x80",
        "a:b", "  ", "very long words in a task name that wraps several times over"};
    // Includes both ends of the 64-bit range, a number beyond it, and texts that are not whole
    // numbers. The latter two leave the task without a score.
    const QStringList scores {"", "5", "3", "-4", "0", "9223372036854775807", "99999999999999999999", "nan", "1.5",
        "+2", "-9223372036854775808", "inf"};
    const QStringList actors {"Me", "me", "Cat", "\xc3\x89lan", "\xf0\x9f\x90\x88", "x:y", "", "a b"};
    // The bound is exclusive, so the index stays inside the list. The list must not be empty.
    const auto pick = [&](const QStringList &list) { return list[int(random.bounded(list.size()))]; };
    for (int round = 0; round < 60; ++round) {
        QString source = QStringLiteral("journey\n");
        if (random.bounded(2))
            source += QStringLiteral("title ") + pick(words) + u'\n';
        const int lines = int(random.bounded(25));
        for (int i = 0; i < lines; ++i) {
            // Of six equally likely outcomes one is a section, one a bare word line and four are
            // tasks. A bare line is skipped by the parser unless it holds a colon after a name, as
            // "a:b" does.
            switch (random.bounded(6)) {
            case 0:
                source += QStringLiteral("section ") + pick(words) + u'\n';
                break;
            case 1:
                source += pick(words) + u'\n';
                break;
            default: {
                // A word with its own colon moves the fields along: "a:b" with score 5 becomes
                // "a:b: 5", a task named a with no score and the actor 5.
                QString line = pick(words) + QStringLiteral(": ") + pick(scores);
                // Two thirds of the tasks get an actor part of up to eight entries. With none the
                // line just ends in a colon.
                if (random.bounded(3)) {
                    line += u':';
                    const int count = int(random.bounded(9));
                    for (int j = 0; j < count; ++j)
                        line += (j ? QStringLiteral(", ") : QString()) + pick(actors);
                }
                source += line + u'\n';
            }
            }
        }
        const MermaidScene scene = journeyRendered(source);
        EXPECT_TRUE(journeyEveryNumberFinite(scene)) << source.toStdString();
        expectJourneyInsideThePicture(scene, source);
        // Drawing again must give the same text, so nothing left over from the first run may
        // influence the second. The theme may change colours but not how many elements are drawn.
        const MermaidScene again = journeyRendered(source);
        EXPECT_EQ(scene.svgString(), again.svgString()) << source.toStdString();
        EXPECT_EQ(journeyRendered(source, MermaidTheme::dark).elements.size(), scene.elements.size());
    }
}
