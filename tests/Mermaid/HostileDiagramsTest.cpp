#include "Mermaid/Core/Mermaid.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/Printers.h"

#include "Mermaid/ThrownError.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Sources a careless or hostile writer could hand to the sequence, class and ER readers: arrows
// without spaces, quotes and brackets left open, blocks never closed, stray ends, combining
// marks and emoji beside the syntax, lines as long and nestings as deep as the caller's
// 20,000 characters allow. Each draws the diagram its grammar makes of it or fails with the
// grammar's own error, never crashes.
using namespace mermaid;

namespace {

constexpr MermaidTheme hostileThemes[] = {MermaidTheme::defaultTheme, MermaidTheme::dark};

MermaidScene hostileRender(const QString &source, MermaidTheme theme)
{
    return Mermaid::render(source, theme, Mermaid::LayoutBackend::layered);
}

// Every text of the scene in drawing order, joined by "|".
QString hostileTexts(const MermaidScene &scene)
{
    QStringList texts;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *text = std::get_if<TextElement>(&element))
            texts.append(text->text);
    }
    return texts.join(QLatin1Char('|'));
}

int hostileCount(const MermaidScene &scene, const std::function<bool(const QString &)> &accept)
{
    int count = 0;
    for (const MermaidElement &element : scene.elements) {
        if (const auto *text = std::get_if<TextElement>(&element); text && accept(text->text))
            ++count;
    }
    return count;
}

// A source and its answer: the texts drawn, or the parse error with its line.
struct HostileCase {
    const char *source;
    const char *texts;
    const char *error = nullptr;
    int line = 0;
};

void hostileRun(const char *header, std::initializer_list<HostileCase> cases)
{
    for (const HostileCase &c : cases) {
        const QString source = QString::fromUtf8(header) + QLatin1Char('\n') + QString::fromUtf8(c.source);
        for (const MermaidTheme theme : hostileThemes) {
            MermaidScene scene;
            const std::optional<MermaidError> error = test::thrownError([&] { scene = hostileRender(source, theme); });
            if (c.error) {
                EXPECT_EQ(error, MermaidError::parse(QString::fromUtf8(c.error), c.line)) << c.source;
                continue;
            }
            ASSERT_FALSE(error) << c.source << ": " << error->description().toStdString();
            EXPECT_EQ(hostileTexts(scene), QString::fromUtf8(c.texts)) << c.source;
            EXPECT_TRUE(std::isfinite(scene.size.width()) && scene.size.width() > 0) << c.source;
            EXPECT_TRUE(std::isfinite(scene.size.height()) && scene.size.height() > 0) << c.source;
        }
    }
}

} // namespace

TEST(HostileDiagramsTest, SequenceSources)
{
    // Group frames come first (inner groups before outer ones), then notes, then messages, then
    // every actor's label in its top and its bottom box.
    hostileRun("sequenceDiagram",
        {
            // Arrows without spaces.
            {"A->>B:hi", "hi|A|A|B|B"},
            {"A-->>B:ok\nA->B:o\nA-xB:c\nA--)B:as\nA->>+B:on\nB-->>-A:off", "ok|o|c|as|on|off|A|A|B|B"},
            // No colon, no sender: no message.
            {"A-->>B\n->>B: x\nA->>", ""},
            // The leftmost arrow may lie inside a name.
            {"my-xylo->>B: hi", "hi|my|my|ylo->>B|ylo->>B"},
            // A quoted id left open runs to the end of the line; quotes are trimmed off
            // senders and receivers and off labels.
            {"participant \"Alice Smith\n\"Alice Smith->>B: hi", "hi|Alice Smith|Alice Smith|B|B"},
            {"participant A as \"Al\nA->>\"B: x", "x|Al|Al|B|B"},
            // Brackets left open are only text.
            {"A->>B: [x {y (z\nNote over A, : {", "{|[x {y (z|A|A|B|B"},
            // Unclosed groups close at the end, inner first.
            {"loop every\nalt ok\nA->>B: x\nelse no\nopt", "opt|alt|ok|no|loop|every|x|A|A|B|B"},
            // Groups, notes and activations with no actor to stand on.
            {"loop x\nend\nNote over : n", "loop|x|n"},
            {"deactivate A\nactivate A", "A|A"},
            // A stray end, else or and changes nothing.
            {"end\nelse x\nand y\nA->>B: m\nend\nend", "m|A|A|B|B"},
            // A block that draws nothing is closed by its own end only; left open, it vanishes.
            {"loop L\nrect rgb(0, 0, 0)\nA->>B: in\nend\nA->>B: still in loop\nend", "loop|L|in|still in loop|A|A|B|B"},
            {"rect\nloop L\nA->>B: x\nend\nA->>B: y", "loop|L|x|y|A|A|B|B"},
            // Errors, with the source's own line.
            {"Note left of A", nullptr, "Malformed `Note` line", 2},
            {"A->>B: x\nNote above A: x", nullptr, "Unknown note placement: above A", 3},
            {"participant", nullptr, "Participant requires an id", 2},
            {"participant \"", nullptr, "Participant requires an id", 2},
            {"participant 1st", nullptr, "Participant requires an id", 2},
            // Ids are read whole as user-perceived characters, emoji and flags included; an
            // unquoted id must begin with a letter.
            {"👨‍👩‍👧->>🇩🇪🇫🇷: 👍🏽",
                "👍🏽|👨‍👩‍👧|👨‍👩‍👧|🇩🇪🇫🇷|🇩🇪🇫🇷"},
            {"participant \"🏳️‍🌈\" as 🤝🏿\n🏳️‍🌈->>🏳️‍🌈: 👋🏻",
                "👋🏻|🤝🏿|🤝🏿"},
            {"participant 🇩🇪", nullptr, "Participant requires an id", 2},
            // One id, however its accents are encoded: the entry composes the source.
            {"participant Caf\u00E9\nCafe\u0301->>B: hi", "hi|Café|Café|B|B"},
            // A combining mark makes a character that is no arrow, colon, mark or space.
            {"A->\u0301>B: x\nA->>B:\u0301x\nA->>+\u0301B: y", "y|A|A|+\u0301B|+\u0301B"},
            {"loop \u0301x\nA->>B: y", "y|A|A|B|B"},
            {"Note over A:\u0301 x", nullptr, "Malformed `Note` line", 2},
        });
}

TEST(HostileDiagramsTest, ClassSources)
{
    // Relations come first (label, then cardinalities), then every box: annotation, name,
    // members, methods.
    hostileRun("classDiagram",
        {
            // Connectors without spaces.
            {"Animal<|--Dog", "Animal|Dog"},
            {"A-->B:has\nA..|>C", "has|A|B|C"},
            // An "o" beside a word is part of the word, not a diamond.
            {"A*--oB", "A|oB"},
            // Bodies left open, stray braces.
            {"}\nclass A {\n+int x\n+run()\n}\n}\nclass B{\n+y", "A|+int x|+run()|B|+y"},
            // A stray "end" is no statement of this grammar: it is ignored.
            {"end\nclass A", "A"},
            // "<<" without ">>": an ignored line at the top, a member inside a body.
            {"<<interface A\nclass B {\n<<service\n}", "B|<<service"},
            // A single "~" opens no generic; a bracket left open gives no label.
            {"A~T : List~int\nclass C[\"x\nclass D[y", "A~T|List<int|C[\"x|D[y"},
            {"class A, B,\nclass E[x, y]", "A|B|x, y"},
            // A quote left open hides nothing: the connector is still found.
            {"A \"1 --> B", "A|B"},
            // A relation without its right side leaves no class behind.
            {"A -->\nA --> \"1\"", ""},
            // Ids as user-perceived characters.
            {"👨‍👩‍👧 <|-- 🇩🇪🇫🇷 : 👍🏽", "👍🏽|👨‍👩‍👧|🇩🇪🇫🇷"},
            {"class Caf\u00E9\nCafe\u0301 <|-- B", "Café|B"},
            {"A -\u0301- B\nclass C[\u0301x]", "C[\u0301x]"},
        });
}

TEST(HostileDiagramsTest, ERSources)
{
    // Relationships come first (their labels), then every table: title, then its cells row by row.
    hostileRun("erDiagram",
        {
            // Connectors without spaces.
            {"A||--o{B:has", "has|A|B"},
            {"A}|..|{B\nA|o--o|B:", "A|B"},
            // Blocks left open, stray braces.
            {"}\nA {\nint id PK\nstring name", "A|int|id|PK|string|name"},
            // A stray "end" is an unrecognised line, so it declares an entity.
            {"A\nend", "A|end"},
            // A quote left open: the colon before it still splits, the comment keeps its quote.
            {"A ||--o{ B : \"has\nB {\nstring name \"the comment", "\"has|A|B|string|name|\"the comment"},
            // A quote before the colon hides it: the whole rest is the entity.
            {"A ||--o{ \"B : x", "A|\"B : x"},
            // A bracket left open gives no alias; a connector without a right side is an
            // entity that opens its block.
            {"A[alias ||--o{ B\nC ||--o{\nint x", "A[alias|B|C ||--o|int|x"},
            // Ids as user-perceived characters, one however its accents are encoded.
            {"👨‍👩‍👧 ||--o{ 🇩🇪🇫🇷 : 👍🏽\n🇩🇪🇫🇷 {\n👍🏽 🏳️‍🌈 PK\n}",
                "👍🏽|👨‍👩‍👧|🇩🇪🇫🇷|👍🏽|🏳️‍🌈|PK"},
            {"Caf\u00E9 {\nint id\n}\nCafe\u0301 ||--o{ B : x", "x|Café|int|id|B"},
            // A mark with a combining mark is no mark: the line declares an entity.
            {"A |\u0301|--o| B", "A |\u0301|--o| B"},
        });
}

TEST(HostileDiagramsTest, HeadersAreCheckedOnTheirOwnLine)
{
    struct Case {
        const char *source;
        const char *error;
        int line;
    };
    const Case cases[] = {
        {"sequenceDiagram autonumber\nA->>B: x", "Expected `sequenceDiagram` header", 1},
        {"\n%% a comment\n\nsequenceDiagram;\nA->>B: x", "Expected `sequenceDiagram` header", 4},
        {"classDiagram;\nA", "Expected `classDiagram` header", 1},
        {"\n%% a comment\nclassDiagram-v2;\nA", "Expected `classDiagram` header", 3},
        {"erDiagram;\nA", "Expected `erDiagram` header", 1},
        {"\n\nerDiagram{\nA", "Expected `erDiagram` header", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(test::thrownError([&] { hostileRender(QString::fromUtf8(c.source), MermaidTheme::defaultTheme); }),
            MermaidError::parse(QString::fromUtf8(c.error), c.line))
            << c.source;
    }
}

TEST(HostileDiagramsTest, LinesOfTwentyThousandCharactersAreDrawnWhole)
{
    const QString longText = QString(20000, u'x');
    const FontSpec regular13 {FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
    const FontSpec bold14 {FontSpec::defaultFamily(), 14, FontSpec::Weight::bold, false};
    const FontSpec bold15 {FontSpec::defaultFamily(), 15, FontSpec::Weight::bold, false};
    struct Case {
        QString source;
        FontSpec font;
        // How often the text is drawn: an actor's label stands in its top and its bottom box.
        int copies;
    };
    const Case cases[] = {
        {QStringLiteral("sequenceDiagram\nA->>B: ") + longText, regular13, 1},
        {QStringLiteral("sequenceDiagram\nparticipant ") + longText + QStringLiteral("\nA->>B: x"), bold14, 2},
        {QStringLiteral("classDiagram\nclass A {\n") + longText + QStringLiteral("\n}"), regular13, 1},
        {QStringLiteral("classDiagram\n") + longText + QStringLiteral(" <|-- B"), bold15, 1},
        {QStringLiteral("erDiagram\nA {\nstring name \"") + longText + QStringLiteral("\"\n}"), regular13, 1},
        {QStringLiteral("erDiagram\n") + longText + QStringLiteral(" ||--o{ B : x"), bold15, 1},
    };
    for (const Case &c : cases) {
        for (const MermaidTheme theme : hostileThemes) {
            const MermaidScene scene = hostileRender(c.source, theme);
            EXPECT_EQ(hostileCount(scene, [&](const QString &text) { return text == longText; }), c.copies)
                << c.source.left(30).toStdString();
            // The layout made room for the text as it is drawn.
            EXPECT_GT(scene.size.width(), TextMeasure::measureLine(longText, c.font).width)
                << c.source.left(30).toStdString();
        }
    }
}

TEST(HostileDiagramsTest, LongLinesOfSyntaxAreReadInOnePass)
{
    // Runs of connector characters, quotes and ids as long as a line can be.
    const QString dashes(19990, u'-');
    const QString quotes(19991, u'"');
    QString manyIDs;
    for (int i = 0; manyIDs.size() < 19000; ++i)
        manyIDs += QStringLiteral("a%1,").arg(i);
    const int idCount = int(manyIDs.count(u','));
    struct Case {
        QString source;
        std::function<void(const MermaidScene &)> check;
    };
    const Case cases[] = {
        // A line of dashes is no arrow at all without a head.
        {QStringLiteral("sequenceDiagram\nA") + dashes + QStringLiteral("B: x"),
            [](const MermaidScene &scene) { EXPECT_EQ(hostileTexts(scene), QString()); }},
        // The leftmost arrow lies at the run's end: the sender keeps all but two dashes.
        {QStringLiteral("sequenceDiagram\nA") + dashes + QStringLiteral(">>B: x"),
            [&](const MermaidScene &scene) {
                EXPECT_EQ(
                    hostileCount(scene,
                        [&](const QString &t) { return t == QStringLiteral("A") + dashes.left(dashes.size() - 2); }),
                    2);
            }},
        {QStringLiteral("sequenceDiagram\nNote over ") + manyIDs + QStringLiteral(": n"),
            [&](const MermaidScene &scene) {
                EXPECT_EQ(hostileCount(scene, [](const QString &t) { return t.startsWith(u'a'); }), 2 * idCount);
            }},
        // An odd run of quotes: the last one, never closed, hides no connector; the run is the
        // left side's quoted cardinality.
        {QStringLiteral("classDiagram\nA ") + quotes + QStringLiteral(" --> B"),
            [&](const MermaidScene &scene) {
                EXPECT_TRUE(hostileTexts(scene) == quotes.left(quotes.size() - 2) + QStringLiteral("|A|B"))
                    << hostileTexts(scene).right(20).toStdString();
            }},
        {QStringLiteral("classDiagram\nA") + dashes + QStringLiteral("B"),
            [](const MermaidScene &scene) { EXPECT_EQ(hostileTexts(scene), QStringLiteral("A|B")); }},
        {QStringLiteral("erDiagram\nA ||") + dashes + QStringLiteral("o{ B"),
            [](const MermaidScene &scene) { EXPECT_EQ(hostileTexts(scene), QStringLiteral("A|B")); }},
        {QStringLiteral("erDiagram\nA ") + dashes + QStringLiteral(" B"),
            [&](const MermaidScene &scene) {
                EXPECT_TRUE(hostileTexts(scene) == QStringLiteral("A ") + dashes + QStringLiteral(" B"));
            }},
    };
    for (const Case &c : cases) {
        for (const MermaidTheme theme : hostileThemes)
            c.check(hostileRender(c.source, theme));
    }
}

TEST(HostileDiagramsTest, DeepNestingDrawsOnASmallStack)
{
    // As many nested blocks as 20,000 characters hold. The scene is made and freed on a small
    // stack, so neither reading, placing, drawing nor freeing may recurse per level.
    const auto grown = [](QString source, const auto &piece, const QString &tail = QString()) {
        for (int i = 0; source.size() + piece(i).size() + tail.size() <= 20000; ++i)
            source += piece(i);
        return source + tail;
    };
    const auto lines = [](const QString &source, const QString &line) { return int(source.split(u'\n').count(line)); };
    const auto deep = QStringLiteral("A->>B: deep\n");
    const QString loops = grown(
        QStringLiteral("sequenceDiagram\n"), [](int) { return QStringLiteral("loop\n"); }, deep);
    const QString alts = grown(
        QStringLiteral("sequenceDiagram\n"), [](int) { return QStringLiteral("alt\nelse\n"); }, deep);
    // Blocks that draw nothing between the groups, and branches.
    const QString mixed = grown(
        QStringLiteral("sequenceDiagram\n"),
        [](int i) { return i % 2 ? QStringLiteral("par\nand x\n") : QStringLiteral("rect\nopt\n"); }, deep);
    // Opened and closed again: half as deep.
    const QString closed = QStringLiteral("sequenceDiagram\n") + QStringLiteral("opt\n").repeated(2200) + deep
        + QStringLiteral("end\n").repeated(2200);
    ASSERT_GE(lines(loops, QStringLiteral("loop")), 3990);

    struct SequenceCase {
        QString source;
        QString keyword;
        int groups;
    };
    const SequenceCase sequences[] = {
        {loops, QStringLiteral("loop"), lines(loops, QStringLiteral("loop"))},
        {alts, QStringLiteral("alt"), lines(alts, QStringLiteral("alt"))},
        {mixed, QStringLiteral("par"), lines(mixed, QStringLiteral("par"))},
        {mixed, QStringLiteral("opt"), lines(mixed, QStringLiteral("opt"))},
        {closed, QStringLiteral("opt"), 2200},
    };
    for (const SequenceCase &c : sequences) {
        for (const MermaidTheme theme : hostileThemes) {
            int groups = -1;
            int messages = -1;
            ASSERT_TRUE(quorvel::test::runOnSmallStack(512 * 1024, [&] {
                const MermaidScene scene = hostileRender(c.source, theme);
                groups = hostileCount(scene, [&](const QString &text) { return text == c.keyword; });
                messages = hostileCount(scene, [](const QString &text) { return text == QLatin1String("deep"); });
            }));
            EXPECT_EQ(groups, c.groups) << c.keyword.toStdString();
            EXPECT_EQ(messages, 1) << c.keyword.toStdString();
        }
    }

    // Class bodies and ER blocks do not nest: an opening line inside a body is one of its rows,
    // and a namespace's lines are read as top-level ones.
    const QString classes
        = grown(QStringLiteral("classDiagram\n"), [](int i) { return QStringLiteral("class A%1 {\n").arg(i); });
    const QString namespaces = grown(
        QStringLiteral("classDiagram\n"), [](int) { return QStringLiteral("namespace N {\n"); },
        QStringLiteral("class A {\n+x\n}\n}\n}\n"));
    const QString entities
        = grown(QStringLiteral("erDiagram\n"), [](int i) { return QStringLiteral("A%1 {\n").arg(i); });
    ASSERT_GT(lines(namespaces, QStringLiteral("namespace N {")), 1000);
    const int classLines = int(classes.count(u'{'));
    const int entityLines = int(entities.count(u'{'));
    struct BoxCase {
        QString source;
        std::function<bool(const QString &)> isRow;
        int rows;
        int texts;
    };
    const BoxCase boxes[] = {
        // One box: its name and a member per later line.
        {classes, [](const QString &t) { return t.startsWith(QLatin1String("class A")); }, classLines - 1, classLines},
        {namespaces, [](const QString &t) { return t == QLatin1String("+x"); }, 1, 2},
        // One table: its title and a type and a name per later line.
        {entities, [](const QString &t) { return t == QLatin1String("{"); }, entityLines - 1,
            1 + 2 * (entityLines - 1)},
    };
    for (const BoxCase &c : boxes) {
        for (const MermaidTheme theme : hostileThemes) {
            int rows = -1;
            int texts = -1;
            ASSERT_TRUE(quorvel::test::runOnSmallStack(512 * 1024, [&] {
                const MermaidScene scene = hostileRender(c.source, theme);
                rows = hostileCount(scene, c.isRow);
                texts = hostileCount(scene, [](const QString &) { return true; });
            }));
            EXPECT_EQ(rows, c.rows) << c.source.left(30).toStdString();
            EXPECT_EQ(texts, c.texts) << c.source.left(30).toStdString();
        }
    }
}
