/*
 * Pins down what StateParser makes of state diagram text. Most cases are table rows: the source is
 * parsed, the resulting flowchart is reduced to one string by summary, and that string is compared
 * with the expected one. Failures are compared as whole MermaidError values, message and line
 * together. Transitions that touch a composite need a second check, because the record of their
 * moved ends lies beside the flowchart in the StateDiagram.
 */
#include "Mermaid/State/StateParser.h"

#include "Mermaid/ChartSummary.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ThrownError.h"

#include <gtest/gtest.h>

using namespace mermaid;
using mermaid::test::summary;

namespace {

// Keeps only the flowchart, so a test that also needs compositeEnds has to call the parser itself.
QString parsed(const QString &source)
{
    return summary(StateParser::parse(source).flowchart);
}

std::optional<MermaidError> errorOf(const QString &source)
{
    return test::thrownError([&] { StateParser::parse(source); });
}

} // namespace

TEST(StateParserTest, StatementsBecomeStatesTransitionsAndComposites)
{
    // The body is the text after the header line, which the loop below adds to each row.
    struct Case {
        const char *body;
        const char *chart;
    };
    // The expected text runs direction, nodes, edges, then subgraphs. A [*] becomes a start node
    // as a source and an end node as a target, named after the enclosing composite: inside C they
    // are __start_C and __end_C, at the top level __start_ with nothing after it. Both arrows to
    // [*] in C share one __end_C. A state belongs to the place that mentions it first, so A
    // written before P stays outside and the row expects P[B]. A stray closing brace is skipped,
    // and composites still open at the end of the source are kept.
    const Case cases[] = {
        {"", "TB; ; "},
        {"[*] --> A", "TB; __start_=:stateStart A:roundRect; __start_>A solid none/arrow 1"},
        {"state C {\n[*] --> A\nA --> [*]\nB --> [*]\n}",
            "TB; __start_C=:stateStart A:roundRect __end_C=:stateEnd B:roundRect; __start_C>A solid none/arrow 1, "
            "A>__end_C solid none/arrow 1, B>__end_C solid none/arrow 1; C[__start_C,A,__end_C,B]"},
        {"A --> B: go on ", "TB; A:roundRect B:roundRect; A>B solid none/arrow 'go on' 1"},
        {"A --> B:\nA --> B other", "TB; A:roundRect B:roundRect; A>B solid none/arrow 1, A>B solid none/arrow 1"},
        {"--> A", "TB; ; "},
        {"A: one\nA: two\nB:", "TB; A=one|two:roundRect; "},
        {"A\nB something", "TB; A:roundRect B:roundRect; "},
        {"state \"Long name\" as L\nstate \"x\" M", "TB; L=Long name:roundRect; "},
        {"X --> C\nstate C <<choice>>", "TB; X:roundRect C=:stateChoice; X>C solid none/arrow 1"},
        {"state C <<choice>>\nX --> C\nstate C", "TB; C=:stateChoice X:roundRect; X>C solid none/arrow 1"},
        {"state F <<fork\nstate J <<fork>\nstate K <<join>>", "TB; F=:stateForkJoin J:roundRect K=:stateForkJoin; "},
        {"A\nstate P {\nA\nB\n}", "TB; A:roundRect B:roundRect; ; P[B]"},
        {"}\nstate P {\nstate Q {\nA\n}", "TB; A:roundRect; ; P[]{Q} Q[A]^P"},
        // A statement may follow a "{" on its line; text after a transition's target is ignored.
        {"state P { A --> B } C", "TB; A:roundRect B:roundRect; A>B solid none/arrow 1; P[A,B]"},
        {"state P {\nA\n} B", "TB; A:roundRect B:roundRect; ; P[A]"},
        {"state P { state Q {\nA\n} } B;", "TB; A:roundRect B:roundRect; ; P[]{Q} Q[A]^P"},
        {"direction LR\ndirection TD", "LR; ; "},
        {"note right of A: hi", "TB; A:roundRect __note1=hi:note; A>__note1 invisible none/none 1"},
        {"note left of A\n  line one\n\nline two\nEND NOTE\nnote right of B: x",
            "TB; A:roundRect __note1=line one|line two:note B:roundRect __note2=x:note; "
            "__note1>A invisible none/none 1, B>__note2 invisible none/none 1"},
        {"note right of A\nnever closed", "TB; A:roundRect __note1=never closed:note; A>__note1 invisible none/none 1"},
        {"note floating\nA --> B\nend note\nC", "TB; C:roundRect; "},
        {"note \"with\" as N1: x\nnote right of: y\nnote right of A:", "TB; ; "},
        {"classDef x fill:red\nclass A x\nstyle A x\nhide empty\nscale 2\naccTitle: t\naccDescr: d\n--\nA:::warm --> B",
            "TB; A:roundRect B:roundRect; A>B solid none/arrow 1"},
        {"A --> B;", "TB; A:roundRect B:roundRect; A>B solid none/arrow 1"},
    };
    // The header is deliberately untidy: a blank line before it, an indent, and an LR after the
    // keyword. That LR has no effect, since rows without a direction statement still expect TB.
    for (const Case &c : cases)
        EXPECT_EQ(
            parsed(QStringLiteral("\n  stateDiagram-v2 LR\n") + QString::fromUtf8(c.body)), QString::fromUtf8(c.chart))
            << c.body;
    // A direction inside a composite belongs to that composite alone; the chart around it stays
    // TB.
    const StateDiagram nested = StateParser::parse(QStringLiteral("stateDiagram\nstate P {\ndirection LR\nA\n}"));
    EXPECT_EQ(nested.flowchart.subgraphs.value("P").direction, FlowDirection::LR);
    EXPECT_EQ(nested.flowchart.direction, FlowDirection::TB);
    // The keyword is accepted in upper case and without the -v2 suffix, and a header with nothing
    // below it is a valid, empty diagram.
    EXPECT_EQ(parsed(QStringLiteral("STATEDIAGRAM")), QStringLiteral("TB; ; "));
}

TEST(StateParserTest, ArrowsWithoutSpacesReadAsTheirSpacedTwins)
{
    // The left side is the tight form, the right side the spaced form that must parse to the same
    // chart.
    const char *const pairs[][2] = {
        {"A-->B", "A --> B"},
        {"[*]-->A", "[*] --> A"},
        {"A:::c-->B: go", "A:::c --> B: go"},
        {"A-->[*]", "A --> [*]"},
        {"a-b", "a-b"},
    };
    for (const auto &pair : pairs) {
        EXPECT_EQ(parsed(QStringLiteral("stateDiagram-v2\n") + QString::fromUtf8(pair[0])),
            parsed(QStringLiteral("stateDiagram-v2\n") + QString::fromUtf8(pair[1])))
            << pair[0];
    }
    // The a-b pair above is identical on both sides and only shows that the text parses the same
    // twice. This line fixes the result: a single hyphen is part of the id, giving one node and no
    // edge.
    EXPECT_EQ(parsed(QStringLiteral("stateDiagram-v2\na-b")), QStringLiteral("TB; a-b:roundRect; "));
}

TEST(StateParserTest, MistakesAreReportedOnTheirLine)
{
    struct Case {
        const char *source;
        MermaidError error;
    };
    const Case cases[] = {
        {"", MermaidError::parse(QStringLiteral("Empty state diagram source"), 0)},
        {"\n \n", MermaidError::parse(QStringLiteral("Empty state diagram source"), 0)},
        {"\nflowchart LR", MermaidError::parse(QStringLiteral("Expected `stateDiagram-v2`"), 2)},
        {"[*] --> A", MermaidError::parse(QStringLiteral("Expected `stateDiagram-v2`"), 1)},
        {"stateDiagram-v2\n\nA -->", MermaidError::parse(QStringLiteral("Transition has no destination"), 3)},
        {"stateDiagram-v2\nA --> 1", MermaidError::parse(QStringLiteral("Transition has no destination"), 2)},
    };
    // An empty optional never equals an error, so a row whose source parses without throwing fails
    // too.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.source)), c.error) << c.source;
}

TEST(StateParserTest, CompositesEndAsSubgraphsWithTheirTransitionsMovedInside)
{
    // The ends map goes from an edge's index in the finished flowchart to the composites its start
    // and end were written on; nullopt marks an end that was not moved.
    struct Case {
        const char *body;
        const char *chart;
        QHash<int, StateCompositeEnds> ends;
    };
    const QString P = QStringLiteral("P");
    // A transition on a composite is attached to a node inside it. With P holding A and B, X --> P
    // becomes X>A as edge 0 with P recorded at its end, and P --> Y becomes A>Y as edge 1 with P
    // at its start. If the first node lies deeper, as with A in Q in P, the edge goes there but P
    // is still recorded. An empty composite has no node to offer, so its transitions are dropped.
    // A quoted name wins over a later description.
    const Case cases[] = {
        {"A --> B", "TB; A:roundRect B:roundRect; A>B solid none/arrow 1", {}},
        {"state P {\nA\nB\n}\nX --> P\nP --> Y",
            "TB; A:roundRect B:roundRect X:roundRect Y:roundRect; X>A solid none/arrow 1, A>Y solid none/arrow 1; "
            "P[A,B]",
            {{0, {std::nullopt, P}}, {1, {P, std::nullopt}}}},
        // A transition written on the composite before it was opened leaves no node behind.
        {"X --> P\nstate P {\n[*] --> A\n}",
            "TB; X:roundRect __start_P=:stateStart A:roundRect; X>__start_P solid none/arrow 1, __start_P>A solid "
            "none/arrow 1; P[__start_P,A]",
            {{0, {std::nullopt, P}}}},
        {"state P {\nstate Q {\nA\n}\n}\nX --> P", "TB; A:roundRect X:roundRect; X>A solid none/arrow 1; P[]{Q} Q[A]^P",
            {{0, {std::nullopt, P}}}},
        {"state E {\n}\nX --> E\nE --> E", "TB; X:roundRect; ; E[]", {}},
        {"P: Described\nstate P {\nA\n}", "TB; A:roundRect; ; P=Described[A]", {}},
        {"state P {\nA\n}\nP: Later", "TB; A:roundRect; ; P=Later[A]", {}},
        {"state \"Quoted\" as P {\nA\n}\nP: Other", "TB; A:roundRect; ; P=Quoted[A]", {}},
    };
    for (const Case &c : cases) {
        const StateDiagram diagram
            = StateParser::parse(QStringLiteral("stateDiagram-v2\n") + QString::fromUtf8(c.body));
        EXPECT_EQ(summary(diagram.flowchart), QString::fromUtf8(c.chart)) << c.body;
        // The whole map is compared, so an entry for an edge that was never moved fails the row as
        // surely as a missing one.
        EXPECT_EQ(diagram.compositeEnds, c.ends) << c.body;
    }
}
