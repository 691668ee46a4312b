/*
 * Checks how a schema of tables and columns is looked up, linked and written out as Mermaid
 * entity-relationship text. Small builders assemble schemas in memory, so no SQL is parsed here: a
 * column carries the name it references, links() resolves those names to tables, neighbors()
 * answers from the links, and mermaid() draws entities first and relationship lines after them.
 * The expected texts are compared exactly, so indentation, order and quoting all count. Static
 * helpers that clean names and turn them into diagram identifiers are tested by tables of input
 * and output. Several tests work right at a size limit, where one entry more changes the result.
 */
#include "QuorvelCore/Database/DatabaseSchema.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Column = DatabaseSchema::Column;
using Link = DatabaseSchema::Link;
using Table = DatabaseSchema::Table;

// The defaults describe a plain optional integer column that points nowhere, so a test spells out
// just what it is about. A foreign key number is not set here; tests that group columns into one
// key assign it afterwards.
Column column(const QString &name, const QString &type = QStringLiteral("integer"), bool key = false,
    bool required = false, std::optional<QString> references = std::nullopt)
{
    return Column {name, type, key, required, std::move(references)};
}

// Required by default, which the diagram draws as "||" at the referenced table's end; passing
// false gives "|o". The target is stored as written and need not name an existing table, which
// several tests rely on.
Column reference(const QString &name, const QString &to, bool required = true)
{
    return column(name, QStringLiteral("integer"), false, required, to);
}

// The name and kind are fixed because the lookups, links and diagrams tested below are compared on
// tables and columns alone.
DatabaseSchema schemaOf(QList<Table> tables)
{
    return DatabaseSchema {QStringLiteral("schema.sql"), DatabaseSchema::Kind::sql, std::move(tables)};
}

Table table(const QString &name, QList<Column> columns = {})
{
    return Table {name, std::move(columns), QStringLiteral("schema.sql")};
}

// The example of three tables: users, posts pointing to users, comments pointing to posts.
DatabaseSchema blog()
{
    // The two references differ on purpose: posts.user_id is required and comments.post_id is not,
    // so the example covers both line styles. Only users and posts have a key column.
    return schemaOf({table(QStringLiteral("users"), {column(QStringLiteral("id"), QStringLiteral("integer"), true)}),
        table(QStringLiteral("posts"),
            {column(QStringLiteral("id"), QStringLiteral("integer"), true),
                reference(QStringLiteral("user_id"), QStringLiteral("users"))}),
        table(QStringLiteral("comments"),
            {column(QStringLiteral("post_id"), QStringLiteral("bigint"), false, false, QStringLiteral("posts"))})});
}

// Names run from t0 to t(count - 1), so the table at index i is called t followed by i, and the
// limit tests can tell from a name where the list was cut.
QList<Table> numberedTables(int count)
{
    QList<Table> tables;
    for (int i = 0; i < count; ++i)
        tables.append(table(QStringLiteral("t%1").arg(i)));
    return tables;
}

} // namespace

TEST(DatabaseSchemaTest, KindsReadOnlyTheirExactLabels)
{
    // Labels are matched letter for letter, spaces included: "SQL" is a kind while "sql" and an
    // empty string give nullopt, not a default kind.
    EXPECT_EQ(DatabaseSchema::kindFromRawValue(QStringLiteral("SQL")), DatabaseSchema::Kind::sql);
    EXPECT_EQ(
        DatabaseSchema::kindFromRawValue(QStringLiteral("Entity Framework")), DatabaseSchema::Kind::entityFramework);
    // The opposite direction, from a kind to the label that names it.
    EXPECT_EQ(DatabaseSchema::rawValue(DatabaseSchema::Kind::prisma), QStringLiteral("Prisma"));
    EXPECT_EQ(DatabaseSchema::kindFromRawValue(QStringLiteral("sql")), std::nullopt);
    EXPECT_EQ(DatabaseSchema::kindFromRawValue(QString()), std::nullopt);
}

TEST(DatabaseSchemaTest, TablesAreFoundExactlyFirstThenIgnoringCase)
{
    // Two names differ in letter case alone, and their columns "a" and "b" show which of the two a
    // lookup returned.
    const DatabaseSchema schema = schemaOf({table(QStringLiteral("Users"), {column(QStringLiteral("a"))}),
        table(QStringLiteral("users"), {column(QStringLiteral("b"))}), table(QStringLiteral("caf\u00E9"))});
    // The exact match wins although "Users" stands earlier in the list and would also match when
    // case is ignored.
    EXPECT_EQ(schema.table(QStringLiteral("users"))->columns.front().name, QStringLiteral("b"));
    // Nothing is spelled "USERS", so case is ignored, and of the two tables that then match the
    // first in list order is taken.
    EXPECT_EQ(schema.table(QStringLiteral("USERS"))->columns.front().name, QStringLiteral("a"));
    // Composition does not matter, letter case only when nothing matches exactly.
    EXPECT_EQ(schema.table(QStringLiteral("cafe\u0301"))->name, QStringLiteral("caf\u00E9"));
    // Both rules at once: the accent is a separate combining mark and the letters are capitals,
    // yet the composed lower-case name is found.
    EXPECT_EQ(schema.table(QStringLiteral("CAFE\u0301"))->name, QStringLiteral("caf\u00E9"));
    EXPECT_EQ(schema.table(QStringLiteral("accounts")), std::nullopt);
}

TEST(DatabaseSchemaTest, LinksResolveReferencesAndDropRepeats)
{
    // The cases are a table that points to itself, a target in other capitals, two columns
    // pointing to one table, and a target that no table defines.
    const DatabaseSchema schema = schemaOf({
        table(QStringLiteral("users"), {reference(QStringLiteral("parent_id"), QStringLiteral("users"), false)}),
        table(QStringLiteral("orders"),
            {reference(QStringLiteral("buyer"), QStringLiteral("USERS")),
                reference(QStringLiteral("seller"), QStringLiteral("users")),
                reference(QStringLiteral("account"), QStringLiteral("accounts"))}),
        // A second table of the same name repeats the first one's link: it is dropped.
        table(QStringLiteral("orders"), {reference(QStringLiteral("buyer"), QStringLiteral("users"))}),
        table(QStringLiteral("notes"), {column(QStringLiteral("text"), QStringLiteral("text"))}),
    });
    // Links follow table order and then column order. The target "USERS" comes back as "users",
    // the spelling of the table it resolved to, while "accounts" stays as written because nothing
    // defines it. buyer and seller remain two links since their columns differ.
    const QList<Link> expected {
        {QStringLiteral("users"), QStringLiteral("parent_id"), QStringLiteral("users"), false},
        {QStringLiteral("orders"), QStringLiteral("buyer"), QStringLiteral("users"), true},
        {QStringLiteral("orders"), QStringLiteral("seller"), QStringLiteral("users"), true},
        {QStringLiteral("orders"), QStringLiteral("account"), QStringLiteral("accounts"), true},
    };
    EXPECT_EQ(schema.links(), expected);

    // A link to itself adds nothing; a table linked both ways is listed once; undefined
    // targets count.
    EXPECT_EQ(schema.neighbors(QStringLiteral("users")), QStringList {QStringLiteral("orders")});
    // The order is that of the links: buyer brings in users, seller repeats it and is skipped,
    // then account adds accounts.
    EXPECT_EQ(schema.neighbors(QStringLiteral("orders")),
        (QStringList {QStringLiteral("users"), QStringLiteral("accounts")}));
    // A table without links and a name that no table has give the same empty list, so a caller
    // cannot tell them apart by this result.
    EXPECT_EQ(schema.neighbors(QStringLiteral("notes")), QStringList());
    EXPECT_EQ(schema.neighbors(QStringLiteral("missing")), QStringList());
    // Neighbours compare exactly: another letter case finds nothing.
    EXPECT_EQ(schema.neighbors(QStringLiteral("USERS")), QStringList());
}

TEST(DatabaseSchemaTest, CleanKeepsOneTrimmedLineOfAHundredCharacters)
{
    // Line breaks, tabs and other control characters are removed, not replaced by spaces, so words
    // on two lines join: "user\nna\tme" becomes "username". In the case cut inside spaces, 99
    // letters, three spaces and a "y" make 103 characters; the first 100 are the letters and one
    // space, and that trailing space stays because trimming is already done.
    const struct {
        QString text;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("  user\nna\tme  "), QStringLiteral("username")},
        {QStringLiteral("a\r\nb\u2028c\u0085d"), QStringLiteral("abcd")},
        // Format characters go wherever they stand; a space inside stays.
        {QStringLiteral("\u200Bzero\u202E width\uFEFF"), QStringLiteral("zero width")},
        {QStringLiteral("\u00A0\u3000 only spaces \u2003"), QStringLiteral("only spaces")},
        {QStringLiteral("    "), QString()},
        // Composed as it is shown.
        {QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00E9")},
        {QStringLiteral("cafe\n\u0301"), QStringLiteral("caf\u00E9")},
        {QString(150, u'x'), QString(100, u'x')},
        // The trim comes before the cut: a cut inside spaces keeps them.
        {QString(99, u'x') + QStringLiteral("   y"), QString(99, u'x') + u' '},
        // Characters, not UTF-16 units.
        {QString(QStringLiteral("\U0001F600")).repeated(120), QString(QStringLiteral("\U0001F600")).repeated(100)},
        // Format characters outside the basic plane go too: a language tag, a musical beam.
        {QStringLiteral("or\U000E0001ders\U0001D173"), QStringLiteral("orders")},
    };
    // The input is added to the failure message because a failed row would otherwise be hard to
    // find in the loop.
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseSchema::clean(c.text), c.cleaned) << c.text.toStdString();
}

TEST(DatabaseSchemaTest, IdentifiersAndTypesAreSafeForTheDiagram)
{
    // An identifier keeps ASCII letters, digits and underscores and writes "_" for each other
    // character as a reader sees it, so different names can give the same result: "order-items"
    // and "order_items" agree. A leading digit is allowed, an empty name becomes "_", and 70
    // letters are cut to 60. Uniqueness is not settled here but when the whole diagram is written.
    const struct {
        QString name;
        QString identifier;
    } names[] = {
        {QStringLiteral("Order Items"), QStringLiteral("Order_Items")},
        {QStringLiteral("order-items"), QStringLiteral("order_items")},
        {QStringLiteral("\u65E5\u672C"), QStringLiteral("__")},
        // One character, one "_": a decomposed letter, an emoji sequence, CR LF.
        {QStringLiteral("e\u0301x"), QStringLiteral("_x")},
        {QStringLiteral("a\U0001F469\u200D\U0001F4BBb"), QStringLiteral("a_b")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a_b")},
        {QStringLiteral("1st"), QStringLiteral("1st")},
        {QString(), QStringLiteral("_")},
        {QString(70, u'a'), QString(60, u'a')},
    };
    for (const auto &c : names)
        EXPECT_EQ(DatabaseSchema::identifier(c.name), c.identifier) << c.name.toStdString();

    // Types follow another rule than names: parentheses and commas stay and a space becomes "_",
    // but other unfit characters disappear instead of leaving a mark, so "int[]" gives "int". When
    // nothing is left, as for an empty type or one of non-ASCII letters, "any" stands in, since an
    // attribute line needs a type before its name. The cut is at 40 characters.
    const struct {
        QString type;
        QString text;
    } types[] = {
        {QStringLiteral("character varying(255)"), QStringLiteral("character_varying(255)")},
        {QStringLiteral("numeric(10, 2)"), QStringLiteral("numeric(10,_2)")},
        {QStringLiteral("int[]"), QStringLiteral("int")},
        {QStringLiteral("\"t\"\tx"), QStringLiteral("tx")},
        {QStringLiteral("caf\u00E9 cafe\u0301"), QStringLiteral("caf_caf")},
        {QString(), QStringLiteral("any")},
        {QStringLiteral("\u65E5"), QStringLiteral("any")},
        {QString(50, u'v'), QString(40, u'v')},
    };
    for (const auto &c : types)
        EXPECT_EQ(DatabaseSchema::typeText(c.type), c.text) << c.type.toStdString();
}

TEST(DatabaseSchemaTest, TheOverviewAndTheFocusOfTheExample)
{
    // Without a focus the entities are bare names in table order. In a relationship line the
    // referenced table stands left and the table holding the column right: "||" marks a required
    // reference, "|o" an optional one, and the label is the column.
    EXPECT_EQ(blog().mermaid(),
        QStringLiteral("erDiagram\n"
                       "    users\n"
                       "    posts\n"
                       "    comments\n"
                       "    users ||--o{ posts : user_id\n"
                       "    posts |o--o{ comments : post_id"));
    // With a focus, that table comes first with its columns, then its neighbours as bare names,
    // then the links that touch it. The neighbours come from both directions: posts points to
    // users, and comments points to posts.
    EXPECT_EQ(blog().mermaid(QStringLiteral("posts")),
        QStringLiteral("erDiagram\n"
                       "    posts {\n"
                       "        integer id PK\n"
                       "        integer user_id FK\n"
                       "    }\n"
                       "    users\n"
                       "    comments\n"
                       "    users ||--o{ posts : user_id\n"
                       "    posts |o--o{ comments : post_id"));
    // An empty schema still writes the header, with no line break after it.
    EXPECT_EQ(schemaOf({}).mermaid(), QStringLiteral("erDiagram"));
}

TEST(DatabaseSchemaTest, TheOverviewTurnsLeftToRightPastSixEntriesAndStopsAtEighty)
{
    // Six is the last count without a direction line and seven the first with one; the pair pins
    // the limit from both sides.
    EXPECT_FALSE(schemaOf(numberedTables(6)).mermaid().contains(QStringLiteral("direction")));
    // Index 1 is the line directly below "erDiagram", where the direction has to stand before the
    // entities.
    EXPECT_EQ(schemaOf(numberedTables(7)).mermaid().split(u'\n').at(1), QStringLiteral("    direction LR"));
    // Five tables and two links to one missing table: seven entries, the missing one twice.
    QList<Table> five = numberedTables(5);
    // Either link alone would give six entries and no direction line; it takes both to pass the
    // limit.
    five[0].columns = {reference(QStringLiteral("a"), QStringLiteral("gone"))};
    five[1].columns = {reference(QStringLiteral("b"), QStringLiteral("gone"))};
    const QStringList lines = schemaOf(five).mermaid().split(u'\n');
    EXPECT_EQ(lines.at(1), QStringLiteral("    direction LR"));
    // Here count() compares whole lines, so the relationship lines that also contain "gone" are
    // not counted.
    EXPECT_EQ(lines.count(QStringLiteral("    gone")), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("    gone ||--o{ t0 : a")));

    // A hundred tables: the first eighty; links touching the rest, and missing targets after
    // them, write nothing.
    QList<Table> hundred = numberedTables(100);
    // One table holds all three outcomes: t90 lies past the cut at eighty, "nowhere" would be an
    // entry after the tables and so past it too, and t1 is inside it.
    hundred[0].columns = {reference(QStringLiteral("late"), QStringLiteral("t90")),
        reference(QStringLiteral("lost"), QStringLiteral("nowhere")),
        reference(QStringLiteral("kept"), QStringLiteral("t1"))};
    const QStringList overview = schemaOf(hundred).mermaid().split(u'\n');
    // The header and the direction line, eighty entities and one surviving link make 83 lines.
    EXPECT_EQ(overview.size(), 2 + 80 + 1);
    // With two lines ahead of the entities, table i stands at index i + 2, so index 81 is t79, the
    // last one written.
    EXPECT_EQ(overview.at(81), QStringLiteral("    t79"));
    EXPECT_EQ(overview.last(), QStringLiteral("    t1 ||--o{ t0 : kept"));
}

TEST(DatabaseSchemaTest, IdentifiersAreUniqueWithoutLetterCaseAndNeverKeywords)
{
    // An identifier already taken, letter case ignored, gets a number: "order_items" becomes
    // "order_items_2". A word of the diagram language first gets "_" appended, and the number
    // comes after that: "Title" turns into "Title_", which clashes with "title_" and ends as
    // "Title__2". Seven tables also bring the direction line, so the comparison starts at index 2.
    const DatabaseSchema schema = schemaOf({table(QStringLiteral("order-items")), table(QStringLiteral("order_items")),
        table(QStringLiteral("Users")), table(QStringLiteral("users")), table(QStringLiteral("title")),
        table(QStringLiteral("Title")), table(QStringLiteral("erDiagram"))});
    // Where the identifier does not spell the name, the name follows as the entity's alias.
    EXPECT_EQ(schema.mermaid().split(u'\n').mid(2),
        (QStringList {QStringLiteral("    order_items[\"order-items\"]"),
            QStringLiteral("    order_items_2[\"order_items\"]"), QStringLiteral("    Users"),
            QStringLiteral("    users_2[\"users\"]"), QStringLiteral("    title_[\"title\"]"),
            QStringLiteral("    Title__2[\"Title\"]"), QStringLiteral("    erDiagram_[\"erDiagram\"]")}));
}

TEST(DatabaseSchemaTest, TheFocusShowsItsColumnsNeighboursAndOwnLinksOnly)
{
    // With 45 columns the table exceeds the 40 attributes that a block lists, so c40 to c44 must
    // not appear.
    QList<Column> many;
    for (int i = 0; i < 45; ++i)
        many.append(column(QStringLiteral("c%1").arg(i)));
    // This column is a key and also points back to its own table, which tests the joined "PK,FK"
    // mark and a link from a table to itself.
    many[0] = column(QStringLiteral("parent_id"), QStringLiteral("int"), true, true, QStringLiteral("wide"));
    QList<Table> tables = numberedTables(10);
    tables.append(table(QStringLiteral("wide"), many));
    tables[0].columns = {reference(QStringLiteral("wide_id"), QStringLiteral("wide"))};
    // t1 points to both wide and t0. The second link joins two neighbours without touching the
    // focus, so it has to stay out of the diagram.
    tables[1].columns = {reference(QStringLiteral("wide_id"), QStringLiteral("wide")),
        reference(QStringLiteral("t0_id"), QStringLiteral("t0"))};
    // The focus is given in capitals and still finds "wide". Eleven tables would earn a direction
    // line in the overview, so its absence is due to the focus.
    const QStringList lines = schemaOf(tables).mermaid(QStringLiteral("WIDE")).split(u'\n');
    // No direction line with a focus; the block lists 40 attributes; the key column is both.
    EXPECT_EQ(lines.at(1), QStringLiteral("    wide {"));
    EXPECT_EQ(lines.at(2), QStringLiteral("        int parent_id PK,FK"));
    EXPECT_EQ(lines.at(3), QStringLiteral("        integer c1"));
    // The block opens at index 1, so column i stands at index i + 2: c39, the fortieth and last
    // one listed, is at 41 and the closing brace at 42.
    EXPECT_EQ(lines.at(41), QStringLiteral("        integer c39"));
    EXPECT_EQ(lines.at(42), QStringLiteral("    }"));
    // Although wide links to itself, it is not repeated among the neighbours; its own link is
    // still drawn, last because wide is the last table.
    EXPECT_EQ(lines.mid(43),
        (QStringList {QStringLiteral("    t0"), QStringLiteral("    t1"),
            QStringLiteral("    wide ||--o{ t0 : wide_id"), QStringLiteral("    wide ||--o{ t1 : wide_id"),
            QStringLiteral("    wide ||--o{ wide : parent_id")}));

    // A focused table without columns is a plain entity; a focus that names no table writes
    // the overview's entities, no direction and only the first entry's links.
    EXPECT_EQ(schemaOf(numberedTables(2)).mermaid(QStringLiteral("t0")), QStringLiteral("erDiagram\n    t0"));
    const QStringList unknown = schemaOf(tables).mermaid(QStringLiteral("nothing")).split(u'\n');
    EXPECT_EQ(unknown.at(1), QStringLiteral("    t0"));
    EXPECT_FALSE(unknown.join(u'\n').contains(QStringLiteral("direction")));
    // Four links exist. The two that touch t0, the first entry, are written; t1 to wide and wide
    // to itself are left out.
    EXPECT_EQ(unknown.filter(QStringLiteral("--o{")),
        (QStringList {QStringLiteral("    wide ||--o{ t0 : wide_id"), QStringLiteral("    t0 ||--o{ t1 : t0_id")}));
}

TEST(DatabaseSchemaTest, RelationshipLinesAreWrittenOnce)
{
    // Each column's own name labels its line (in quotes where the identifier would not spell
    // it), so columns whose identifiers agree keep their lines; the same link from two tables
    // of one name is one line.
    const Table b = table(QStringLiteral("b"),
        {reference(QStringLiteral("a-b"), QStringLiteral("a")), reference(QStringLiteral("a_b"), QStringLiteral("a")),
            reference(QStringLiteral("a.b"), QStringLiteral("a"), false)});
    // Adding b twice doubles its three links to six, of which three lines must remain.
    const DatabaseSchema schema = schemaOf({table(QStringLiteral("a")), b, b});
    EXPECT_EQ(schema.mermaid().split(u'\n').filter(QStringLiteral("--o{")),
        (QStringList {QStringLiteral("    a ||--o{ b : \"a-b\""), QStringLiteral("    a ||--o{ b : a_b"),
            QStringLiteral("    a |o--o{ b : \"a.b\"")}));
}

TEST(DatabaseSchemaTest, AForeignKeyOfSeveralColumnsIsOneLink)
{
    // order_id and product_id make one key (required only while both are); variant_id points
    // to the same table on its own; 7 and 8 are two keys to one table.
    Column order = reference(QStringLiteral("order_id"), QStringLiteral("order_lines"));
    // The target is in capitals and the column optional. It must still join order_id, which spells
    // the table differently, and being optional makes the whole key optional.
    Column product = reference(QStringLiteral("product_id"), QStringLiteral("ORDER_LINES"), false);
    Column variant = reference(QStringLiteral("variant_id"), QStringLiteral("order_lines"));
    // Columns of one table that carry the same number form one key; variant has no number and
    // therefore stands alone.
    order.foreignKey = product.foreignKey = 1;
    Column first = reference(QStringLiteral("a1"), QStringLiteral("parts"));
    Column second = reference(QStringLiteral("a2"), QStringLiteral("parts"));
    Column third = reference(QStringLiteral("b1"), QStringLiteral("parts"));
    Column fourth = reference(QStringLiteral("b2"), QStringLiteral("parts"));
    first.foreignKey = second.foreignKey = 7;
    third.foreignKey = fourth.foreignKey = 8;
    const DatabaseSchema schema = schemaOf({table(QStringLiteral("order_lines")), table(QStringLiteral("parts")),
        table(QStringLiteral("shipments"), {order, variant, product, first, third, second, fourth})});
    // The columns are passed interleaved, so a key has to be gathered by number and not by
    // adjacency. A link takes the place of its key's first column, and its label joins the names
    // in column order: product_id comes after variant_id in the table, yet "order_id, product_id"
    // is listed first.
    EXPECT_EQ(schema.links(),
        (QList<Link> {{QStringLiteral("shipments"), QStringLiteral("order_id, product_id"),
                          QStringLiteral("order_lines"), false},
            {QStringLiteral("shipments"), QStringLiteral("variant_id"), QStringLiteral("order_lines"), true},
            {QStringLiteral("shipments"), QStringLiteral("a1, a2"), QStringLiteral("parts"), true},
            {QStringLiteral("shipments"), QStringLiteral("b1, b2"), QStringLiteral("parts"), true}}));
    // The joined label contains a comma and a space, so it is quoted. The "|o" end shows that one
    // optional column outweighs a required one.
    EXPECT_TRUE(schema.mermaid().contains(QStringLiteral("    order_lines |o--o{ shipments : \"order_id, product_id\"")));
    // The next free number is one above the largest in use, here 8, and not the first gap, which
    // would be 2.
    EXPECT_EQ(DatabaseSchema::nextForeignKey(schema.tables.last()), 9);
}
