/*
 * Checks the git graph renderer by comparing the scene it draws, element by element, with expected
 * shapes, positions and colours. Most tests send a source through parser, layout and renderer; the
 * dot shapes are tested on a graph built by hand, so neither parser nor layout takes part. The
 * scene is turned into one text line per element in drawing order, so an index into the dump is
 * also an index into the scene's elements. Expected coordinates rest on the fixture's fixed text
 * widths and heights, which the layout uses to size pills, tags and labels.
 */
#include "Mermaid/GitGraph/GitGraphRenderer.h"

#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/FixedMetrics.h"
#include "Mermaid/GitGraph/GitGraphParser.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// Every character is 10 wide; a line is 23 high with its first baseline at 16.5.
class GitGraphRendererTest : public test::FixedMetricsTest { };

// An absent fill or stroke is written as "none", so a missing paint shows up in a comparison. A
// dashed line without fill, of width 2 and dash {5, 4}, ends in "2 [5,4]"; a solid one ends after
// the width.
QString gitGraphRendererTestPaint(const ShapeStyle &style)
{
    QString text = (style.fill ? style.fill->svgString() : QStringLiteral("none")) + QLatin1Char(' ')
        + (style.stroke ? style.stroke->svgString() : QStringLiteral("none")) + QLatin1Char(' ')
        + svgNumber(style.strokeWidth);
    if (style.dash) {
        QStringList lengths;
        for (const double length : *style.dash)
            lengths.append(svgNumber(length));
        text += QStringLiteral(" [") + lengths.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

// One short line per element: "rect x y w h radius paint", "path data paint",
// "text 'string' x y size[b] colour anchor"; paint is fill, stroke, width and [dash].
QStringList gitGraphRendererTestDump(const MermaidScene &scene)
{
    // Each element adds exactly one line, whatever its kind. Tests rely on this when they count
    // lines or take a slice by position.
    QStringList lines;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            const QRectF r = rect->rect;
            lines.append(QStringLiteral("rect %1 %2 %3 %4 r%5 %6")
                             .arg(svgNumber(r.x()), svgNumber(r.y()), svgNumber(r.width()), svgNumber(r.height()),
                                 svgNumber(rect->cornerRadius), gitGraphRendererTestPaint(rect->style)));
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            lines.append(
                QStringLiteral("path %1 %2").arg(SvgPath::string(path->path), gitGraphRendererTestPaint(path->style)));
        } else {
            // What is neither a rect nor a path must be a text: std::get throws
            // std::bad_variant_access for another alternative, so a new kind of element fails the
            // test instead of dropping out of the dump.
            const auto &text = std::get<TextElement>(element);
            // Family and slant are checked here and left out of the line, so the tests that dump a
            // scene check both without spelling them out.
            EXPECT_EQ(text.font.family, FontSpec::defaultFamily());
            EXPECT_FALSE(text.font.italic);
            // Passing the strings to one arg() call replaces the markers in a single pass, so a
            // "%1" inside a drawn text would stay as it is. Chained calls would replace it.
            lines.append(
                QStringLiteral("text '%1' %2 %3 %4%5 %6 %7")
                    .arg(text.text, svgNumber(text.origin.x()), svgNumber(text.origin.y()), svgNumber(text.font.size),
                        text.font.weight == FontSpec::Weight::bold ? QStringLiteral("b") : QString(),
                        text.color.svgString(), rawValue(text.anchor)));
        }
    }
    return lines;
}

MermaidScene gitGraphRendererTestDrawn(const QString &source, MermaidTheme theme = MermaidTheme::defaultTheme)
{
    return GitGraphRenderer::render(GitGraphLayout::layout(GitGraphParser::parse(source)), theme);
}

// One commit of the given type at (50, 50), on lane `lane`.
MermaidScene gitGraphRendererTestOneCommit(GitCommitType type, int lane = 0)
{
    // Lanes and edges stay empty, so the dump holds just the shapes of the dot itself.
    PositionedGitGraph graph;
    graph.size = QSizeF(100, 100);
    PositionedGitCommit commit;
    commit.commit.type = type;
    commit.center = QPointF(50, 50);
    commit.colorIndex = lane;
    graph.commits.push_back(commit);
    return GitGraphRenderer::render(graph, MermaidTheme::defaultTheme);
}

} // namespace

TEST_F(GitGraphRendererTest, ThreeCommitsOnMain)
{
    // The metrics must be set before drawing, because the layout measures "main" then. The
    // inserted width of 24 replaces the 40 that four characters would take, and gives a pill of 24
    // + 2 * 8 = 40.
    fixed.metrics = {10, 2, 0};
    fixed.widths.insert(QStringLiteral("main"), 24);
    const MermaidScene scene = gitGraphRendererTestDrawn(QStringLiteral("gitGraph\ncommit\ncommit\ncommit"));
    // The last commit's centre is at 190; its radius of 10 and a margin of 16 give 216. The height
    // is the pill's 22 with 16 above and below, 54.
    EXPECT_EQ(scene.size, QSizeF(216, 54));
    EXPECT_EQ(scene.backgroundColor, Color::rgb(0xFFFFFF));
    // A circle of radius 10 as four cubic curves on the fixed height 27. The markers are x values
    // from right to left: right edge, right control point, centre, left control point, left edge.
    // For the centre 78 these are 88, 83.52, 78, 72.48 and 68.
    const QString circle = QStringLiteral(
        "path M%1 27C%1 32.52 %2 37 %3 37C%4 37 %5 32.52 %5 27C%5 21.48 %4 17 %3 17C%2 17 %1 21.48 %1 27Z "
        "#7e57c2 #7e57c2 1");
    // The lane's line starts 10 before the first commit, at 68, and ends at the last one's centre,
    // 190. The lane line and edges precede the dots, so the dots cover their ends. The name's
    // block is centred on the lane: 27 - 7 + 10.9 gives the baseline 30.9.
    EXPECT_EQ(gitGraphRendererTestDump(scene),
        (QStringList {
            QStringLiteral("path M68 27L190 27 none #7e57c2 2"),
            QStringLiteral("path M78 27L134 27 none #7e57c2 2"),
            QStringLiteral("path M134 27L190 27 none #7e57c2 2"),
            circle.arg(QStringLiteral("88"), QStringLiteral("83.52"), QStringLiteral("78"), QStringLiteral("72.48"),
                QStringLiteral("68")),
            circle.arg(QStringLiteral("144"), QStringLiteral("139.52"), QStringLiteral("134"), QStringLiteral("128.48"),
                QStringLiteral("124")),
            circle.arg(QStringLiteral("200"), QStringLiteral("195.52"), QStringLiteral("190"), QStringLiteral("184.48"),
                QStringLiteral("180")),
            // The pill, its name centred: a block 14 high whose first baseline lies 10.9 down.
            QStringLiteral("rect 16 16 40 22 r11 #7e57c2 none 0"),
            QStringLiteral("text 'main' 36 30.9 12b #ffffff middle"),
        }));
}

TEST_F(GitGraphRendererTest, DotsByType)
{
    const QString disc = QStringLiteral("#7e57c2 #7e57c2 1");
    struct Case {
        GitCommitType type;
        QStringList dump;
    };
    // The outer shape comes first and the inner marks lie over it, so the order within a dump
    // matters. Cherry-pick swaps the paint: a white disc with the lane's colour as outline, and
    // two small discs of radius 2.5 in that colour, 3.8 to either side of the centre and 3.8 below
    // it.
    const Case cases[] = {
        {GitCommitType::normal,
            {QStringLiteral(
                 "path M60 50C60 55.52 55.52 60 50 60C44.48 60 40 55.52 40 50C40 44.48 44.48 40 50 40C55.52 40 60 "
                 "44.48 60 50Z ")
                + disc}},
        {GitCommitType::highlight, {QStringLiteral("rect 40 40 20 20 r2 #7e57c2 #333333 2")}},
        {GitCommitType::reverse,
            {QStringLiteral(
                 "path M60 50C60 55.52 55.52 60 50 60C44.48 60 40 55.52 40 50C40 44.48 44.48 40 50 40C55.52 40 60 "
                 "44.48 60 50Z ")
                    + disc,
                QStringLiteral("path M45 45L55 55M55 45L45 55 none #ffffff 2")}},
        {GitCommitType::merge,
            {QStringLiteral(
                 "path M60 50C60 55.52 55.52 60 50 60C44.48 60 40 55.52 40 50C40 44.48 44.48 40 50 40C55.52 40 60 "
                 "44.48 60 50Z ")
                    + disc,
                QStringLiteral("path M54.5 50C54.5 52.49 52.49 54.5 50 54.5C47.51 54.5 45.5 52.49 45.5 50C45.5 47.51 "
                               "47.51 45.5 50 "
                               "45.5C52.49 45.5 54.5 47.51 54.5 50Z #ffffff #ffffff 1")}},
        {GitCommitType::cherryPick,
            {QStringLiteral(
                 "path M60 50C60 55.52 55.52 60 50 60C44.48 60 40 55.52 40 50C40 44.48 44.48 40 50 40C55.52 40 60 "
                 "44.48 60 50Z #ffffff #7e57c2 2"),
                QStringLiteral(
                    "path M48.7 53.8C48.7 55.18 47.58 56.3 46.2 56.3C44.82 56.3 43.7 55.18 43.7 53.8C43.7 52.42 44.82 "
                    "51.3 46.2 51.3C47.58 51.3 48.7 52.42 48.7 53.8Z ")
                    + disc,
                QStringLiteral(
                    "path M56.3 53.8C56.3 55.18 55.18 56.3 53.8 56.3C52.42 56.3 51.3 55.18 51.3 53.8C51.3 52.42 52.42 "
                    "51.3 53.8 51.3C55.18 51.3 56.3 52.42 56.3 53.8Z ")
                    + disc}},
    };
    for (const Case &item : cases)
        EXPECT_EQ(gitGraphRendererTestDump(gitGraphRendererTestOneCommit(item.type)), item.dump) << int(item.type);
}

TEST_F(GitGraphRendererTest, BranchColoursRepeatPastEight)
{
    // One commit on main and one on each of eight new branches give nine lanes, one more than
    // there are colours. The lane with index 8 therefore wraps round to colour 0.
    QString source = QStringLiteral("gitGraph\ncommit\n");
    for (int i = 1; i < 9; ++i)
        source += QStringLiteral("branch b%1\ncommit\n").arg(i);
    // Parsed and laid out separately from the drawing, so that the lane count can be asserted
    // before the scene is read by fixed positions.
    const PositionedGitGraph graph = GitGraphLayout::layout(GitGraphParser::parse(source));
    ASSERT_EQ(graph.lanes.size(), 9u);
    const MermaidScene scene = GitGraphRenderer::render(graph, MermaidTheme::dark);
    const Color first = ThemePalette::darkDefault().gitBranchColors[0];
    // Nine lane lines, eight edges, nine dots: the ninth lane's line, its edge in, its dot and
    // its pill take the first colour again.
    const auto strokeOf = [&](size_t i) { return std::get<PathElement>(scene.elements[i]).style.stroke; };
    EXPECT_EQ(strokeOf(8), first);
    EXPECT_EQ(strokeOf(9 + 7), first);
    EXPECT_EQ(strokeOf(17 + 8), first);
    // The last two elements are the ninth lane's pill and its name, so the pill is second from the
    // end.
    EXPECT_EQ(std::get<RectElement>(scene.elements[scene.elements.size() - 2]).style.fill, first);
    EXPECT_NE(strokeOf(17 + 7), first);
}

TEST_F(GitGraphRendererTest, TagsPointAtTheirCommits)
{
    // Left to right the tag stands above: its pointer hangs from the box's lower edge.
    const MermaidScene across = gitGraphRendererTestDrawn(QStringLiteral("gitGraph\ncommit id: \"ab\" tag: \"v1\""));
    // Lines and dots first: one dot, then tag (3) and label (2), then the lane (line, pill, name).
    QStringList dump = gitGraphRendererTestDump(across);
    // The lane's line is at index 0 and the dot at 1, so the slice from 2 holds tag box, tag text,
    // pointer, label box and label text. The lane's pill and name come last.
    ASSERT_EQ(dump.size(), 1 + 1 + 3 + 2 + 2);
    // Two characters are 20 wide and 6 is added on each side: 32. The box is 23 + 2 * 3 = 29 high,
    // so it ends at 16 + 29 = 45, where the pointer's base lies, and the text's baseline is 16 + 3
    // + 16.5 = 35.5.
    EXPECT_EQ(dump.mid(2, 5),
        (QStringList {
            QStringLiteral("rect 84 16 32 29 r3 #fff5ad #aaaa33 1"),
            QStringLiteral("text 'v1' 100 35.5 11b #333333 middle"),
            QStringLiteral("path M96 45L100 50L104 45Z #fff5ad #aaaa33 1"),
            QStringLiteral("rect 85 82 30 29 r3 #e8e8e8 none 0"),
            QStringLiteral("text 'ab' 100 101.5 11 #333333 middle"),
        }));

    // Top to bottom it stands left of the commit: the pointer leaves the right edge.
    const MermaidScene down = gitGraphRendererTestDrawn(QStringLiteral("gitGraph TB\ncommit tag: \"v1\""));
    dump = gitGraphRendererTestDump(down);
    // Two lines fewer than before: a commit without an id in the source gets no drawn label.
    ASSERT_EQ(dump.size(), 1 + 1 + 3 + 2);
    // The box is centred on the commit's height, 54.5 + 29 / 2 = 69, which is also the height of
    // the pointer's tip.
    EXPECT_EQ(dump.mid(2, 3),
        (QStringList {
            QStringLiteral("rect 16 54.5 32 29 r3 #fff5ad #aaaa33 1"),
            QStringLiteral("text 'v1' 32 74 11b #333333 middle"),
            QStringLiteral("path M48 73L53 69L48 65Z #fff5ad #aaaa33 1"),
        }));
}

TEST_F(GitGraphRendererTest, CherryPickEdgeIsDashedInThePickedLanesColour)
{
    const MermaidScene scene = gitGraphRendererTestDrawn(
        QStringLiteral("gitGraph\ncommit\nbranch dev\ncommit id: A\ncheckout main\ncherry-pick id: A"));
    std::vector<PathElement> edges;
    for (const MermaidElement &element : scene.elements) {
        const auto *path = std::get_if<PathElement>(&element);
        // Dots have a fill, while lane lines and edges are stroked paths without one, so this test
        // separates them.
        if (path && !path->style.fill)
            edges.push_back(*path);
    }
    // Two lane lines, then the edges main→A, main→pick and, dashed, A→pick in dev's colour.
    ASSERT_EQ(edges.size(), 2u + 3u);
    const auto &colors = ThemePalette::lightDefault().gitBranchColors;
    // The edge that opens a branch takes the colour of the lane it enters, here dev's. The
    // cherry-pick edge below takes the colour of the lane it leaves.
    EXPECT_EQ(edges[2].style.stroke, colors[1]);
    EXPECT_FALSE(edges[3].style.dash);
    EXPECT_EQ(edges[3].style.stroke, colors[0]);
    EXPECT_EQ(edges[4].style.dash, (std::vector<double> {5, 4}));
    EXPECT_EQ(edges[4].style.stroke, colors[1]);
    // Must stop the test on a mismatch, since the next line reads the element at index 1. That
    // element being cubic means the edge is drawn as a curve between the lanes.
    ASSERT_EQ(edges[4].path.elements().size(), 2u);
    EXPECT_EQ(edges[4].path.elements()[1].command, ScenePath::Command::cubic);
}

TEST_F(GitGraphRendererTest, EmptyTagsLabelsAndBranches)
{
    // Empty tags and labels take room in the layout but draw nothing; a branch without commits
    // draws no line, only its name.
    const MermaidScene scene = gitGraphRendererTestDrawn(
        QStringLiteral("gitGraph\ncommit id: \"\" tag: \"\"\nbranch idle\ncheckout main\ncommit"));
    const QStringList dump = gitGraphRendererTestDump(scene);
    // Main's line, the edge between its two commits, the two dots, then a pill and a name for each
    // of the two branches. Idle was declared second, so its pill and name are at 6 and 7.
    ASSERT_EQ(dump.size(), 1 + 1 + 2 + 4);
    EXPECT_TRUE(dump[0].startsWith(QStringLiteral("path M"))) << dump[0].toStdString();
    EXPECT_TRUE(dump[6].startsWith(QStringLiteral("rect "))) << dump[6].toStdString();
    // Compares the first two words of the line, the kind and the quoted name, and leaves position
    // and paint open.
    EXPECT_EQ(dump[7].section(QLatin1Char(' '), 0, 1), QStringLiteral("text 'idle'"));

    const MermaidScene bare = gitGraphRendererTestDrawn(QStringLiteral("gitGraph"));
    // Without commits there is no lane line, edge or dot; two elements are what a pill and a name
    // make up.
    EXPECT_EQ(bare.elements.size(), 2u);
}
