/*
 * Feeds ER source to the parser and compares the result, flattened to one string by summary(),
 * with the expected text. That string reads "direction; tables; relationships": an alias follows
 * "=", attribute rows stand in braces, and labels and comments in single quotes. The last part is
 * missing when there are no relationships. Many cases show the parser's lenient side, where a line
 * that fits no statement declares a table named after the whole line. Errors are expected only for
 * an empty source or a wrong header.
 */
#include "Mermaid/ER/ERParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ER/ERSummary.h"
#include "Mermaid/ThrownError.h"

#include <gtest/gtest.h>

using namespace mermaid;
using mermaid::test::summary;

namespace {

QString erParsed(const QString &body)
{
    return summary(ERParser::parse(QStringLiteral("erDiagram\n") + body));
}

// Gives no value when parsing succeeds, so callers must check the result before they read it.
std::optional<MermaidError> erErrorOf(const QString &source)
{
    return test::thrownError([&] { ERParser::parse(source); });
}

struct ERParserCase {
    const char *body;
    const char *diagram;
};

// A mismatch prints the body it came from and the remaining cases still run.
void expectERCases(std::initializer_list<ERParserCase> cases)
{
    for (const ERParserCase &item : cases)
        EXPECT_EQ(erParsed(QString::fromUtf8(item.body)), QString::fromUtf8(item.diagram)) << item.body;
}

} // namespace

TEST(ERParserTest, HeaderAndErrors)
{
    // The header matches in any letter case, may follow blank lines and may carry more text after
    // a space. A character attached directly to it, as in "erDiagram;", makes it invalid.
    EXPECT_EQ(summary(ERParser::parse(QStringLiteral("erDiagram"))), QStringLiteral("TB; "));
    EXPECT_EQ(summary(ERParser::parse(QStringLiteral("\n  \n\tERDIAGRAM\nA"))), QStringLiteral("TB; A"));
    EXPECT_EQ(summary(ERParser::parse(QStringLiteral("erDiagram title of it\nA"))), QStringLiteral("TB; A"));

    struct Case {
        const char *source;
        const char *message;
        int line;
    };
    const Case cases[] = {
        {"", "Empty ER diagram source", 0},
        {" \n\t\n", "Empty ER diagram source", 0},
        {"erDiagram;", "Expected `erDiagram` header", 1},
        {"\n\nerDiagramX\nA", "Expected `erDiagram` header", 3},
        {"flowchart TD\nerDiagram", "Expected `erDiagram` header", 1},
    };
    for (const Case &item : cases) {
        const auto error = erErrorOf(QString::fromUtf8(item.source));
        ASSERT_TRUE(error) << item.source;
        EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(item.message), item.line)) << item.source;
    }
}

TEST(ERParserTest, DirectionsAndIgnoredStatements)
{
    // The last valid direction wins: "up" neither changes BT nor declares a table. Words such as
    // "title" or "class" are statements only with text after them and name tables when alone,
    // whereas ACCTITLE is skipped even alone. A stray "}" is skipped too.
    expectERCases({
        {"direction RL", "RL; "},
        {"direction lr", "LR; "},
        {"direction TD", "TB; "},
        {"direction LR\ndirection BT\ndirection up", "BT; "},
        {"direction", "TB; direction"},
        {"accTitle: Orders\naccDescr: text\nACCTITLE", "TB; "},
        // Of a multi-line description only its opening line and its "}" are skipped.
        {"accDescr {\nfoo\n}", "TB; foo"},
        {"class CUSTOMER\nclassDef a fill:#f00\nstyle CUSTOMER fill:#fff\ntitle Orders\n}", "TB; "},
        {"title\nclass\nclassDefs", "TB; title class classDefs"},
    });
}

TEST(ERParserTest, AccessibilityWordsAreStatementsOnlyAsWholeWords)
{
    // "accTitle {" is skipped as a statement and opens no block, so the row after it becomes a
    // table name. With the underscore the same line opens a real table. An accented letter also
    // continues the word.
    expectERCases({
        {"accTitle_ {\nint id PK\n}", "TB; accTitle_{int id PK}"},
        {"accTitle {\nint id PK\n}", "TB; int id PK"},
        {"accdescr_log ||--o{ orders : log_id", "TB; accdescr_log orders; accdescr_log ||--o{ orders 'log_id'"},
        {"orders |o--o{ accDescrLog : order_id", "TB; orders accDescrLog; orders |o--o{ accDescrLog 'order_id'"},
        {"acctitle_\naccTitle2\naccDescré", "TB; acctitle_ accTitle2 accDescré"},
        {"accTitle:x\naccDescr{\naccTitle\t Orders", "TB; "},
    });
}

TEST(ERParserTest, Relationships)
{
    // Longer lines are reduced to two marks, so "---" reads as "--", but a mix of dashes and dots
    // is no connector. An empty label counts as none, while a lone quote is kept as the label.
    // With nothing on the right, "A ||--o{" ends in a brace and so opens a block for a table
    // called "A ||--o".
    expectERCases({
        {"CUSTOMER ||--o{ ORDER : places", "TB; CUSTOMER ORDER; CUSTOMER ||--o{ ORDER 'places'"},
        {"CUSTOMER||--o{ORDER:places", "TB; CUSTOMER ORDER; CUSTOMER ||--o{ ORDER 'places'"},
        {"A |o..|{ B", "TB; A B; A |o..|{ B"},
        {"A }|---o| B : \"has: many\"", "TB; A B; A }|--o| B 'has: many'"},
        {"A }o...|| B", "TB; A B; A }o..|| B"},
        {"A ||--o{ B :\nA ||--o{ B : \"\"\nA ||--o{ B : \"", "TB; A B; A ||--o{ B, A ||--o{ B, A ||--o{ B '\"'"},
        {"a[Alpha] ||--|| b[\"Beta\"]\nc ||--|| b[Gamma]", "TB; a=Alpha b=Beta c; a ||--|| b, c ||--|| b"},
        {"\"line item\" }|..|| ORDER", "TB; line item ORDER; line item }|..|| ORDER"},
        // An earlier run that is no connector does not hide a later one.
        {"A--B ||--|| C", "TB; A--B C; A--B ||--|| C"},
        {"A ||--o{ A : parent", "TB; A; A ||--o{ A 'parent'"},
        // Not relationships: they declare entities.
        {"CUSTOMER one or more to zero or more ORDER", "TB; CUSTOMER one or more to zero or more ORDER"},
        {"A |o-.-o| B\nA ||-o{ B\nA xx--o{ B", "TB; A |o-.-o| B A ||-o{ B A xx--o{ B"},
        {"||--o{ B\n[x] ||--o{ B", "TB; ||--o{ B [x] ||--o{ B"},
        {"A ||--o{\nint x", "TB; A ||--o{int x}"},
        {"A ||--o{ [x]", "TB; A ||--o{=x"},
    });
}

TEST(ERParserTest, EntitiesAliasesAndBlocks)
{
    // The first alias stays and later ones are ignored. An empty alias is still an alias, shown as
    // "A=". Opening a table again adds rows to it at its old place, so A stays before B.
    expectERCases({
        {"A\nA[Alias]\nA[Other]", "TB; A=Alias"},
        {"A[]\nB[ \"\" ]\n\"Q\"", "TB; A= B= Q"},
        {"CUSTOMER {\nstring name PK \"the name\"\nint id PK,FK\nx\n}",
            "TB; CUSTOMER{string name PK 'the name', int id PK,FK}"},
        {"A {\nint x\n}\nB\nA {\nstring y\n} trailing", "TB; A{int x, string y} B"},
        {"A {\nA ||--o{ B\ndirection LR", "TB; A{A ||--o{, direction LR}"},
        {"A[Alias] {\nint x\n}", "TB; A=Alias{int x}"},
        {" {\nint x\n}", "TB; int x"},
    });
}

TEST(ERParserTest, AttributeRows)
{
    // Keys are put in capitals, unknown ones are dropped and repeated ones kept. Of two comments
    // the later wins, and a key may follow them. A type ends at the first space even inside
    // parentheses: "decimal(10, 2) price" gives type "decimal(10," and name "2)", and the price is
    // lost. An underscore, as in "numeric(10,_2)", keeps it whole.
    expectERCases({
        {"T {\nint id PK, FK\nstring code uk\nint a pk,PK,,xx\nint b ,\n}",
            "TB; T{int id PK,FK, string code UK, int a PK,PK, int b}"},
        {"T {\nint b \"open comment\nint c \"a\" \"b c\" UK\nint d \"\"\n}",
            "TB; T{int b '\"open comment', int c UK 'b c', int d ''}"},
        {"T {\nvarchar(255) name\ndecimal(10, 2) price\nnumeric(10,_2) total\n}",
            "TB; T{varchar(255) name, decimal(10, 2), numeric(10,_2) total}"},
        {"T {\n\"a b\"\t\"c d\"\n}", "TB; T{\"a b\" \"c d\"}"},
    });
}

TEST(ERParserTest, CharactersAreCountedWhole)
{
    // A combining accent joins the character before it. After "[" it leaves no bracket to open an
    // alias, and after the space in "title" it leaves no separator, so both lines become table
    // names. The thumb and its skin tone are two code points but one character, and a normal
    // bracket can follow.
    expectERCases({
        {"日本 ||--o{ é : 名前", "TB; 日本 é; 日本 ||--o{ é '名前'"},
        // A bracket or a mark carrying a combining character is not that bracket or mark.
        {"A[\xcc\x81x]", "TB; A[\xcc\x81x]"},
        {"A |o\xcc\x81--o{ B", "TB; A |o\xcc\x81--o{ B"},
        {"title \xcc\x81x", "TB; title \xcc\x81x"},
        {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd[Thumb] ||--|| B",
            "TB; \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd=Thumb B; "
            "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd ||--|| B"},
    });
}

// The database page's ER text: every table under its identifier with its columns, every foreign
// key as a relationship from the referenced table to the referencing one, labelled with the
// column, including tables whose names begin with the reserved words.
TEST(ERParserTest, SchemaViewerText)
{
    const QString source = QStringLiteral("erDiagram\n"
                                          "    direction LR\n"
                                          "    title_ {\n"
                                          "        integer id PK\n"
                                          "        numeric(10,_2) price\n"
                                          "        character_varying(20) code\n"
                                          "    }\n"
                                          "    accTitle_ {\n"
                                          "        integer id PK\n"
                                          "        integer title_id FK\n"
                                          "        integer parent_id PK,FK\n"
                                          "    }\n"
                                          "    accdescr_log {\n"
                                          "        integer id PK\n"
                                          "        text body\n"
                                          "    }\n"
                                          "    Order_Items\n"
                                          "    order_items_\n"
                                          "    title_ ||--o{ accTitle_ : title_id\n"
                                          "    accTitle_ |o--o{ accTitle_ : parent_id\n"
                                          "    accTitle_ ||--o{ accdescr_log : id\n"
                                          "    missing_target |o--o{ Order_Items : missing_id\n");
    // missing_target has no block and is named only by the last relationship, so it joins the
    // tables at the end. Order_Items and order_items_ stay separate tables.
    EXPECT_EQ(summary(ERParser::parse(source)),
        QStringLiteral("LR; title_{integer id PK, numeric(10,_2) price, character_varying(20) code} "
                       "accTitle_{integer id PK, integer title_id FK, integer parent_id PK,FK} "
                       "accdescr_log{integer id PK, text body} Order_Items order_items_ missing_target; "
                       "title_ ||--o{ accTitle_ 'title_id', accTitle_ |o--o{ accTitle_ 'parent_id', "
                       "accTitle_ ||--o{ accdescr_log 'id', missing_target |o--o{ Order_Items 'missing_id'"));
}

TEST(ERParserTest, LongLinesStayLinear)
{
    // A line of 20,000 dashes and marks that never form a connector, and one that does at its end.
    const QString noise = QStringLiteral("-.").repeated(5000) + QStringLiteral("--").repeated(5000);
    // The second line holds 40 characters of noise before its real connector, so the search must
    // go on past failed runs to find it. The three tables are the noise line, "A" with its noise,
    // and B.
    const ERDiagramAST diagram = ERParser::parse(
        QStringLiteral("erDiagram\n") + noise + QStringLiteral("\nA ") + noise.left(40) + QStringLiteral(" ||--|| B"));
    ASSERT_EQ(diagram.entityOrder.size(), 3);
    EXPECT_EQ(diagram.entityOrder[0], noise);
    ASSERT_EQ(diagram.relationships.size(), 1u);
    EXPECT_EQ(diagram.relationships[0].rhsID, QStringLiteral("B"));
}
