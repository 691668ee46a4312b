/*
 * Renders architecture diagrams from source text to finished scene and checks properties of the
 * result rather than exact coordinates. One test holds the drawn extent of a wide title against
 * the picture size. The other sends randomly built sources through the same render call, lets
 * parse errors pass, and renders each accepted source a second time to compare the SVG. The
 * generator draws from one seeded engine that it advances as it goes, so the order of draws
 * decides which sources appear.
 */
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/Printers.h"
#include "Mermaid/SceneExtent.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace mermaid;

namespace {

MermaidScene architectureRenderTestScene(const QString &source)
{
    return Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
}

bool architectureRenderTestFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Every number the scene holds is finite.
bool architectureRenderTestAllFinite(const MermaidScene &scene)
{
    if (!std::isfinite(scene.size.width()) || !std::isfinite(scene.size.height()))
        return false;
    // The chain ends in std::get, which throws std::bad_variant_access for anything that is not a
    // rectangle, path or text. A new kind of element therefore fails the test instead of being
    // skipped.
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            // The bottom right corner is position plus size, so a NaN or infinite width or height
            // shows up here as well.
            if (!architectureRenderTestFinite(rect->rect.topLeft())
                || !architectureRenderTestFinite(rect->rect.bottomRight()))
                return false;
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            for (const ScenePath::Element &part : path->path.elements()) {
                for (const QPointF point : part.points) {
                    if (!architectureRenderTestFinite(point))
                        return false;
                }
            }
        } else if (!architectureRenderTestFinite(std::get<TextElement>(element).origin)) {
            return false;
        }
    }
    return true;
}

// The list must not be empty: size() - 1 would wrap to the largest size_t and the index would run
// out of bounds. An entry listed twice is twice as likely to be picked.
QString architectureRenderTestPick(std::mt19937 &random, const std::vector<QString> &choices)
{
    return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
}

// A random diagram of services, junctions and groups in and around each other (cycles and
// undeclared parents included), edges between declared and undeclared ends, and stray lines.
QString architectureRenderTestGenerated(std::mt19937 &random)
{
    const std::vector<QString> titles {QString(), QStringLiteral("[]"), QStringLiteral("[API]"),
        QStringLiteral("[two<br>lines]"), QStringLiteral("[\"quoted\"]"), QStringLiteral("[Grüße 🚀 naïve]"),
        QStringLiteral("[") + QString(300, QLatin1Char('W')) + QStringLiteral("]"), QStringLiteral("[unclosed")};
    const std::vector<QString> icons {QString(), QStringLiteral("(cloud)"), QStringLiteral("(database)"),
        QStringLiteral("(disk)"), QStringLiteral("(internet)"), QStringLiteral("(server)"),
        QStringLiteral("(logos:aws)"), QStringLiteral("(")};
    // The unreadable "x" has to stay last, because rhsSides is made by dropping the last entry.
    const std::vector<QString> sides {QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("T"),
        QStringLiteral("B"), QStringLiteral("l"), QStringLiteral("x")};
    // An unreadable side on the right-hand end is an error that would end the whole diagram.
    const std::vector<QString> rhsSides(sides.begin(), sides.end() - 1);
    const std::vector<QString> arrows {QStringLiteral("--"), QStringLiteral("-->"), QStringLiteral("<--"),
        QStringLiteral("<-->"), QStringLiteral("-"), QStringLiteral("->")};
    // The empty string is listed twice, so {group} comes up one time in three.
    const std::vector<QString> modifiers {QString(), QString(), QStringLiteral("{group}")};
    const std::vector<QString> stray {QStringLiteral("title Shop"), QStringLiteral("accTitle: x"), QStringLiteral("%%"),
        QString(), QStringLiteral("service"), QStringLiteral("group\tg1")};
    // Numbers run from 0 to count inclusive while the body has three lines per count. With count =
    // 4 a kind has five possible ids over twelve lines, so ids can be declared twice or be named
    // without a declaration.
    const int count = std::uniform_int_distribution<int>(1, 24)(random);
    const auto id = [&](char kind) {
        return QLatin1Char(kind) + QString::number(std::uniform_int_distribution<int>(0, count)(random));
    };
    // The index stops at 3, before the literal's terminating null. No statement below declares a
    // "u" id, so such an end is undeclared.
    const auto anyId = [&] { return id("sjgu"[std::uniform_int_distribution<int>(0, 3)(random)]); };
    // One time in three there is no parent. Otherwise the group named may be undeclared, or be the
    // very group that the line declares.
    const auto inGroup = [&] {
        return std::uniform_int_distribution<int>(0, 2)(random) == 0 ? QString() : QStringLiteral(" in ") + id('g');
    };
    QString source = QStringLiteral("architecture-beta\n");
    for (int i = 0; i < count * 3; ++i) {
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            source += QStringLiteral("service ") + id('s') + architectureRenderTestPick(random, icons)
                + architectureRenderTestPick(random, titles) + inGroup();
            break;
        case 1:
            source += QStringLiteral("junction ") + id('j') + inGroup();
            break;
        case 2:
            source += QStringLiteral("group ") + id('g') + architectureRenderTestPick(random, icons)
                + architectureRenderTestPick(random, titles) + inGroup();
            break;
        case 3:
            // The operands of + may be evaluated in any order, so the same seed can give different
            // sources under another compiler.
            source += anyId() + architectureRenderTestPick(random, modifiers) + QLatin1Char(':')
                + architectureRenderTestPick(random, sides) + QLatin1Char(' ')
                + architectureRenderTestPick(random, arrows) + QLatin1Char(' ')
                + architectureRenderTestPick(random, rhsSides) + QLatin1Char(':') + anyId()
                + architectureRenderTestPick(random, modifiers);
            break;
        default:
            source += architectureRenderTestPick(random, stray);
            break;
        }
        source += QLatin1Char('\n');
    }
    return source;
}

} // namespace

TEST(ArchitectureRenderTest, WideTitleInTheFirstColumnStaysInsideThePicture)
{
    const MermaidScene scene = architectureRenderTestScene(
        QStringLiteral("architecture-beta\nservice a(server)[Order processing and billing API]\n"
                       "service b(database)[Ledger]\na:R --> L:b\n"));
    int texts = 0;
    for (const MermaidElement &element : scene.elements) {
        const auto *text = std::get_if<TextElement>(&element);
        if (!text)
            continue;
        ++texts;
        // Measures the text as drawn, not its origin: a centred title reaches left of its anchor
        // by half its width.
        const QRectF extent = test::drawnExtent(*text);
        EXPECT_GE(extent.left(), 0) << text->text.toStdString();
        EXPECT_LE(extent.right(), scene.size.width()) << text->text.toStdString();
        EXPECT_GE(extent.top(), 0) << text->text.toStdString();
        EXPECT_LE(extent.bottom(), scene.size.height()) << text->text.toStdString();
    }
    // Without this count the loop would also pass on a scene that holds no text.
    EXPECT_EQ(texts, 2);
}

TEST(ArchitectureRenderTest, GeneratedSourcesDrawFiniteScenesTheSameEachTime)
{
    std::mt19937 random(20261217);
    int drawn = 0;
    for (int round = 0; round < 150; ++round) {
        const QString source = architectureRenderTestGenerated(random);
        std::optional<MermaidScene> first;
        // Only MermaidError is caught, so any other exception that escapes the renderer fails the
        // test.
        try {
            first = architectureRenderTestScene(source);
        } catch (const MermaidError &error) {
            // Only the parser's own messages.
            EXPECT_EQ(error.kind(), MermaidError::Kind::parse) << source.toStdString();
            continue;
        }
        ++drawn;
        EXPECT_TRUE(architectureRenderTestAllFinite(*first)) << source.toStdString();
        EXPECT_GT(first->size.width(), 0);
        // Rendering again in the same process shows up output that depends on state left over from
        // the first run.
        EXPECT_EQ(architectureRenderTestScene(source).svgString(), first->svgString()) << source.toStdString();
    }
    // Keeps the test from passing because nearly everything was rejected: at most 49 of the 150
    // sources may end in a parse error.
    EXPECT_GT(drawn, 100);
}
