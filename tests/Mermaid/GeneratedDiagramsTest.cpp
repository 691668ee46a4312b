// Generated sequence, class and ER diagrams of many shapes drawn end to end: whatever the seed,
// a source draws or is refused with a diagram error, draws the same scene every time, places
// everything at finite coordinates and inside the picture.
#include "Mermaid/GeneratedDiagrams.h"
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Printers.h"
#include "Mermaid/SceneExtent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mermaid;

namespace {

// One generator with the two sizes handed to it unchanged after the seed. The kind is used only to
// name the case in failure messages.
struct GeneratedDiagramsCase {
    const char *kind;
    QString (*generate)(std::uint32_t seed, int first, int second);
    int first;
    int second;
};

// Nine cases by nine seeds give 81 sources. The first test draws each one in two themes and twice
// per theme, so a new row adds 36 renders there.
const GeneratedDiagramsCase generatedDiagramsCases[] = {
    {"sequence", &test::generatedSequenceDiagram, 2, 6},
    {"sequence", &test::generatedSequenceDiagram, 7, 40},
    {"sequence", &test::generatedSequenceDiagram, 15, 90},
    {"class", &test::generatedClassDiagram, 1, 0},
    {"class", &test::generatedClassDiagram, 12, 16},
    {"class", &test::generatedClassDiagram, 25, 40},
    {"er", &test::generatedERDiagram, 1, 0},
    {"er", &test::generatedERDiagram, 12, 16},
    {"er", &test::generatedERDiagram, 25, 40},
};

// 181 once drew a class cardinality past the left edge of the picture.
const std::uint32_t generatedDiagramsSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 181};

bool generatedDiagramsFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// The first element with a coordinate that is not finite, as a description; empty when none.
std::string generatedDiagramsFirstNonFinite(const MermaidScene &scene)
{
    // The size belongs to no element, so the loop below would miss it.
    if (!std::isfinite(scene.size.width()) || !std::isfinite(scene.size.height()))
        return "the size " + ::testing::PrintToString(scene.size);
    for (size_t i = 0; i < scene.elements.size(); ++i) {
        const MermaidElement &element = scene.elements[i];
        // Two opposite corners are enough for a rectangle: bottomRight is the origin plus width
        // and height, so a bad extent shows there even when the origin is finite.
        bool finite = true;
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            finite = generatedDiagramsFinite(rect->rect.topLeft()) && generatedDiagramsFinite(rect->rect.bottomRight());
        } else if (const auto *text = std::get_if<TextElement>(&element)) {
            finite = generatedDiagramsFinite(text->origin);
        } else {
            // An element that is neither rectangle, text nor path makes std::get throw, which the
            // calling test reports as a failure, so it cannot pass unchecked.
            for (const ScenePath::Element &part : std::get<PathElement>(element).path.elements())
                for (const QPointF &point : part.points)
                    finite = finite && generatedDiagramsFinite(point);
        }
        if (!finite)
            return "element " + std::to_string(i);
    }
    return {};
}

} // namespace

TEST(GeneratedDiagramsTest, EverySeedDrawsOneFiniteSceneInBothThemes)
{
    for (const GeneratedDiagramsCase &c : generatedDiagramsCases) {
        for (const std::uint32_t seed : generatedDiagramsSeeds) {
            // The source is built once, so both themes draw the same text.
            const QString source = c.generate(seed, c.first, c.second);
            for (const auto theme : {MermaidTheme::defaultTheme, MermaidTheme::dark}) {
                const std::string name = std::string(c.kind) + " " + std::to_string(c.first) + "/"
                    + std::to_string(c.second) + " seed " + std::to_string(seed) + " " + rawValue(theme).toStdString();
                try {
                    // Both renders run in one process, so a result that depends on state left by
                    // the first one shows up as different SVG text.
                    const MermaidScene scene = Mermaid::render(source, theme, Mermaid::LayoutBackend::layered);
                    const MermaidScene again = Mermaid::render(source, theme, Mermaid::LayoutBackend::layered);
                    EXPECT_EQ(scene.svgString(), again.svgString()) << name;
                    EXPECT_EQ(generatedDiagramsFirstNonFinite(scene), "") << name;
                    EXPECT_FALSE(scene.elements.empty()) << name;
                } catch (const MermaidError &) {
                    // A refusal is an answer; anything else thrown fails below.
                } catch (const std::exception &error) {
                    // Recording the failure here lets the loops go on; an escaping exception would
                    // end the test at its first bad seed.
                    ADD_FAILURE() << name << " threw " << error.what();
                }
            }
        }
    }
}

TEST(GeneratedDiagramsTest, EverythingDrawnLiesInsideThePicture)
{
    // Room for rounding in sums such as x plus width: in a picture 200 wide, a right edge at
    // 200.0000005 passes and one at 200.00001 fails.
    const double e = 1e-6;
    for (const GeneratedDiagramsCase &c : generatedDiagramsCases) {
        for (const std::uint32_t seed : generatedDiagramsSeeds) {
            // No try block surrounds this render, so a refusal fails the test. Unlike in the test
            // above, each case must draw for each seed.
            const MermaidScene scene = Mermaid::render(
                c.generate(seed, c.first, c.second), MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
            for (size_t i = 0; i < scene.elements.size(); ++i) {
                const QRectF extent = mermaid::test::drawnExtent(scene.elements[i]);
                // A NaN edge fails as well, since every comparison with it is false.
                EXPECT_TRUE(extent.left() >= -e && extent.right() <= scene.size.width() + e && extent.top() >= -e
                    && extent.bottom() <= scene.size.height() + e)
                    << c.kind << " " << c.first << "/" << c.second << " seed " << seed << ": element " << i << " "
                    << ::testing::PrintToString(extent) << " leaves " << ::testing::PrintToString(scene.size);
            }
        }
    }
}

// The benchmarks' sizes stay within what the caller passes, and one seed gives one source.
TEST(GeneratedDiagramsTest, FullSizeSourcesStayUnderTwentyThousandCharacters)
{
    for (const std::uint32_t seed : generatedDiagramsSeeds) {
        const QString sources[] = {test::generatedSequenceDiagram(seed, 60, 500),
            test::generatedClassDiagram(seed, 100, 150), test::generatedERDiagram(seed, 150, 200)};
        for (const QString &source : sources)
            EXPECT_LT(source.size(), 20000) << "seed " << seed << ": " << source.left(20).toStdString();
        // The seed must be the generator's only source of variation, and the last check shows that
        // it is not ignored.
        EXPECT_EQ(test::generatedSequenceDiagram(seed, 60, 500), sources[0]);
    }
    EXPECT_NE(test::generatedERDiagram(1, 150, 200), test::generatedERDiagram(2, 150, 200));
}
