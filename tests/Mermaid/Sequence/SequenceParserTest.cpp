/*
 * Checks the sequence diagram parser by turning the model it builds into one line of text and
 * comparing that with an expected string. The line holds the actors, a semicolon and the
 * statements, with a group's statements in brackets and its branches separated by bars: "A B; A>B
 * solid/open 'x'" is one message between two actors. Most tests are tables of body and summary,
 * run by a helper that puts the header line in front. Errors are compared by message and line
 * number, and the last test covers deep nesting and the independence of copies.
 */
#include "Mermaid/Sequence/SequenceParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Printers.h"
#include "Mermaid/Sequence/SequenceSummary.h"
#include "Mermaid/ThrownError.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <optional>

using namespace mermaid;
using mermaid::test::sequenceSummary;

namespace {

QString sequenceParserTestParsed(const QString &body)
{
    return sequenceSummary(SequenceParser::parse(QStringLiteral("sequenceDiagram\n") + body));
}

// Takes the whole source, header included, because the header and the line numbers are under test
// themselves. The result is empty when parsing succeeds.
std::optional<MermaidError> sequenceParserTestError(const QString &source)
{
    return test::thrownError([&] { SequenceParser::parse(source); });
}

struct SequenceParserTestCase {
    const char *body;
    const char *model;
};

void sequenceParserTestCheck(const std::vector<SequenceParserTestCase> &cases)
{
    for (const SequenceParserTestCase &c : cases)
        EXPECT_EQ(sequenceParserTestParsed(QString::fromUtf8(c.body)), QString::fromUtf8(c.model)) << c.body;
}

} // namespace

TEST(SequenceParserTest, ActorsAreRegisteredOnceInOrderOfFirstMention)
{
    // The first mention settles an actor's label and kind, so a later "participant A as Alice" or
    // "actor B" changes nothing. Activations and notes register actors just as messages do. The
    // line with a tab after ACTOR adds no actor, which is why W is absent from the expected
    // summary.
    sequenceParserTestCheck({
        {"", "; "},
        {"participant A as Alice\nA->>B: hi", "A=Alice B; A>B solid/solid 'hi'"},
        {"A->>B: hi\nparticipant A as Alice\nactor B", "A B; A>B solid/solid 'hi'"},
        {"actor U\nParticipant V AS \"Vee\" \n  ACTOR\tW", "U:actor V=Vee; "},
        {"participant \"Alice Smith\" as A", "Alice Smith=A; "},
        {"participant \"say \\\"hi\\\"\"", "say \"hi\"; "},
        {"participant node-1.b trailing words", "node-1.b; "},
        {"participant Ünïcødé_x as 日本", "Ünïcødé_x=日本; "},
        {"activate C\ndeactivate D\nNote over E, F: x", "C D E F; activate C, deactivate D, note over E,F 'x'"},
        // Keywords are whole words at the start of the line; everything else may be a message.
        {"participantX->>B: x\nactors->>B: y",
            "participantX B actors; participantX>B solid/solid 'x', actors>B solid/solid 'y'"},
    });
    const SequenceAST ast = SequenceParser::parse(QStringLiteral("sequenceDiagram\nC->>A: x\nparticipant B"));
    ASSERT_EQ(ast.actorIndex.size(), 3);
    // The index must lead from each id to its own place in the vector. The fallback of -1 equals
    // no position, so a missing id fails as well.
    for (int index = 0; index < int(ast.actors.size()); ++index)
        EXPECT_EQ(ast.actorIndex.value(ast.actors[size_t(index)].id, -1), index);
}

TEST(SequenceParserTest, MessagesReadArrowsMarksAndText)
{
    // One plus or minus after the arrow is a mark, and anything after it belongs to the receiver:
    // "A->>+ -B" goes to an actor called -B. In "my-xylo->>B" the "-x" comes before the "->>", so
    // the sender is "my" and the receiver "ylo->>B".
    sequenceParserTestCheck({
        {"A->B: x\nA->>B: x\nA-->B: x\nA-->>B: x",
            "A B; A>B solid/open 'x', A>B solid/solid 'x', A>B dashed/open 'x', A>B dashed/solid 'x'"},
        {"A-xB: x\nA--xB: x\nA-)B: x\nA--)B: x",
            "A B; A>B solid/cross 'x', A>B dashed/cross 'x', A>B solid/async 'x', A>B dashed/async 'x'"},
        {"A->>+B: call\nB-->>-A: done", "A B; A>B solid/solid 'call' +, B>A dashed/solid 'done' -"},
        {"A->>+ -B: x", "A -B; A>-B solid/solid 'x' +"},
        {"A->>B:\nA->B: x: y\n\"A\" ->> \" B \" :  spaced  ",
            "A B; A>B solid/solid, A>B solid/open 'x: y', A>B solid/solid 'spaced'"},
        {"A->A: self", "A; A>A solid/open 'self'"},
        // The leftmost arrow wins, even inside a name.
        {"my-xylo->>B: hi", "my ylo->>B; my>ylo->>B solid/cross 'hi'"},
        // Not messages: no colon, no sender, no receiver, no arrow, a bare "and".
        {"A->>B\n->>B: x\nA->>: x\nA=>B: x\nand", "; "},
        {"A->>+: x", "; "},
    });
}

TEST(SequenceParserTest, ACombiningMarkMakesACharacterThatIsNoSyntax)
{
    // U+0301 is a combining accent that joins the character before it. An accented ">", colon,
    // plus, quote, comma or space is a different character from the plain one, so the parser has
    // to compare whole characters; comparing code units would find syntax in these lines.
    sequenceParserTestCheck({
        // No arrow, no colon: no message.
        {"A->\u0301>B: x\nA->>B:\u0301x", "; "},
        // No activation mark, no quote to trim, no comma between ids.
        {"A->>+\u0301B: y", "A +\u0301B; A>+\u0301B solid/solid 'y'"},
        {"\"\u0301A->>B: x", "\"\u0301A B; \"\u0301A>B solid/solid 'x'"},
        {"Note over A,\u0301B: n", "A,\u0301B; note over A,\u0301B 'n'"},
        // No keyword: "loop" followed by a marked space is a line like any other.
        {"loop \u0301x\nA->>B: y", "A B; A>B solid/solid 'y'"},
        {"participant A as \u0301B", "A; "},
    });
    EXPECT_EQ(sequenceParserTestError(QStringLiteral("sequenceDiagram\nNote over A:\u0301 x")),
        MermaidError::parse(QStringLiteral("Malformed `Note` line"), 2));
}

TEST(SequenceParserTest, NotesTakeTheirPlacement)
{
    // Blank entries between commas drop out and "over" may name nobody, while "left of" without a
    // name registers an actor with an empty id. The İ matters because its full lowercase form is
    // longer than the letter itself: positions found in a lowercased copy would not fit the
    // original line.
    sequenceParserTestCheck({
        {"Note left of A: one\nnote RIGHT OF B : two words ", "A B; note left A 'one', note right B 'two words'"},
        {"Note over A,B: shared\nNote over B, ,C: x\nNote over: none\nnote over A:",
            "A B C; note over A,B 'shared', note over B,C 'x', note over  'none', note over A ''"},
        {"Note left of : x", "''; note left '' 'x'"},
        {"Note right of B: a: b", "B; note right B 'a: b'"},
        // Keywords are tested lowercased; ids and labels are cut from the line as written.
        {"NOTE LEFT OF İstanbul: Ünder\nALT Öffnen\nend", "İstanbul; note left İstanbul 'Ünder', alt 'Öffnen' []"},
    });
}

TEST(SequenceParserTest, GroupsNestAndCollectTheirStatements)
{
    // In "alt a, loop L, else b" the innermost group is the loop, so the "else" is dropped. A
    // "critical" block is no group, so an "else" inside it reaches the alt around it. Such blocks
    // still use up one "end" each; otherwise the end of a rect would close the loop around it.
    sequenceParserTestCheck({
        {"loop Every minute\nA->>B: ping\nB-->>A: pong\nend",
            "A B; loop 'Every minute' [A>B solid/solid 'ping', B>A dashed/solid 'pong']"},
        {"alt ok\nA->>B: x\nelse failed\nA->>B: y\nEnd\nA->>B: z",
            "A B; alt 'ok' [A>B solid/solid 'x'] | 'failed' [A>B solid/solid 'y'], A>B solid/solid 'z'"},
        {"par\nA->>B: x\nand B\nA->>C: y\nand\nend", "A B C; par '' [A>B solid/solid 'x'] | 'B' [A>C solid/solid 'y']"},
        {"opt\nelse x\nand y\nend", "; opt '' []"},
        {"loop L\nalt a\nelse\nopt o\nA->>B: x\nend\nend\nend",
            "A B; loop 'L' [alt 'a' [] | '' [opt 'o' [A>B solid/solid 'x']]]"},
        // Branch lines act on the innermost group only; surplus ends change nothing.
        {"alt a\nloop L\nelse b\nend\nend\nend\nelse c", "; alt 'a' [loop 'L' []]"},
        // Groups left open are closed at the end, innermost first.
        {"loop L\nA->>B: x\nalt a\nA->>B: y", "A B; loop 'L' [A>B solid/solid 'x', alt 'a' [A>B solid/solid 'y']]"},
        // Blocks that draw nothing are read through; their end closes only them.
        {"loop L\nrect rgb(0, 0, 0)\nA->>B: in\nend\nA->>B: still in loop\nend",
            "A B; loop 'L' [A>B solid/solid 'in', A>B solid/solid 'still in loop']"},
        {"alt a\ncritical c\nelse b\nA->>B: x\nend\nend", "A B; alt 'a' [] | 'b' [A>B solid/solid 'x']"},
        {"box Blue\nbreak\nA->>B: x", "A B; A>B solid/solid 'x'"},
        // Keywords only as whole words.
        {"PartnerAPI->>Bank: pay\nOptions->>Cache: get\nrectangle->>B: x\nloopy->>B: x\nparser->>db: q\nendless->>B: x",
            "PartnerAPI Bank Options Cache rectangle B loopy parser db endless; PartnerAPI>Bank solid/solid 'pay', "
            "Options>Cache solid/solid 'get', rectangle>B solid/solid 'x', loopy>B solid/solid 'x', "
            "parser>db solid/solid 'q', endless>B solid/solid 'x'"},
    });
}

TEST(SequenceParserTest, IgnoredLinesAndAutonumber)
{
    // These lines register no actor, not even the one that creates C. The word after "autonumber"
    // is not looked at, so "off" turns the numbering on too, even after a message.
    sequenceParserTestCheck({
        {"links A: {\"x\": \"y\"}\nlink A: x @ y\nproperties A: {}\ndetails A: x\ncreate participant C\ndestroy C",
            "; "},
        {"A->>B: x\nautonumber off", "autonumber; A B; A>B solid/solid 'x'"},
        {"autonumberx->>B: x", "autonumberx B; autonumberx>B solid/solid 'x'"},
    });
}

TEST(SequenceParserTest, ErrorsNameTheirLine)
{
    struct Case {
        const char *source;
        const char *message;
        int line;
    };
    const Case cases[] = {
        {"", "Empty sequence diagram", 0},
        {" \n\t\n", "Empty sequence diagram", 0},
        {"\n\nsequenceDiagram autonumber", "Expected `sequenceDiagram` header", 3},
        {"graph TD", "Expected `sequenceDiagram` header", 1},
        {"sequenceDiagram\nparticipant 1st", "Participant requires an id", 2},
        {"sequenceDiagram\n\nactor", "Participant requires an id", 3},
        {"sequenceDiagram\nparticipant \"\" as X", "Participant requires an id", 2},
        {"sequenceDiagram\nNote left of A", "Malformed `Note` line", 2},
        {"sequenceDiagram\nA->>B: x\nNote Above A : x", "Unknown note placement: Above A", 3},
        // The first error ends the parse.
        {"sequenceDiagram\nloop\nNote x: y\nparticipant 1", "Unknown note placement: x", 3},
    };
    for (const Case &c : cases) {
        const std::optional<MermaidError> error = sequenceParserTestError(QString::fromUtf8(c.source));
        ASSERT_TRUE(error) << c.source;
        EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(c.message), c.line)) << c.source;
    }
    EXPECT_EQ(sequenceSummary(SequenceParser::parse(QStringLiteral("  SEQUENCEDIAGRAM \t\n"))), QStringLiteral("; "));
}

TEST(SequenceParserTest, DeepNestingIsParsedCopiedAndFreedOnASmallStack)
{
    // The loops have no "end", so closing them when the source runs out is tested at full depth
    // too. 512 KiB shared by 4000 levels leaves about 131 bytes a level, too little for ordinary
    // recursion.
    QString source = QStringLiteral("sequenceDiagram\n");
    for (int depth = 0; depth < 4000; ++depth)
        source += QStringLiteral("loop\n");
    source += QStringLiteral("A->>B: x\n");
    // Goes down in a loop, since a recursive check would itself exhaust the small stack. Gives the
    // number of nested loops, or -1 if some level holds anything but a single loop or, at the
    // bottom, a single message.
    const auto depthOf = [](const SequenceAST &ast) {
        int depth = 0;
        const std::vector<SequenceStatement> *level = &ast.statements;
        while (level->size() == 1 && std::holds_alternative<SequenceLoop>(level->front().value)) {
            level = &std::get<SequenceLoop>(level->front().value).body;
            ++depth;
        }
        return level->size() == 1 && std::holds_alternative<SequenceMessage>(level->front().value) ? depth : -1;
    };
    bool finished = false;
    ASSERT_TRUE(quorvel::test::runOnSmallStack(512 * 1024, [&] {
        const SequenceAST ast = SequenceParser::parse(source);
        EXPECT_EQ(depthOf(ast), 4000);
        SequenceAST copy = ast;
        EXPECT_EQ(depthOf(copy), 4000);
        // Assigning over a deep model has to free the old tree as well as copy the new one. Both
        // variables are destroyed at the end of the lambda, still on the small stack.
        copy = ast;
        EXPECT_EQ(depthOf(copy), 4000);
        finished = true;
    }));
    EXPECT_TRUE(finished);

    // A copy holds every branch and statement of the original, and outlives it.
    std::optional<SequenceAST> original = SequenceParser::parse(QStringLiteral(
        "sequenceDiagram\nalt a\nloop L\nA->>B: x\nend\nelse b\nNote over A: n\nend\npar\nand c\nB->>A: y"));
    const QString expected = sequenceSummary(*original);
    SequenceStatement copied = original->statements.front();
    const SequenceAST copy = *original;
    // The original goes before the copies are read, so a branch shared with it would not go
    // unnoticed. Its summary had to be taken first.
    original.reset();
    EXPECT_EQ(sequenceSummary(copy), expected);
    EXPECT_EQ(
        sequenceSummary(copied), QStringLiteral("alt 'a' [loop 'L' [A>B solid/solid 'x']] | 'b' [note over A 'n']"));
}
