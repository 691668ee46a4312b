/*
 * Checks the step that runs ahead of the parsers: it normalises line ends, blanks front matter,
 * directives and comment lines, settles the theme and names the diagram kind from the first word
 * left. Blanked lines stay as empty lines, so a line number in the body is also one in the source.
 * The keyword and type checks call detectType directly; the others go through process, which
 * returns theme, keyword and body together.
 */
#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Printers.h"

#include <gtest/gtest.h>

using namespace mermaid;

TEST(DiagramPreprocessorTest, TheFirstWordNamesTheDiagramKind)
{
    struct Case {
        const char *text;
        const char *keyword;
        DiagramType type;
    };
    // Matching ignores case, but the keyword keeps the source's spelling. A word has to match as a
    // whole, so "flowchart123" and "graph-TD" are unrecognised, and so is "sankey" without its
    // "-beta". The colon after "gitGraph" is dropped, while the brackets of "(graph)" stay in the
    // keyword.
    const Case cases[] = {
        {"flowchart LR", "flowchart", DiagramType::flowchart},
        {"graph TD", "graph", DiagramType::flowchart},
        {"Graph TD", "Graph", DiagramType::flowchart},
        {"flowchart-elk TB", "flowchart-elk", DiagramType::flowchart},
        {"stateDiagram-v2", "stateDiagram-v2", DiagramType::state},
        {"classDiagram-v2", "classDiagram-v2", DiagramType::classDiagram},
        {"erDiagram", "erDiagram", DiagramType::er},
        {"architecture", "architecture", DiagramType::architecture},
        {"architecture-beta", "architecture-beta", DiagramType::architecture},
        {"SEQUENCEDIAGRAM", "SEQUENCEDIAGRAM", DiagramType::sequence},
        {"gitGraph:", "gitGraph", DiagramType::gitGraph},
        {"  \t\n\n   gantt\n", "gantt", DiagramType::gantt},
        {"sankey-beta", "sankey-beta", DiagramType::sankey},
        {"graph-TD", "graph-TD", DiagramType::unrecognised},
        {"flowchart123", "flowchart123", DiagramType::unrecognised},
        {"sankey", "sankey", DiagramType::unrecognised},
        {"  (graph)  ", "(graph)", DiagramType::unrecognised},
        {"", "", DiagramType::unrecognised},
    };
    for (const Case &c : cases) {
        const auto [keyword, type] = DiagramPreprocessor::detectType(QString::fromUtf8(c.text));
        EXPECT_EQ(keyword, QString::fromUtf8(c.keyword)) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST(DiagramPreprocessorTest, FrontMatterDirectivesAndCommentsAreBlankedAndThemesRead)
{
    struct Case {
        const char *source;
        MermaidTheme requested;
        // No value means that neither the request nor the source settled a theme, which differs
        // from a source naming the default theme explicitly.
        std::optional<MermaidTheme> theme;
        const char *keyword;
        int lines;
    };
    const auto dark = MermaidTheme::dark;
    const auto light = MermaidTheme::defaultTheme;
    // Theme names are matched exactly: "Dark", a trailing comment or a tab after the colon gives
    // no theme. An unknown name such as 'forest' doesn't count as naming one, so the next
    // directive is still read.
    const Case cases[] = {
        {"---\ntitle: x\ntheme: dark\n---\ngraph TD", light, dark, "graph", 5},
        {"---\ntheme: 'dark'\n---\ngraph", light, dark, "graph", 4},
        {"---\ntheme: \"dark\"\n---\ngraph", light, dark, "graph", 4},
        {"---\nconfig:\n  theme: dark\n---\ngraph", light, dark, "graph", 5},
        {"---\ntheme: Dark\n---\ngraph", light, std::nullopt, "graph", 4},
        {"---\ntheme: dark # comment\n---\ngraph", light, std::nullopt, "graph", 4},
        {"---\ntheme:\tdark\n---\ngraph", light, std::nullopt, "graph", 4},
        // Front matter beats a directive; the first directive naming a theme beats later ones.
        {"---\ntheme: default\n---\n%%{init: {'theme':'dark'}}%%\ngraph", light, light, "graph", 5},
        {"%%{init: {'theme':'dark'}}%%\ngraph", light, dark, "graph", 2},
        {"%%{init: {'theme':'forest'}}%%\n%%{init: {'theme':'dark'}}%%\ngraph", light, dark, "graph", 3},
        {"%%{init: {'themeVariables': {}, 'theme':'dark'}}%%\ngraph", light, std::nullopt, "graph", 2},
        {"%% a comment\n\n  %%{init: {}}%%\ngraph", light, std::nullopt, "graph", 4},
        // A requested dark theme wins; a requested default with nothing in the source gives none.
        {"---\ntheme: default\n---\ngraph", dark, dark, "graph", 4},
        {"graph", light, std::nullopt, "graph", 1},
        // An unclosed block stays and becomes the header.
        {"---\ntheme: dark\ngraph", light, std::nullopt, "---", 3},
        {"a\r\nb\rc\n", light, std::nullopt, "a", 4},
        {"", light, std::nullopt, "", 1},
    };
    for (const Case &c : cases) {
        const Preprocessed result = DiagramPreprocessor::process(QString::fromUtf8(c.source), c.requested);
        EXPECT_EQ(result.theme, c.theme) << c.source;
        EXPECT_EQ(result.keyword, QString::fromUtf8(c.keyword)) << c.source;
        // Line feeds plus one, so text without a line end counts as one line. "a\r\nb\rc\n" holds
        // three line ends, the "\r\n" pair counting once, and gives 4.
        EXPECT_EQ(result.body.count(QLatin1Char('\n')) + 1, c.lines) << c.source;
    }
}

TEST(DiagramPreprocessorTest, LineEndingsBecomeLineFeedsAndBlankedLinesStayInPlace)
{
    const QString expected = QStringLiteral("graph\nA --> B\n");
    for (const char *source : {"graph\nA --> B\n", "graph\r\nA --> B\r\n", "graph\rA --> B\r"})
        EXPECT_EQ(DiagramPreprocessor::process(QString::fromLatin1(source), MermaidTheme::defaultTheme).body, expected);
    // Three front matter lines and one comment line leave four empty lines. Indentation survives,
    // and "%%" after other text on a line is not treated as a comment.
    EXPECT_EQ(DiagramPreprocessor::process(QStringLiteral("---\nx\n---\n%% c\n  graph\nA %% kept"),
                                           MermaidTheme::defaultTheme)
                  .body,
              QStringLiteral("\n\n\n\n  graph\nA %% kept"));
}
