/*
 * Parses flowchart text and compares the outcome with short strings, so that one table row can
 * state a whole chart. Text that parses is turned into a summary of its direction, nodes, edges
 * and subgraphs; text that does not must yield a certain error with a certain line number. The
 * tables also record where the parser is lenient: several unreadable statements are cut short
 * without an error. A change to the summary's format would alter the expected strings here as
 * well.
 */
#include "Mermaid/Flowchart/FlowchartParser.h"

#include "Mermaid/ChartSummary.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/ParserText.h"
#include "Mermaid/ThrownError.h"

#include <gtest/gtest.h>

using namespace mermaid;
using mermaid::test::summary;

namespace {

// Parts are separated by semicolons: direction, nodes, edges, then subgraphs if there are some. A
// node's label is shown when it differs from the ID, and an edge ends with its length.
QString parsed(const QString &source)
{
    return summary(FlowchartParser::parse(source));
}

// Returns the error as an optional. An empty one equals no MermaidError, so a source that parses
// after all fails the comparison instead of passing unnoticed.
std::optional<MermaidError> errorOf(const QString &source)
{
    return test::thrownError([&] { FlowchartParser::parse(source); });
}

} // namespace

TEST(FlowchartParserTest, StatementsBecomeNodesAndEdges)
{
    struct Case {
        const char *source;
        const char *chart;
    };
    // Arrows the parser does not know, such as === or ~~~, end the statement quietly after its
    // first node. In ---oak the o is taken as a circle head, which leaves ak as the target.
    // Lengths count the extra strokes: --> is 1, ---> is 2, and the very long arrow stops at 10. A
    // label still equal to the ID can be replaced later, while a different one stays. A %% starts
    // a comment even inside quotes, leaving an unclosed bracket and a bare A; a semicolon inside
    // quotes does not split.
    const Case cases[] = {
        {"graph TD\nA --> B", "TB; A:rect B:rect; A>B solid none/arrow 1"},
        {"flowchart LR\nA", "LR; A:rect; "},
        {"graph BT A --> B", "BT; A:rect B:rect; A>B solid none/arrow 1"},
        {"graph td", "TB; ; "},
        {"graph\nA[Start] --> B{Is it?}", "TB; A=Start:rect B=Is it?:rhombus; A>B solid none/arrow 1"},
        {"graph\nA -->|yes| B", "TB; A:rect B:rect; A>B solid none/arrow 'yes' 1"},
        {"graph\nA -- yes --> B", "TB; A:rect B:rect; A>B solid none/arrow 'yes' 1"},
        {"graph\nA -->|| B", "TB; A:rect B:rect; A>B solid none/arrow '' 1"},
        {"graph\nA -- --> B", "TB; A:rect B:rect; A>B solid none/arrow 1"},
        {"graph\nA -. maybe -.-> B", "TB; A:rect B:rect; A>B dotted none/arrow 'maybe' 1"},
        {"graph\nA -. maybe .-> B", "TB; A:rect B:rect; A>B dotted none/arrow 'maybe' 1"},
        {"graph\nA == big ==> B", "TB; A:rect B:rect; A>B thick none/arrow 'big' 1"},
        {"graph\nA --- B", "TB; A:rect B:rect; A>B solid none/none 1"},
        {"graph\nA ---|note| B", "TB; A:rect B:rect; A>B solid none/none 'note' 1"},
        {"graph\nA === B", "TB; A:rect; "},
        {"graph\nA -.- B", "TB; A:rect; "},
        {"graph\nA ~~~ B", "TB; A:rect; "},
        {"graph\nA o--o B", "TB; A:rect; "},
        {"graph\nA <-- B", "TB; A:rect; "},
        {"graph\nA <--> B", "TB; A:rect B:rect; A>B solid arrow/arrow 1"},
        {"graph\nA --o B --x C", "TB; A:rect B:rect C:rect; A>B solid none/circle 1, B>C solid none/cross 1"},
        {"graph\nA ---oak", "TB; A:rect ak:rect; A>ak solid none/circle 2"},
        {"graph\nA ---> B\nC -..-> D\nE ===> F\nG ---- H",
            "TB; A:rect B:rect C:rect D:rect E:rect F:rect G:rect H:rect; A>B solid none/arrow 2, "
            "C>D dotted none/arrow 2, E>F thick none/arrow 2, G>H solid none/none 2"},
        {"graph\nA & B --> C & D",
            "TB; A:rect B:rect C:rect D:rect; A>C solid none/arrow 1, A>D solid none/arrow 1, "
            "B>C solid none/arrow 1, B>D solid none/arrow 1"},
        {"graph\nA --> B --> C", "TB; A:rect B:rect C:rect; A>B solid none/arrow 1, B>C solid none/arrow 1"},
        {"graph\nA:::hot --> B", "TB; A:rect B:rect; A>B solid none/arrow 1"},
        {"graph\nA[One]\nA(Two)", "TB; A=One:rect; "},
        {"graph\nA\nA(Two)", "TB; A=Two:roundRect; "},
        {"graph\nA(A)\nA[Two]", "TB; A=Two:roundRect; "},
        {"graph\nA[]", "TB; A=:rect; "},
        {"graph\nstyle A fill:#f9f\nclassDef hot fill:#f00\nclass A hot\nclick A call\nlinkStyle 0 stroke:#f00\n"
         "accTitle: Title\naccDescr: Words",
            "TB; ; "},
        {"graph\nA --> B %% note", "TB; A:rect B:rect; A>B solid none/arrow 1"},
        {"graph\nB%%note", "TB; B:rect; "},
        {"graph\nA[\"a %% b\"]", "TB; A:rect; "},
        {"graph\nA[\"x;y\"];B", "TB; A=x;y:rect B:rect; "},
        {"graph\ndirection LR", "LR; ; "},
        {"graph\nA --> B\nA --> B", "TB; A:rect B:rect; A>B solid none/arrow 1, A>B solid none/arrow 1"},
        {"graph\nA -------------------------> B", "TB; A:rect B:rect; A>B solid none/arrow 10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parsed(QString::fromUtf8(c.source)), QString::fromUtf8(c.chart)) << c.source;
}

TEST(FlowchartParserTest, ArrowsWithoutSpacesReadAsTheirSpacedTwins)
{
    // Both texts of a pair are parsed and their summaries compared, so this shows that spaces make
    // no difference, not what the arrows mean. In my-node-->db a single hyphen belongs to the ID
    // and two in a row begin the arrow.
    const char *const pairs[][2] = {
        {"A-->B", "A --> B"},
        {"A---B", "A --- B"},
        {"A-.->B", "A -.-> B"},
        {"A--yes-->B", "A -- yes --> B"},
        {"A-->|yes|B", "A -->|yes| B"},
        {"A:::hot-->B", "A:::hot --> B"},
        {"my-node-->db", "my-node --> db"},
        {"A-->B-->C", "A --> B --> C"},
        {"A==>B", "A ==> B"},
        {"a-b", "a-b"},
        {"_x-1.y", "_x-1.y"},
    };
    for (const auto &pair : pairs) {
        const QString unspaced = parsed(QStringLiteral("flowchart LR\n") + QString::fromUtf8(pair[0]));
        EXPECT_EQ(unspaced, parsed(QStringLiteral("flowchart LR\n") + QString::fromUtf8(pair[1]))) << pair[0];
    }
    // A semicolon ends the header just as a line break does.
    EXPECT_EQ(
        parsed(QStringLiteral("flowchart LR;A-->B")), QStringLiteral("LR; A:rect B:rect; A>B solid none/arrow 1"));
    // Spelled out in full to show that the hyphen gives one node named a-b and no edge.
    EXPECT_EQ(parsed(QStringLiteral("graph\na-b")), QStringLiteral("TB; a-b:rect; "));
}

TEST(FlowchartParserTest, SubgraphsNestAndKeepTheirFirstMembers)
{
    struct Case {
        const char *source;
        const char *chart;
    };
    // A subgraph reads as id=title[nodes]{children}^parent, and the title is left out when it
    // equals the ID. Nodes are listed with the innermost subgraph alone: A is in inner and not in
    // outer. Without an ID a name is made from a running number, with any quoted or bracketed text
    // as title. Round brackets and further words after an ID are ignored. A direction inside a
    // subgraph leaves the chart's own direction at TB.
    const Case cases[] = {
        {"graph\nsubgraph outer\nsubgraph inner\nA\nend\nB\nend",
            "TB; A:rect B:rect; ; outer[B]{inner} inner[A]^outer"},
        {"graph\nsubgraph\nend\nsubgraph \"Quoted\"\nend\nsubgraph [Title]\nend",
            "TB; ; ; __subgraph1=(none)[] __subgraph2=Quoted[] __subgraph3=Title[]"},
        {"graph\nsubgraph one[Title]\nend\nsubgraph two [Two]\nend\nsubgraph three[(Cyl)]\nend",
            "TB; ; ; one=Title[] two=Two[] three=Cyl[]"},
        {"graph\nsubgraph one(Title)\nend\nsubgraph two words here\nend\nsubgraph three \"Q\"\nend\nsubgraph "
         "four[Open\nend",
            "TB; ; ; one[] two[] three=Q[] four=[]"},
        // A node keeps the first subgraph it was placed in; one met first at top level moves in.
        {"graph\nsubgraph s\nA\nend\nsubgraph t\nA\nend", "TB; A:rect; ; s[A] t[]"},
        {"graph\nA\nsubgraph s\nA\nend\nA", "TB; A:rect; ; s[A]"},
        // Re-opening keeps the first title; a stray end changes nothing.
        {"graph\nend\nsubgraph s [First]\nend\nsubgraph s [Second]\nend", "TB; ; ; s=First[]"},
        {"graph\nsubgraph s\ndirection LR\nA --> B\nend", "TB; A:rect B:rect; A>B solid none/arrow 1; s[A,B]"},
        // Re-opened in reverse order, two subgraphs become each other's parent.
        {"graph\nsubgraph a\nsubgraph b\nend\nend\nsubgraph b\nsubgraph a\nend\nend", "TB; ; ; a[]{b}^b b[]{a}^a"},
        {"graph\nsubgraph a\nsubgraph a\nend\nend", "TB; ; ; a[]{a}^a"},
        // An open subgraph keeps the parent of its creation but is not listed as a child.
        {"graph\nsubgraph a\nsubgraph b\nA", "TB; A:rect; ; a[] b[A]^a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parsed(QString::fromUtf8(c.source)), QString::fromUtf8(c.chart)) << c.source;
    // The summary does not show a subgraph's direction, so it is read from the parsed chart. Lower
    // case is accepted here.
    EXPECT_EQ(
        FlowchartParser::parse(QStringLiteral("graph\nsubgraph s\ndirection rl\nend")).subgraphs.value("s").direction,
        FlowDirection::RL);
}

TEST(FlowchartParserTest, MistakesAreReportedOnTheirLine)
{
    struct Case {
        const char *source;
        MermaidError error;
    };
    // Lines count from 1 and include blank ones; 0 stands for a source with no text at all. An ID
    // cannot begin with a digit, so `A --> 1` has no destination. Pipes do not protect a semicolon
    // the way quotes do: `A -->|a;b| B` is split after the a, which leaves an arrow leading
    // nowhere. An unknown header word is reported in lower case.
    const Case cases[] = {
        {"", MermaidError::parse(QStringLiteral("Empty flowchart source"), 0)},
        {"\n  \n\t", MermaidError::parse(QStringLiteral("Empty flowchart source"), 0)},
        {"\n\n123", MermaidError::parse(QStringLiteral("Expected `flowchart` or `graph`"), 3)},
        {"Sequence x", MermaidError::parse(QStringLiteral("Expected `flowchart` or `graph`, got `sequence`"), 1)},
        {"graph\n\nA -->", MermaidError::parse(QStringLiteral("Edge has no destination"), 3)},
        {"graph\nA --> 1", MermaidError::parse(QStringLiteral("Edge has no destination"), 2)},
        {"graph\nA -->|a;b| B", MermaidError::parse(QStringLiteral("Edge has no destination"), 2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.source)), c.error) << c.source;
    // Unclosed brackets and quotes are forgiven.
    EXPECT_EQ(parsed(QStringLiteral("graph\nA[open --> B\nC[\"q --> D")), QStringLiteral("TB; A:rect C:rect; "));
}

TEST(FlowchartParserTest, GroupsCannotMakeMoreThanTheEdgeLimit)
{
    // 71 × 71 nodes joined by one arrow would make 5,041 edges from a few hundred characters.
    QStringList side;
    for (int i = 0; i < 71; ++i)
        side.append(QStringLiteral("n%1").arg(i));
    const QString group = side.join(QStringLiteral(" & "));
    EXPECT_EQ(errorOf(QStringLiteral("graph\n%1 --> %1").arg(group)), MermaidError::parse(tooManyEdgesMessage(), 2));
    EXPECT_EQ(tooManyEdgesMessage(), QStringLiteral("Too many edges (more than 5000)"));
    // 70 × 70 = 4,900 still fits.
    side.removeLast();
    const QString smaller = side.join(QStringLiteral(" & "));
    // One node fewer per side drops the product below the limit, and the edges must then all be
    // there.
    EXPECT_EQ(FlowchartParser::parse(QStringLiteral("graph\n%1 --> %1").arg(smaller)).edges.size(), 4900u);
}

TEST(FlowchartParserTest, DirectionsAndShapesConvertFromTheirExactNames)
{
    EXPECT_EQ(flowDirectionFromRawValue(QStringLiteral("RL")), FlowDirection::RL);
    // These conversions are stricter than the parser, which reads "td" in a header as TB. Here the
    // case must match, and TD is no name of its own but another spelling that the parser resolves.
    EXPECT_EQ(flowDirectionFromRawValue(QStringLiteral("lr")), std::nullopt);
    EXPECT_EQ(flowDirectionFromRawValue(QStringLiteral("TD")), std::nullopt);
    EXPECT_EQ(flowNodeShapeFromRawValue(QStringLiteral("trapezoidInv")), FlowNodeShape::trapezoidInv);
    EXPECT_EQ(flowNodeShapeFromRawValue(QStringLiteral("Rect")), std::nullopt);
    EXPECT_EQ(rawValue(FlowNodeShape::note), QStringLiteral("note"));
}
