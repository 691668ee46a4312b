/*
 * Drives Mermaid::render from source text to finished scene, covering theme choice, refused kinds,
 * error line numbers, the fallback between the two flowchart layouts, size limits, threads and
 * stack depth. Tests whose result must hold under either layout loop over both backends; the rest
 * pass one explicitly, so the environment variable that picks the default cannot change their
 * outcome. Scenes are examined through helpers that recognise edges and boxes by stroke width and
 * fill colour, and those helpers keep drawing order, which some checks index into.
 */
#include "Mermaid/Core/Mermaid.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Flowchart/FlowchartLayoutLayered.h"
#include "Mermaid/Flowchart/FlowchartParser.h"
#include "Mermaid/Printers.h"

#include "Mermaid/ThrownError.h"
#include "support/EnvironmentGuard.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace mermaid;
using Backend = Mermaid::LayoutBackend;

namespace {

constexpr Backend both[] = {Backend::layered, Backend::builtin};

// Gives no value when the source renders without an error. The layered backend is fixed here, as
// these errors are expected before any layout matters.
std::optional<MermaidError> errorOf(const QString &source, MermaidTheme theme = MermaidTheme::defaultTheme)
{
    return test::thrownError([&] { Mermaid::render(source, theme, Backend::layered); });
}

// The lines of a scene's edges (unfilled paths 1.5 wide), in drawing order.
std::vector<ScenePath> edgeLines(const MermaidScene &scene)
{
    std::vector<ScenePath> lines;
    for (const MermaidElement &element : scene.elements) {
        // get_if gives null for the other element kinds, and the test of the pointer has to come
        // before the style is read.
        const auto *path = std::get_if<PathElement>(&element);
        if (path && !path->style.fill && path->style.strokeWidth == 1.5)
            lines.push_back(path->path);
    }
    return lines;
}

// A cubic segment stores two control points and then its end, so its end is points[2]; the other
// segments that end an edge line keep theirs in points[0]. The path must not be empty, as back()
// needs an element.
QPointF lastPoint(const ScenePath &path)
{
    const ScenePath::Element &last = path.elements().back();
    return last.command == ScenePath::Command::cubic ? last.points[2] : last.points[0];
}

// A point has to lie within the rectangle and close to one of its sides. The first half matters:
// for a box from 0 to 10, the point (0, 50) is level with the left side but far below the box. The
// tolerance absorbs rounding from the clipping arithmetic.
bool onBorder(const QRectF &rect, QPointF point)
{
    const double e = 1e-6;
    const bool withinX = point.x() >= rect.left() - e && point.x() <= rect.right() + e;
    const bool withinY = point.y() >= rect.top() - e && point.y() <= rect.bottom() + e;
    return withinX && withinY
        && (std::abs(point.x() - rect.left()) < e || std::abs(point.x() - rect.right()) < e
            || std::abs(point.y() - rect.top()) < e || std::abs(point.y() - rect.bottom()) < e);
}

// Picks out boxes by exact fill colour, in drawing order. Counting nodes or composite boxes this
// way works as long as the palette gives them different fills.
std::vector<QRectF> rectsFilled(const MermaidScene &scene, const Color &fill)
{
    std::vector<QRectF> rects;
    for (const MermaidElement &element : scene.elements) {
        const auto *rect = std::get_if<RectElement>(&element);
        if (rect && rect->style.fill == fill)
            rects.push_back(rect->rect);
    }
    return rects;
}

} // namespace

TEST(MermaidTest, LayoutBackendFollowsTheEnvironment)
{
    quorvel::test::EnvironmentGuard environment;
    environment.unset("MERMAID_LAYERED");
    EXPECT_EQ(Mermaid::defaultLayoutBackend(), Backend::layered);
    // Just the exact text "0" selects the built-in layout. "00", "false" and an empty value leave
    // the layered one in place, so the variable is not read as a number or a truth value.
    for (const char *value : {"00", "false", ""}) {
        environment.set("MERMAID_LAYERED", value);
        EXPECT_EQ(Mermaid::defaultLayoutBackend(), Backend::layered) << value;
    }
    environment.set("MERMAID_LAYERED", "0");
    EXPECT_EQ(Mermaid::defaultLayoutBackend(), Backend::builtin);
}

TEST(MermaidTest, TheDarkRequestWinsAndTheSourceNamesTheRest)
{
    struct Case {
        const char *source;
        MermaidTheme requested;
        Color background;
    };
    // Written out rather than read from palette(), so a changed background in the palette fails
    // here as well.
    const Color dark = Color::rgb(0x1E1E1E);
    const Color light = Color::rgb(0xFFFFFF);
    // A dark request beats a source that names the default theme. With a default request the
    // source decides, front matter ahead of directives, and names that match no theme, such as
    // 'forest' or "Dark", end up light.
    const Case cases[] = {
        {"---\ntheme: default\n---\ngraph\nA", MermaidTheme::dark, dark},
        {"---\ntheme: dark\n---\ngraph\nA", MermaidTheme::defaultTheme, dark},
        {"%%{init: {'theme':'dark'}}%%\ngraph\nA", MermaidTheme::defaultTheme, dark},
        {"---\ntheme: default\n---\n%%{init: {'theme':'dark'}}%%\ngraph\nA", MermaidTheme::defaultTheme, light},
        {"%%{init: {'theme':'forest'}}%%\ngraph\nA", MermaidTheme::defaultTheme, light},
        {"---\ntheme: Dark\n---\ngraph\nA", MermaidTheme::defaultTheme, light},
        {"stateDiagram-v2\nA", MermaidTheme::dark, dark},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            Mermaid::render(QString::fromUtf8(c.source), c.requested, Backend::layered).backgroundColor, c.background)
            << c.source;
}

TEST(MermaidTest, KindsThatAreNotDrawnAreRefusedWithTheirKeyword)
{
    // Kinds the preprocessor recognises but that have no drawing, such as "gantt", and words it
    // doesn't know, such as "graph-TD", get the same error, with the keyword spelled as in the
    // source. "---" stands for front matter that is never closed and so becomes the header.
    for (const char *keyword :
        {"gantt", "Gantt", "mindmap", "timeline", "quadrantChart", "requirementDiagram", "C4Context", "sankey-beta",
            "xychart-beta", "block-beta", "graph-TD", "---"}) {
        EXPECT_EQ(errorOf(QString::fromUtf8(keyword) + QStringLiteral("\n  x")),
            MermaidError::unsupportedDiagramType(QString::fromUtf8(keyword)))
            << keyword;
    }
    EXPECT_EQ(errorOf(QStringLiteral("gantt:\ntitle x")), MermaidError::unsupportedDiagramType(QStringLiteral("gantt")));
    EXPECT_EQ(errorOf(QStringLiteral("(graph)")), MermaidError::unsupportedDiagramType(QStringLiteral("(graph)")));
    // An empty source, or one left with blank lines once its comment is removed, has no first
    // word; the error then carries an empty keyword.
    EXPECT_EQ(errorOf(QString()), MermaidError::unsupportedDiagramType(QString()));
    EXPECT_EQ(errorOf(QStringLiteral("\n%% only a comment\n  \n")), MermaidError::unsupportedDiagramType(QString()));
    EXPECT_EQ(MermaidError::unsupportedDiagramType(QStringLiteral("gantt")).description(),
        QStringLiteral("Unsupported Mermaid diagram type: gantt"));
}

TEST(MermaidTest, EveryOtherKindDrawsInBothThemes)
{
    // One source for each kind. The last two literals have no comma between them and join into one
    // architecture diagram.
    const char *sources[] = {
        "sequenceDiagram\nAlice->>+Bob: Hello\nNote over Alice,Bob: a note\nloop every minute\nBob-->>-Alice: Hi\nend",
        "classDiagram\nclass Animal {\n  +String name\n  +eat()\n}\nAnimal <|-- Dog\nDog \"1\" --> \"*\" Bone : chews",
        "erDiagram\nCUSTOMER ||--o{ ORDER : places\nORDER {\n  int id PK\n  string note\n}",
        "gitGraph:\ncommit\nbranch dev\ncommit tag: \"v1\"\ncheckout main\nmerge dev",
        "pie title Pets\n\"Dogs\" : 3\n\"Cats\" : 2",
        "journey\ntitle A day\nsection Morning\nWake up: 3: Me\nCoffee: 5: Me, Cat",
        "architecture-beta\ngroup api(cloud)[API]\nservice db(database)[Database] in api\nservice web(server)[Web] in api\n"
        "db:L -- R:web",
    };
    for (const char *source : sources) {
        for (const MermaidTheme theme : {MermaidTheme::defaultTheme, MermaidTheme::dark}) {
            const MermaidScene scene = Mermaid::render(QString::fromUtf8(source), theme, Backend::layered);
            EXPECT_FALSE(scene.elements.empty()) << source;
            EXPECT_GT(scene.size.width(), 32) << source;
            EXPECT_EQ(scene.backgroundColor, palette(theme).background) << source;
        }
    }
}

TEST(MermaidTest, ParseErrorsNameTheSourcesOwnLine)
{
    EXPECT_EQ(errorOf(QStringLiteral("---\ntheme: dark\n---\n%% note\n%%{init: {}}%%\ngraph\nA -->")),
        MermaidError::parse(QStringLiteral("Edge has no destination"), 7));
    EXPECT_EQ(errorOf(QStringLiteral("%% note\nstateDiagram-v2\n\nA -->")),
        MermaidError::parse(QStringLiteral("Transition has no destination"), 4));
}

TEST(MermaidTest, TheBuiltInLayoutTakesOverWhenTheLayeredOneRefuses)
{
    // Nested three deep, every edge would cost the layered layout 2 × 7 dummy nodes: past its
    // bound, so it refuses, and the built-in layout draws the chart instead.
    QString source = QStringLiteral("graph\nsubgraph a\nsubgraph b\nsubgraph c\n");
    // A chain of 1500 edges at 14 dummy nodes each asks for 21,000.
    for (int i = 0; i < 1500; ++i)
        source += QStringLiteral("n%1 --> n%2\n").arg(i).arg(i + 1);
    source += QStringLiteral("end\nend\nend\n");
    // Confirms the premise: called directly, the layered layout does throw for this chart. Without
    // this, a raised bound would leave the comparison below testing something else.
    EXPECT_THROW(FlowchartLayoutLayered::layout(FlowchartParser::parse(source)), MermaidError);
    const MermaidScene layered = Mermaid::render(source, MermaidTheme::defaultTheme, Backend::layered);
    const MermaidScene builtin = Mermaid::render(source, MermaidTheme::defaultTheme, Backend::builtin);
    // Equal output shows that the fallback gives the whole built-in drawing, with nothing left
    // over from the refused attempt.
    EXPECT_EQ(layered.svgString(), builtin.svgString());
}

TEST(MermaidTest, StateDiagramsAreClippedAtCompositeBoxesUnderEitherLayout)
{
    // X → A is written to A directly; X → P is moved onto A, the first state of P. T, two lines
    // high, keeps X's border off the box's top edge, where the built-in layout would otherwise
    // put it (a route starting on the box counts as inside it and is left unclipped).
    const QString source
        = QStringLiteral("stateDiagram-v2\nstate P {\nA --> B\n}\nX --> A\nX --> P\nT --> A\nT: one\nT: two");
    const Color clusterFill = palette(MermaidTheme::defaultTheme).clusterFill;
    const Color nodeFill = palette(MermaidTheme::defaultTheme).nodeFill;
    for (Backend backend : both) {
        const MermaidScene scene = Mermaid::render(source, MermaidTheme::defaultTheme, backend);
        const std::vector<QRectF> boxes = rectsFilled(scene, clusterFill);
        // A, B, X and T are filled as states; P is drawn as a composite box and counted in boxes
        // instead. A is mentioned first in the source and so is states[0].
        const std::vector<QRectF> states = rectsFilled(scene, nodeFill);
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_EQ(states.size(), 4u);
        const QRectF a = states[0];
        const std::vector<ScenePath> lines = edgeLines(scene);
        ASSERT_EQ(lines.size(), 4u);
        // Lines follow the order of the transitions: A to B, X to A, X to P, T to A. The line
        // written to A has to reach A itself.
        EXPECT_TRUE(onBorder(a, lastPoint(lines[1]))) << int(backend);
        EXPECT_TRUE(onBorder(boxes[0], lastPoint(lines[2]))) << int(backend);
        // The route to P was moved onto A, so without clipping it would end at A. Ending on the
        // box's border and outside A shows that it was cut there.
        EXPECT_FALSE(a.contains(lastPoint(lines[2]))) << int(backend);
    }
}

TEST(MermaidTest, HugeArrowsAndGroupsStayBounded)
{
    // One arrow of 19,900 dashes asks for ten ranks at most.
    const QString arrow = QStringLiteral("graph\nA ") + QString(19900, QLatin1Char('-')) + QStringLiteral("> B");
    for (Backend backend : both) {
        const MermaidScene scene = Mermaid::render(arrow, MermaidTheme::defaultTheme, backend);
        // A rank for each dash would make the scene far taller than this limit. The image is drawn
        // too, since a scene of that height could be too large to rasterise.
        EXPECT_LT(scene.size.height(), 2000) << int(backend);
        EXPECT_TRUE(scene.cgImage(2)) << int(backend);
    }
    // A few thousand characters of "&" groups would make half a million edges.
    QStringList group;
    for (int i = 0; i < 700; ++i)
        group.append(QStringLiteral("n%1").arg(i));
    const QString groups = QStringLiteral("graph\n") + group.join(QStringLiteral("&")) + QStringLiteral("-->")
        + group.join(QStringLiteral("&"));
    EXPECT_EQ(errorOf(groups), MermaidError::parse(QStringLiteral("Too many edges (more than 5000)"), 2));
}

TEST(MermaidTest, IdsThatDifferOnlyInNormalisationAreOneNode)
{
    // The first id is one precomposed character, the second an "e" followed by a combining accent;
    // Unicode treats them as equivalent. Three boxes are expected, the shared node, x and y, where
    // a plain comparison of the ids would give four.
    const MermaidScene scene = Mermaid::render(
        QStringLiteral("graph\n\u00e9 --> x\ne\u0301 --> y"), MermaidTheme::defaultTheme, Backend::builtin);
    EXPECT_EQ(rectsFilled(scene, palette(MermaidTheme::defaultTheme).nodeFill).size(), 3u);
}

TEST(MermaidTest, DiagramsAsTheAgentsWriteThemDrawEndToEnd)
{
    // Mixes several node shapes, a labelled, a dotted and a thick edge, and arrows with no spaces
    // around them. Library is declared before the subgraph that mentions it again, and the last
    // edge leads back to an earlier node.
    const QString flowchart = QStringLiteral("flowchart TD\n"
                                             "    User([User])-->UI[Desktop window]\n"
                                             "    UI-->|reads|Library[(library.json)]\n"
                                             "    UI-.->Git{{git}}\n"
                                             "    subgraph Core[Core services]\n"
                                             "        Library-->Scanner\n"
                                             "        Scanner==>Cache\n"
                                             "    end\n"
                                             "    Cache-->UI\n");
    // The start marker appears both at the top level and inside Working, and Working is named in a
    // transition before its body is opened.
    const QString state = QStringLiteral("stateDiagram-v2\n"
                                         "    [*]-->Idle\n"
                                         "    Idle-->Working: start\n"
                                         "    state Working {\n"
                                         "        [*]-->Reading\n"
                                         "        Reading-->Writing\n"
                                         "    }\n"
                                         "    Working-->Idle: done\n"
                                         "    note right of Idle: waits for input\n");
    for (const QString &source : {flowchart, state}) {
        for (Backend backend : both) {
            const MermaidScene scene = Mermaid::render(source, MermaidTheme::defaultTheme, backend);
            const std::optional<QImage> image = scene.cgImage(2);
            // Asserted rather than expected, because the image is dereferenced right after.
            ASSERT_TRUE(image);
            // The image size is rounded up, so a fraction of a pixel at the right or bottom edge
            // is not cut off.
            EXPECT_EQ(image->width(), int(std::ceil(scene.size.width() * 2)));
            EXPECT_EQ(image->height(), int(std::ceil(scene.size.height() * 2)));
            EXPECT_GT(scene.elements.size(), 10u);
        }
    }
}

TEST(MermaidTest, DiagramsDrawOnSeveralThreadsAtOnce)
{
    // The application draws several pictures at once, each in its own task; they share only the
    // font cache.
    const QString sources[] = {QStringLiteral("graph LR\nA[One] -->|go| B((Two))\nB --> C{Three}"),
        QStringLiteral("stateDiagram-v2\n[*] --> A\nstate P {\nB --> C\n}\nA --> P")};
    // The reference drawings are made before any thread starts, so they can't be affected by what
    // the threads do.
    std::vector<QString> expected;
    for (const QString &source : sources)
        expected.push_back(Mermaid::render(source, MermaidTheme::defaultTheme, Backend::layered).svgString());
    std::vector<std::thread> threads;
    // Threads count their failures here and the main thread checks the total once. The counter is
    // atomic because several may add to it together.
    std::atomic<int> mismatches {0};
    for (int t = 0; t < 6; ++t) {
        // The thread number is copied, since the loop goes on changing t while the thread runs.
        // The rest is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // In the same round, even and odd threads draw different sources, and each thread
                // switches source from round to round. Flowcharts and state diagrams thus get
                // drawn side by side.
                const size_t which = size_t((t + round) % 2);
                const MermaidScene scene
                    = Mermaid::render(sources[which], MermaidTheme::defaultTheme, Backend::layered);
                if (scene.svgString() != expected[which] || !scene.cgImage(1))
                    ++mismatches;
            }
        });
    }
    // Joining has to come before the vector goes out of scope, as destroying a joinable
    // std::thread ends the program. It also ensures that the count is final.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(MermaidTest, TheDeepestSourcesDrawOnASmallStack)
{
    // Sources as deep as the caller's 20,000 characters allow: nested subgraphs and composite
    // states, re-opened subgraphs that make parent cycles, and long chains.
    const auto grown = [](QString source, const auto &piece, const QString &tail = QString()) {
        for (int i = 0; source.size() + piece(i).size() + tail.size() <= 20000; ++i)
            source += piece(i);
        return source + tail;
    };
    // The nested sources never close their blocks, which leaves the characters for depth; their
    // tail puts one edge in the innermost block so that there is something to draw. The third
    // source opens b inside a and then a inside b. The two chains need no tail, as their pieces
    // are edges already.
    const QString sources[] = {
        grown(
            QStringLiteral("graph\n"), [](int i) { return QStringLiteral("subgraph s%1\n").arg(i); },
            QStringLiteral("A --> B\n")),
        grown(
            QStringLiteral("stateDiagram-v2\n"), [](int i) { return QStringLiteral("state s%1 {\n").arg(i); },
            QStringLiteral("A --> B\n")),
        grown(
            QStringLiteral("graph\n"),
            [](int i) {
                return QStringLiteral("subgraph a\nsubgraph b\nend\nend\nsubgraph b\nsubgraph a\nA%1\nend\nend\n")
                    .arg(i % 3);
            },
            QStringLiteral("A0 --> A1\n")),
        grown(QStringLiteral("graph LR\n"), [](int i) { return QStringLiteral("n%1-->n%2\n").arg(i).arg(i + 1); }),
        grown(
            QStringLiteral("stateDiagram-v2\n"), [](int i) { return QStringLiteral("s%1-->s%2\n").arg(i).arg(i + 1); }),
    };
    for (const QString &source : sources) {
        for (Backend backend : both) {
            bool drawn = false;
            // The render runs with a stack of 512 KiB. Code that recursed once per level or per
            // chain link could overflow it, which would crash the whole test program rather than
            // fail a check. The result comes back through drawn.
            ASSERT_TRUE(quorvel::test::runOnSmallStack(512 * 1024,
                [&] { drawn = !Mermaid::render(source, MermaidTheme::defaultTheme, backend).elements.empty(); }));
            // Shows just the first 40 characters of the source, enough to tell which one failed.
            EXPECT_TRUE(drawn) << source.left(40).toStdString() << " " << int(backend);
        }
    }
}
