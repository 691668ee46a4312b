// gitGraph diagrams through the package's entry: errors name the source's own lines, the theme
// reaches the drawing, and generated sources of every statement form draw finite scenes, the
// same twice.
#include "Mermaid/Core/Mermaid.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/Printers.h"
#include "Mermaid/ThrownError.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace mermaid;

namespace {

// Keeps the layered backend in one place, so that the tests differ only in source and theme.
MermaidScene gitGraphDrawingTestRender(const QString &source, MermaidTheme theme = MermaidTheme::defaultTheme)
{
    return Mermaid::render(source, theme, Mermaid::LayoutBackend::layered);
}

bool gitGraphDrawingTestFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Every number the scene holds is finite.
bool gitGraphDrawingTestAllFinite(const MermaidScene &scene)
{
    if (!std::isfinite(scene.size.width()) || !std::isfinite(scene.size.height()))
        return false;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element)) {
            // The corner radius is a number of its own that the two corners do not cover.
            if (!gitGraphDrawingTestFinite(rect->rect.topLeft()) || !gitGraphDrawingTestFinite(rect->rect.bottomRight())
                || !std::isfinite(rect->cornerRadius))
                return false;
        } else if (const auto *path = std::get_if<PathElement>(&element)) {
            for (const ScenePath::Element &step : path->path.elements()) {
                for (const QPointF point : step.points) {
                    if (!gitGraphDrawingTestFinite(point))
                        return false;
                }
            }
        } else if (!gitGraphDrawingTestFinite(std::get<TextElement>(element).origin)) {
            return false;
        }
    }
    return true;
}

// A gitGraph of random statements: odd orders, empty and long texts, quotes and escapes, and
// now and then a cherry-pick of no commit.
QString gitGraphDrawingTestSource(std::mt19937 &random)
{
    // Draws from 0 to count - 1 and advances the caller's generator. The count must be at least 1,
    // as the distribution needs its lower bound not to exceed its upper. The literal counts in the
    // calls below must match the array lengths: 5 headers, 14 orders, 9 texts and 5 types.
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    static const char *const headers[] = {"gitGraph", "gitGraph TB:", "gitGraph BT", "GITGRAPH rl", "gitGraph:"};
    // Doubles at their limits next to texts that are no number: 0x1p-1074 is the smallest positive
    // double, 1e999 is too large for one, and the distance from -1e308 to 1e308 overflows to
    // infinity.
    static const char *const orders[] = {"nan", "-nan", "inf", "-inf", "1e308", "-1e308", "0x1p-1074", "-0", "2",
        "\"3\"", "abc", "", "1e999", "NaN(123)"};
    // The quotes in the third text carry backslashes, so they do not end the quoted value they are
    // put into.
    static const char *const texts[] = {"", "a", "\\\"q\\\"", "long text with spaces and more spaces again", "e\u0301",
        "<br>two<br>lines", "x\\ny", "\u65e5\u672c\u8a9e", "%1"};
    static const char *const types[] = {"NORMAL", "reverse", "Highlight", "merge", "bogus"};
    QString source = QString::fromUtf8(headers[pick(5)]) + QLatin1Char('\n');
    QStringList branches {QStringLiteral("main")};
    // Follows the branch the parser will be on, as both branch and checkout switch it. The merge
    // case relies on this to avoid merging a branch into itself.
    QString current = branches.first();
    QStringList ids;
    // From 0 to 39 statements; with 0 the source is the header alone.
    const int statements = pick(40);
    for (int i = 0; i < statements; ++i) {
        const QString text = QString::fromUtf8(texts[pick(9)]);
        switch (pick(6)) {
        // Two of the six values lead here, so about a third of the statements are commits.
        case 0:
        case 1: {
            QString line = QStringLiteral("commit");
            if (pick(2)) {
                // The loop index makes the id unique, and a name like c7 cannot meet a generated
                // id such as 7-main. Only ids written out are remembered, so a cherry-pick never
                // names a generated one.
                ids.append(QStringLiteral("c%1").arg(i));
                line += QStringLiteral(" id: \"%1\"").arg(ids.last());
            }
            if (pick(2))
                line += QStringLiteral(" tag: \"%1\"").arg(text);
            if (pick(2))
                line += QStringLiteral(" type: %1").arg(QLatin1String(types[pick(5)]));
            source += line + QLatin1Char('\n');
            break;
        }
        case 2:
            // Named by the loop index, so no branch is declared twice, which the parser would
            // refuse.
            current = QStringLiteral("b%1").arg(i);
            branches.append(current);
            source += QStringLiteral("branch %1 order: %2\n").arg(current, QLatin1String(orders[pick(14)]));
            break;
        case 3:
            // The list holds main from the start, so there is something to pick even before the
            // first branch statement. The pick may be the current branch itself.
            current = branches[pick(int(branches.size()))];
            source += QStringLiteral("checkout %1\n").arg(current);
            break;
        case 4: {
            const QString merged = branches[pick(int(branches.size()))];
            // Merging the current branch is a parse error, so such a draw adds no statement.
            // Below, arg takes both values in one call, which keeps a text of %1 from being
            // treated as a place to fill.
            if (merged != current)
                source += QStringLiteral("merge %1 tag: \"%2\"\n").arg(merged, text);
            break;
        }
        case 5:
            // One draw in eight names an id that no commit has, which makes the whole source a
            // parse error. Otherwise a remembered id is picked, and nothing is added while there
            // is none.
            if (pick(8) == 0)
                source += QStringLiteral("cherry-pick id: \"none\"\n");
            else if (!ids.isEmpty())
                source += QStringLiteral("cherry-pick id: \"%1\"\n").arg(ids[pick(int(ids.size()))]);
            break;
        }
    }
    return source;
}

} // namespace

TEST(GitGraphDrawingTest, ErrorsNameTheSourcesOwnLines)
{
    struct Case {
        const char *source;
        const char *message;
        int line;
    };
    const Case cases[] = {
        {"---\ntitle: t\n---\n%% note\ngitGraph\ncommit\n%% again\nbranch main", "Branch `main` already exists", 8},
        {"%%{init: {}}%%\n\ngitGraph: TB", "Expected `gitGraph` header", 3},
        {"---\ntheme: dark\n---\ngitGraph\r\ncommit\r\ncherry-pick id: x",
            "cherry-pick needs `id:` of an existing commit", 6},
    };
    for (const Case &item : cases) {
        const auto error = test::thrownError([&] { gitGraphDrawingTestRender(QString::fromUtf8(item.source)); });
        // Stops the test here, as the next line reads the value of the optional.
        ASSERT_TRUE(error) << item.source;
        EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(item.message), item.line)) << item.source;
    }
}

TEST(GitGraphDrawingTest, DrawsInTheThemeInForce)
{
    const QString source
        = QStringLiteral("gitGraph\ncommit id: \"A\" tag: \"v1\"\nbranch dev\ncommit\ncheckout main\nmerge dev");
    const MermaidScene light = gitGraphDrawingTestRender(source);
    const MermaidScene dark = gitGraphDrawingTestRender(source, MermaidTheme::dark);
    EXPECT_EQ(light.backgroundColor, ThemePalette::lightDefault().background);
    EXPECT_EQ(dark.backgroundColor, ThemePalette::darkDefault().background);
    // The theme may change colours only: the layout and the number of elements stay the same.
    EXPECT_EQ(light.size, dark.size);
    EXPECT_EQ(light.elements.size(), dark.elements.size());
    // Ids that differ only in normalisation are one id.
    const auto error = test::thrownError(
        [] { gitGraphDrawingTestRender(QStringLiteral("gitGraph\ncommit id: \"e\u0301\"\ncommit id: \"\u00e9\"")); });
    ASSERT_TRUE(error);
    // QString compares code units, so the message must hold the single composed character, not the
    // letter followed by a combining accent as in the first id.
    EXPECT_EQ(error->text(), QStringLiteral("Duplicate commit id `\u00e9`"));
}

TEST(GitGraphDrawingTest, BoxesFitTheirTextsInTheInstalledFont)
{
    // Labels are set regular, tags bold, both at 11; branch names bold at 12.
    const auto box = [](const char *text, double size, FontSpec::Weight weight, QSizeF padding) {
        // The expected boxes are measured, not written as numbers, because the installed font
        // differs between machines. The measured size is rounded up before the padding is added: a
        // width of 30.2 with a padding of 12 gives 43.
        const FontSpec font {FontSpec::defaultFamily(), size, weight, false};
        const QSizeF measured
            = TextMeasure::layout(QString::fromUtf8(text), font, std::nullopt, TextMeasure::diagramLineSpacing).size;
        return QSizeF(std::ceil(measured.width()) + padding.width(), std::ceil(measured.height()) + padding.height());
    };
    const MermaidScene scene = gitGraphDrawingTestRender(
        QStringLiteral("gitGraph\ncommit id: \"label\" tag: \"A much wider tag\"\nbranch development"));
    // Sizes are gathered in drawing order, so the comparison below also fixes that order: tag,
    // label, then the branch boxes.
    std::vector<QSizeF> rects;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *rect = std::get_if<RectElement>(&element))
            rects.push_back(rect->rect.size());
    }
    const QSizeF tag = box("A much wider tag", 11, FontSpec::Weight::bold, {12, 6});
    const QSizeF label = box("label", 11, FontSpec::Weight::regular, {10, 6});
    const QSizeF main = box("main", 12, FontSpec::Weight::bold, {16, 8});
    const QSizeF branch = box("development", 12, FontSpec::Weight::bold, {16, 8});
    EXPECT_EQ(rects, (std::vector<QSizeF> {tag, label, main, branch}));
    // The layout measures the same way: the end pads hold half the tag, the lanes its height and
    // the label's.
    const double endPad = std::max({10.0, label.width() / 2, tag.width() / 2});
    // Traced with a tag and a label 20 high and a branch box 22 high: top is max(41, 11) = 41 and
    // bottom is max(36, 11) = 36. The two lanes then stand max(52, 85) = 85 apart, and the picture
    // is 16 + 41 + 85 + 36 + 16 = 194 high. The 52 decides only while top and bottom together stay
    // under 44.
    const double top = std::max(tag.height() + 21, branch.height() / 2);
    const double bottom = std::max(label.height() + 16, branch.height() / 2);
    EXPECT_EQ(scene.size,
        QSizeF(branch.width() + 28 + 2 * endPad + 16, 16 + top + std::max(52.0, top + bottom + 8) + bottom + 16));
}

TEST(GitGraphDrawingTest, GeneratedSourcesDrawFiniteScenesTheSameTwice)
{
    // The fixed seed makes a failure repeatable. The numbers that uniform_int_distribution makes
    // of it differ between standard libraries, so no exact count of drawn sources can be expected.
    std::mt19937 random(20261217u);
    int drawn = 0;
    for (int run = 0; run < 300; ++run) {
        const QString source = gitGraphDrawingTestSource(random);
        std::optional<MermaidScene> first;
        const auto error = test::thrownError([&] { first = gitGraphDrawingTestRender(source); });
        // Only a parse error is accepted as a refusal; a diagram error of another kind fails, with
        // the source printed.
        if (error) {
            EXPECT_EQ(error->kind(), MermaidError::Kind::parse) << source.toStdString();
            continue;
        }
        // Counted so that a parser refusing nearly everything cannot pass by skipping the checks
        // below.
        ++drawn;
        ASSERT_TRUE(first);
        EXPECT_TRUE(gitGraphDrawingTestAllFinite(*first)) << source.toStdString();
        EXPECT_EQ(gitGraphDrawingTestRender(source).svgString(), first->svgString()) << source.toStdString();
    }
    // Most sources draw: the errors stay the exception.
    EXPECT_GT(drawn, 150);
}
