/*
 * Runs a Scanner over short literal strings and checks the value each read returns and, in nearly
 * every case, where pos stands afterwards. The table tests give each read a fresh Scanner, because
 * a successful read moves pos and the next one would start from there. A read that fails is
 * expected to leave pos at 0, so a caller can try another reader at the same place. Positions
 * count whole characters, so a letter and its combining mark are one step.
 */
#include "Mermaid/Core/Scanner.h"
#include "Mermaid/Printers.h"

#include <gtest/gtest.h>

using namespace mermaid;

TEST(ScannerTest, IdentifiersStartWithALetterOrUnderscore)
{
    struct Case {
        const char *text;
        std::optional<QString> plain;
        qsizetype plainEnd;
        std::optional<QString> node;
    };
    // The two readers differ on hyphens that begin a link. In "A-->B" readIdentifier takes "A--"
    // and stops at ">", while readNodeIdentifier gives "A" and leaves the arrow. A hyphen with a
    // word after it stays in both, as in "a-b".
    const Case cases[] = {
        {"_x-1.y rest", "_x-1.y", 6, "_x-1.y"},
        {"1abc", std::nullopt, 0, std::nullopt},
        {"A-->B", "A--", 3, "A"},
        {"A-.->B", "A-.-", 4, "A"},
        {"my-node-->db", "my-node--", 9, "my-node"},
        {"a-b", "a-b", 3, "a-b"},
        {"svc.api", "svc.api", 7, "svc.api"},
        {"flowchart-elk", "flowchart-elk", 13, "flowchart-elk"},
        {"日本語½ x", "日本語½", 4, "日本語½"},
        {"éte", "éte", 3, "éte"},
        {"ϴ2", "ϴ2", 2, "ϴ2"},
        {"-x", std::nullopt, 0, std::nullopt},
        {"", std::nullopt, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        Scanner plain(QString::fromUtf8(c.text));
        EXPECT_EQ(plain.readIdentifier(), c.plain) << c.text;
        EXPECT_EQ(plain.pos, c.plainEnd) << c.text;
        Scanner node(QString::fromUtf8(c.text));
        EXPECT_EQ(node.readNodeIdentifier(), c.node) << c.text;
    }
    // A combining mark makes one character with its letter.
    Scanner combined(QStringLiteral("e\u0301x"));
    EXPECT_EQ(combined.readIdentifier(), QStringLiteral("e\u0301x"));
    // The text holds three UTF-16 units, yet the end is 2.
    EXPECT_EQ(combined.pos, 2);
}

TEST(ScannerTest, SpacesAndLookahead)
{
    // Space and tab are skipped, but the no-break space stops the skip at 2. A line break stops it
    // too, as the next case shows.
    Scanner spaces(QStringLiteral(" \t\u00a0x"));
    spaces.skipSpaces();
    EXPECT_EQ(spaces.pos, 2);
    Scanner lineBreak(QStringLiteral(" \nx"));
    lineBreak.skipSpaces();
    EXPECT_EQ(lineBreak.pos, 1);

    Scanner colons(QStringLiteral("::"));
    EXPECT_FALSE(colons.peekString(QStringLiteral(":::")));
    EXPECT_TRUE(colons.peekString(QStringLiteral("::")));
    EXPECT_TRUE(colons.peekString(QString()));
    colons.pos = 2;
    EXPECT_TRUE(colons.peekString(QString()));
    EXPECT_EQ(colons.pos, 2);
    // "[" with a combining mark is not "[".
    Scanner marked(QStringLiteral("[\u0301x]"));
    EXPECT_FALSE(marked.peekString(QStringLiteral("[")));
    EXPECT_FALSE(marked.readBracketGroup());
}

TEST(ScannerTest, QuotedStringsTakeEscapesAndMayBeUnclosed)
{
    struct Case {
        const char *text;
        std::optional<QString> result;
        qsizetype pos;
    };
    // A backslash is dropped and the character after it is kept as it stands, so \n gives the
    // letter n, not a line break. Without a closing quote the rest of the text is the result, and
    // a backslash with nothing after it is kept.
    const Case cases[] = {
        {R"("a\"b" rest)", "a\"b", 6},
        {R"("open)", "open", 5},
        {R"("a\\b\n")", "a\\bn", 8},
        {R"("end\)", "end\\", 5},
        {R"(x")", std::nullopt, 0},
    };
    for (const Case &c : cases) {
        Scanner scanner(QString::fromUtf8(c.text));
        EXPECT_EQ(scanner.readQuotedString(), c.result) << c.text;
        EXPECT_EQ(scanner.pos, c.pos) << c.text;
    }
}

TEST(ScannerTest, BracketGroupsGiveShapeAndLabel)
{
    struct Case {
        const char *text;
        std::optional<FlowNodeShape> shape;
        QString label;
        qsizetype pos;
    };
    // The closing mark must match the opening one: "((x)" fails rather than falling back to a
    // round rectangle. The first closer outside quotes ends the group, so "(a (b) c)" stops at 6
    // with the label "a (b". For slanted shapes the closing slash helps to pick the shape. Labels
    // lose their outer spaces and their quotes.
    const Case cases[] = {
        {"(((Start)))", FlowNodeShape::doubleCircle, "Start", 11},
        {"((x))", FlowNodeShape::circle, "x", 5},
        {"((x)", std::nullopt, "", 0},
        {"([pill])", FlowNodeShape::stadium, "pill", 8},
        {"[[sub]]", FlowNodeShape::subroutine, "sub", 7},
        {"[(db)]", FlowNodeShape::cylinder, "db", 6},
        {"[/ in /]", FlowNodeShape::parallelogramFwd, "in", 8},
        {"[/ in \\]", FlowNodeShape::trapezoid, "in", 8},
        {"[\\ out \\]", FlowNodeShape::parallelogramBack, "out", 9},
        {"[\\ out /]", FlowNodeShape::trapezoidInv, "out", 9},
        {"[/a/b/]", FlowNodeShape::parallelogramFwd, "a/b", 7},
        {"{{hex}}", FlowNodeShape::hexagon, "hex", 7},
        {"[ Hi ]", FlowNodeShape::rect, "Hi", 6},
        {"[]", FlowNodeShape::rect, "", 2},
        {"(a (b) c)", FlowNodeShape::roundRect, "a (b", 6},
        {"{Is it?}", FlowNodeShape::rhombus, "Is it?", 8},
        {">flag]", FlowNodeShape::asymmetric, "flag", 6},
        {R"([ "Hi" there ])", FlowNodeShape::rect, "Hi there", 14},
        {R"(["x]y"])", FlowNodeShape::rect, "x]y", 7},
        // No escapes inside a bracket group: every double quote opens or closes a quoted part.
        {R"(["a \"b\" c"])", FlowNodeShape::rect, "a \\b\\ c", 13},
        {"[", std::nullopt, "", 0},
        {"[/ open", std::nullopt, "", 0},
        {"x", std::nullopt, "", 0},
        {"", std::nullopt, "", 0},
    };
    for (const Case &c : cases) {
        Scanner scanner(QString::fromUtf8(c.text));
        const auto group = scanner.readBracketGroup();
        // Must be an ASSERT: it guarantees that c.shape holds a value wherever group does, before
        // both are dereferenced below.
        ASSERT_EQ(group.has_value(), c.shape.has_value()) << c.text;
        if (group) {
            EXPECT_EQ(group->first, *c.shape) << c.text;
            EXPECT_EQ(group->second, c.label) << c.text;
        }
        EXPECT_EQ(scanner.pos, c.pos) << c.text;
    }
}
