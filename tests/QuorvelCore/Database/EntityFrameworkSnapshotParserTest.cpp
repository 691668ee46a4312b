/*
 * Checks the reading of Entity Framework Core model snapshots, C# text, into database tables
 * without compiling it. Most tests build entity blocks from short statements, run them through the
 * parser and compare a one-line summary, so a case shows columns, flags, references and order at
 * once. Inside the parser a block is found by its modelBuilder.Entity marker, its body is cut into
 * statements, and calls such as HasKey or HasForeignKey are read from their string literals. Later
 * tests feed broken, oversized and deeply nested text, which must give what can be read without
 * failing. The last one reads two whole snapshots from fixture files.
 */
#include "QuorvelCore/Database/EntityFrameworkSnapshotParser.h"

#include "support/QStringPrinter.h"
#include "support/SmallStack.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// One line per schema: "Table(column:type flags, …); …" where "*" marks a key column, "!" a
// required one and "->T" a reference to table T.
QString efSummary(const QList<DatabaseSchema::Table> &tables)
{
    // Tables and columns stay in the parser's order, so a case also fails when something is read
    // correctly but lands in the wrong place.
    QStringList parts;
    for (const DatabaseSchema::Table &table : tables) {
        QStringList columns;
        for (const DatabaseSchema::Column &column : table.columns) {
            QString text = column.name + u':' + column.type;
            // Flags are appended in a fixed order, key, required, reference, so an int column with
            // all three reads "OrderId:int*! ->Orders". Expected texts must follow that order.
            if (column.isPrimaryKey)
                text += u'*';
            if (column.isRequired)
                text += u'!';
            // The reference is optional, and testing it first keeps a column without one free of
            // the arrow.
            if (column.references)
                text += QStringLiteral(" ->") + *column.references;
            columns.append(text);
        }
        // A table without columns would show as "Name()", so one that should have been dropped
        // cannot go unnoticed.
        parts.append(table.name + u'(' + columns.join(QStringLiteral(", ")) + u')');
    }
    return parts.join(QStringLiteral("; "));
}

// An entity block as EF Core writes it, around statements given one a line.
QString efEntity(const QString &name, const QString &statements)
{
    // Statements are separated by line breaks alone. A call chain may span several lines, since
    // the added indentation falls between the calls.
    QString body;
    for (const QString &line : statements.split(u'\n'))
        body += QStringLiteral("                    ") + line + u'\n';
    // Both values go into one arg() call, which replaces them in a single pass, so a "%1" inside a
    // statement would not be taken for a placeholder.
    return QStringLiteral("            modelBuilder.Entity(\"%1\", b =>\n                {\n%2                });\n\n")
        .arg(name, body);
}

// The path does not show in the summary; the snapshot test at the end checks that tables carry it.
QString efRead(const QString &text)
{
    return efSummary(
        EntityFrameworkSnapshotParser::tables(text, QStringLiteral("Migrations/ShopContextModelSnapshot.cs")));
}

// The first field says which rule the row tests and is printed when the row fails.
struct EfCase {
    const char *what;
    QString text;
    QString expected;
};

void efCheck(const QList<EfCase> &cases)
{
    for (const EfCase &c : cases)
        EXPECT_EQ(efRead(c.text), c.expected) << c.what;
}

// Without a table name statement the last part, "Order", becomes the table's name, which is why
// expected texts start with it.
const QString efOrder = QStringLiteral("Shop.Order");

} // namespace

// Required is decided from the C# type and from IsRequired(). int and Guid cannot hold null and
// are required, int? and string are not, and the call makes either of those required but leaves
// the type text alone, as in "int?!".
TEST(EntityFrameworkSnapshotParserTest, ReadsPropertiesWithTheirTypesNamesAndRequiredFlags)
{
    // Some rows fix limits of a plain text scan. The type ends at the first ">", so the nested
    // "Dictionary<string, int>>" loses its last bracket. Declaring Id as int, then Name, then Id
    // as long leaves Name first and Id second with type long. Statements count when they begin
    // with the property call and carry a type and a literal name: a call wrapped in another, a
    // name given without quotes and an untyped Property all add nothing.
    efCheck({
        {"a value type is required, its nullable form and a reference type are not",
            efEntity(efOrder,
                QStringLiteral("b.Property<int>(\"Id\");\nb.Property<int?>(\"Count\");\nb.Property<string>(\"Note\");\n"
                               "b.Property<Guid>(\"Token\");")),
            QStringLiteral("Order(Id:int!, Count:int?, Note:string, Token:Guid!)")},
        {"IsRequired() makes any property required",
            efEntity(efOrder,
                QStringLiteral("b.Property<string>(\"Note\")\n    .IsRequired()\n    .HasMaxLength(20);\n"
                               "b.Property<int?>(\"Count\").IsRequired();")),
            QStringLiteral("Order(Note:string!, Count:int?!)")},
        {"the column type and column name calls win over the property's",
            efEntity(efOrder,
                QStringLiteral("b.Property<string>(\"Title\")\n    .HasColumnType(\"nvarchar(200)\");\n"
                               "b.Property<string>(\"UserName\")\n    .HasColumnName(\"user_name\");")),
            QStringLiteral("Order(Title:nvarchar(200), user_name:string)")},
        {"the property type runs to the first '>'",
            efEntity(efOrder, QStringLiteral("b.Property<Dictionary<string, int>>(\"Counts\");")),
            QStringLiteral("Order(Counts:Dictionary<string, int)")},
        {"a property declared again replaces the first and moves last",
            efEntity(efOrder,
                QStringLiteral("b.Property<int>(\"Id\");\nb.Property<string>(\"Name\");\nb.Property<long>(\"Id\");")),
            QStringLiteral("Order(Name:string, Id:long!)")},
        {"statements that only mention a property add nothing",
            efEntity(efOrder,
                QStringLiteral("b.Property<int>(\"Id\");\n"
                               "SqlServerPropertyBuilderExtensions.UseIdentityColumn(b.Property<int>(\"Other\"));\n"
                               "b.Property<int>(Name);\nb.Property(\"Untyped\");\nb.HasIndex(\"Id\");")),
            QStringLiteral("Order(Id:int!)")},
    });
}

// Key names are compared exactly, unlike foreign key names further down, and a key statement acts
// at once on the columns known at that moment.
TEST(EntityFrameworkSnapshotParserTest, MarksKeysOnlyOnColumnsReadBeforeThem)
{
    // A key makes its column required even where the type allows null, hence "int?*!". In the
    // second row "Code" is named as key before it is declared, "id" differs from "Id" in case and
    // "Missing" does not exist, so no column is marked and none is created.
    efCheck({
        {"a composite key marks each column key and required",
            efEntity(QStringLiteral("Shop.OrderLine"),
                QStringLiteral("b.Property<int?>(\"OrderId\");\nb.Property<string>(\"LineNo\");\n"
                               "b.HasKey(\"OrderId\", \"LineNo\");")),
            QStringLiteral("OrderLine(OrderId:int?*!, LineNo:string*!)")},
        {"a key in other capitals, or before its property, marks nothing",
            efEntity(efOrder,
                QStringLiteral("b.HasKey(\"Code\");\nb.Property<string>(\"Id\");\nb.Property<string>(\"Code\");\n"
                               "b.HasKey(\"id\", \"Missing\");")),
            QStringLiteral("Order(Id:string, Code:string)")},
    });
}

// The table name comes from the topmost base type that can be reached, then from that entity's
// ToTable, and failing this from the last part of its name.
TEST(EntityFrameworkSnapshotParserTest, MapsEntitiesToTables)
{
    // The shared base entity: its table name "Animals" differs from the type name, so rows with
    // derived types show which of the two was used.
    const QString animal = efEntity(QStringLiteral("Shop.Animal"),
        QStringLiteral("b.Property<int>(\"Id\");\nb.Property<string>(\"Name\");\nb.HasKey(\"Id\");\n"
                       "b.ToTable(\"Animals\");"));
    // Base types are resolved after all blocks are read, so Dog may come before Animal; the shared
    // table then takes Dog's place and begins with Barks. Cat's own "Cats" is ignored and its
    // repeated Name is not added again. For two entities naming each other, the walk up the bases
    // stops after 20 steps; as 20 is even, One ends at One and Two at Two. In the owned type row
    // the whole OwnsOne call is one statement, so the Property and ToTable calls nested inside it
    // are not seen, not even the one written on b.
    efCheck({
        {"the last part of the name, or the whole name without a namespace",
            efEntity(QStringLiteral("Shop.Models.Order"), QStringLiteral("b.Property<int>(\"Id\");"))
                + efEntity(QStringLiteral("PostTag"), QStringLiteral("b.Property<int>(\"PostsId\");")),
            QStringLiteral("Order(Id:int!); PostTag(PostsId:int!)")},
        {"a table name statement, its schema ignored; one without a name changes nothing",
            efEntity(efOrder,
                QStringLiteral(
                    "b.Property<int>(\"Id\");\nb.ToTable(\"Orders\", \"sales\");\nb.ToTable((string)null);")),
            QStringLiteral("Orders(Id:int!)")},
        {"a derived entity lands in its base's table, even naming its own; shared columns once",
            animal
                + efEntity(QStringLiteral("Shop.Cat"),
                    QStringLiteral("b.HasBaseType(\"Shop.Animal\");\nb.Property<string>(\"Name\");\n"
                                   "b.Property<bool>(\"Indoor\");\nb.ToTable(\"Cats\");")),
            QStringLiteral("Animals(Id:int*!, Name:string, Indoor:bool!)")},
        {"a base type read after its derived entity still counts",
            efEntity(QStringLiteral("Shop.Dog"),
                QStringLiteral("b.HasBaseType(\"Shop.Animal\");\nb.Property<bool>(\"Barks\");"))
                + animal,
            QStringLiteral("Animals(Barks:bool!, Id:int*!, Name:string)")},
        {"an unknown base type names the table by its last part",
            efEntity(QStringLiteral("Shop.Dog"),
                QStringLiteral("b.HasBaseType(\"Zoo.Pet\");\nb.Property<bool>(\"Barks\");")),
            QStringLiteral("Pet(Barks:bool!)")},
        {"two entities naming each other as base stop after 20 links, each at itself",
            efEntity(QStringLiteral("A.One"), QStringLiteral("b.HasBaseType(\"A.Two\");\nb.Property<int>(\"X\");"))
                + efEntity(
                    QStringLiteral("A.Two"), QStringLiteral("b.HasBaseType(\"A.One\");\nb.Property<int>(\"Y\");")),
            QStringLiteral("One(X:int!); Two(Y:int!)")},
        {"an entity's blocks accumulate; one without columns gives no table",
            efEntity(efOrder, QStringLiteral("b.Property<int>(\"Id\");"))
                + efEntity(QStringLiteral("Shop.Empty"), QStringLiteral("b.Navigation(\"Orders\");"))
                + efEntity(efOrder, QStringLiteral("b.Property<int>(\"Total\");")),
            QStringLiteral("Order(Id:int!, Total:int!)")},
        {"an owned type's nested builder adds no column and no table",
            efEntity(QStringLiteral("Shop.Customer"),
                QStringLiteral("b.Property<int>(\"Id\");\n"
                               "b.OwnsOne(\"Shop.Address\", \"ShippingAddress\", b1 =>\n    {\n"
                               "        b1.Property<string>(\"City\");\n        b1.ToTable(\"Addresses\");\n"
                               "        b.Property<string>(\"Inner\");\n    });\nb.Navigation(\"ShippingAddress\");")),
            QStringLiteral("Customer(Id:int!)")},
    });
}

// A relation names its target by entity, but the column must show the table. Relations stand in a
// second block for the same entity, as a snapshot writes them.
TEST(EntityFrameworkSnapshotParserTest, PointsForeignKeysAtTheRelatedTable)
{
    // Entity "Shop.Customer" maps to table "Customers", so a reference that shows "Customers"
    // proves that the entity name was resolved.
    const QString customer = efEntity(QStringLiteral("Shop.Customer"),
        QStringLiteral("b.Property<int>(\"Id\");\nb.HasKey(\"Id\");\nb.ToTable(\"Customers\");"));
    // CustomerId is nullable, so a "!" in a result can come only from the relation's IsRequired().
    const QString order = efEntity(
        efOrder, QStringLiteral("b.Property<int>(\"Id\");\nb.Property<int?>(\"CustomerId\");\nb.HasKey(\"Id\");"));
    const QString user = efEntity(QStringLiteral("Shop.User"), QStringLiteral("b.Property<int>(\"Id\");"));
    // UserId sits in Profile, which makes Profile the dependent side in both one-to-one rows.
    const QString profile = efEntity(
        QStringLiteral("Shop.Profile"), QStringLiteral("b.Property<int>(\"Id\");\nb.Property<int?>(\"UserId\");"));
    // In a one-to-one the first literal of HasForeignKey names the entity that holds the column.
    // If that is the block's own entity, the reference goes to the HasOne target; if it is the
    // other one, as when User's block names "Shop.Profile", UserId lies in Profile and points back
    // to User. In the row with two relations both act on CustomerId and the later one, Payer,
    // wins; it also lists Id, so a key column gets a reference too. An IsRequired() on a relation
    // whose column is not found must change nothing.
    efCheck({
        {"a required relation makes the column required",
            customer + order
                + efEntity(efOrder,
                    QStringLiteral("b.HasOne(\"Shop.Customer\", \"Customer\")\n    .WithMany(\"Orders\")\n"
                                   "    .HasForeignKey(\"CustomerId\")\n    .OnDelete(DeleteBehavior.Cascade)\n"
                                   "    .IsRequired();\nb.Navigation(\"Customer\");")),
            QStringLiteral("Customers(Id:int*!); Order(Id:int*!, CustomerId:int?! ->Customers)")},
        {"an optional relation keeps the column's own flag; its name matches in any case",
            customer + order
                + efEntity(efOrder,
                    QStringLiteral("b.HasOne(\"Shop.Customer\", null).WithMany().HasForeignKey(\"customerid\");")),
            QStringLiteral("Customers(Id:int*!); Order(Id:int*!, CustomerId:int? ->Customers)")},
        {"a one-to-one written in the principal's block points the dependent's column back",
            user + profile
                + efEntity(QStringLiteral("Shop.User"),
                    QStringLiteral("b.HasOne(\"Shop.Profile\", \"Profile\")\n    .WithOne(\"User\")\n"
                                   "    .HasForeignKey(\"Shop.Profile\", \"UserId\");")),
            QStringLiteral("User(Id:int!); Profile(Id:int!, UserId:int? ->User)")},
        {"a one-to-one written in the dependent's block",
            user + profile
                + efEntity(QStringLiteral("Shop.Profile"),
                    QStringLiteral("b.HasOne(\"Shop.User\", \"User\").WithOne(\"Profile\")"
                                   ".HasForeignKey(\"Shop.Profile\", \"UserId\").IsRequired();")),
            QStringLiteral("User(Id:int!); Profile(Id:int!, UserId:int?! ->User)")},
        {"a relation to an unknown entity names its last part; a later one replaces it",
            order
                + efEntity(efOrder,
                    QStringLiteral("b.HasOne(\"Billing.Account\").WithMany().HasForeignKey(\"CustomerId\");\n"
                                   "b.HasOne(\"Billing.Payer\").WithMany().HasForeignKey(\"CustomerId\", \"Id\");")),
            QStringLiteral("Order(Id:int*! ->Payer, CustomerId:int? ->Payer)")},
        {"keys without literals, without a matching column, or on a missing table change nothing",
            order
                + efEntity(efOrder,
                    QStringLiteral("b.HasOne(\"Shop.Customer\").WithMany().HasForeignKey(nameof(CustomerId));\n"
                                   "b.HasOne(\"Shop.Customer\").WithMany().HasForeignKey(\"Missing\").IsRequired();\n"
                                   "b.HasOne(\"Shop.Customer\").WithOne().HasForeignKey(\"Shop.Ghost\", \"Id\");")),
            QStringLiteral("Order(Id:int*!, CustomerId:int?)")},
    });
}

// The cutting helpers are called directly first, then through whole snapshots, so a failure shows
// whether a helper or its use is at fault.
TEST(EntityFrameworkSnapshotParserTest, CutsBlocksAndStatementsOutsideLiterals)
{
    // A semicolon ends a statement only outside literals, parentheses and braces. The text between
    // is returned untrimmed and without the semicolon, and " tail" is dropped because nothing ends
    // it.
    EXPECT_EQ(EntityFrameworkSnapshotParser::statements(u" a(\"x;)\"); b { c; d }; \"e\\\";\" ; (f;) ; tail"),
        QStringList({QStringLiteral(" a(\"x;)\")"), QStringLiteral(" b { c; d }"), QStringLiteral(" \"e\\\";\" "),
            QStringLiteral(" (f;) ")}));
    // Just the literals among the named call's own arguments are returned: y is skipped, the ")"
    // inside "x)" does not close the call, and the literals of HasOne and X are left out.
    EXPECT_EQ(EntityFrameworkSnapshotParser::call(
                  u"HasForeignKey", u"b.HasOne(\"A\").HasForeignKey(\"x)\", y, \"z\").X(\"w\")"),
        QStringList({QStringLiteral("x)"), QStringLiteral("z")}));
    // Without the C++ escapes the text is eight characters: a quote, a, backslash, quote, b, two
    // backslashes and a quote. It covers both an escaped quote and an escaped backslash right
    // before the closing quote, which must not be taken for an escaped quote.
    const QString literal = QStringLiteral("\"a\\\"b\\\\\"");
    const EntityFrameworkSnapshotParser::StringRead read = EntityFrameworkSnapshotParser::readString(literal, 0);
    EXPECT_EQ(read.literal, QStringLiteral("a\"b\\"));
    // The end position is one past the closing quote, so a caller can go on reading from there.
    EXPECT_EQ(read.end, literal.size());

    // In the first row the literal holds a closing brace, a semicolon and a whole property call,
    // and the comment text holds an unmatched "{" and "(". If any of these counted, a Fake column
    // would appear or the block would run into the next entity. In the last row the inner marker
    // lies within Order's body; the search for blocks goes on after a body's end, so no table
    // "Inner" arises.
    efCheck({
        {"braces, parentheses and semicolons inside literals",
            efEntity(efOrder,
                QStringLiteral("b.HasData(new { Note = \"}); b.Property<int>(\\\"Fake\\\");\" });\n"
                               "b.Property<int>(\"Id\")\n    .HasComment(\"{ not a block (\");"))
                + efEntity(QStringLiteral("Shop.Next"), QStringLiteral("b.Property<int>(\"Id\");")),
            QStringLiteral("Order(Id:int!); Next(Id:int!)")},
        {"an escaped quote inside a name",
            efEntity(QStringLiteral("Shop.Quo\\\"te"), QStringLiteral("b.Property<int>(\"a\\\\b\\\"c\");")),
            QStringLiteral("Quo\"te(a\\b\"c:int!)")},
        {"a final statement without ';' is not read",
            efEntity(efOrder, QStringLiteral("b.Property<int>(\"Id\");\nb.Property<int>(\"Last\")")),
            QStringLiteral("Order(Id:int!)")},
        {"markers inside a body are never seen as blocks",
            efEntity(efOrder,
                QStringLiteral("b.Property<int>(\"Id\");\nb.Note(modelBuilder.Entity(\"Shop.Inner\", x => { }));")),
            QStringLiteral("Order(Id:int!)")},
    });
}

// Broken input is never an error here: what was read before the damage stays, and the rest gives
// either nothing or a best reading.
TEST(EntityFrameworkSnapshotParserTest, ReadsWhatItCanOfBrokenText)
{
    // A sound entity that goes with most rows, to show that damage elsewhere does not cost what is
    // readable.
    const QString order = efEntity(efOrder, QStringLiteral("b.Property<int>(\"Id\");"));
    // When a literal never closes, its statement has no end either, so Next gets no column and
    // therefore no table. A marker whose own statement has no block takes the next brace it meets,
    // which belongs to Last: the column is filed under Next, and Last is gone because its marker
    // was passed over. In an unclosed block, Id counts since its semicolon was reached at the
    // outer level before the stray braces begin.
    efCheck({
        {"nothing", QString(), QString()},
        {"no entity block", QStringLiteral("namespace Shop { class X { } }"), QString()},
        {"an unterminated literal runs to the end",
            order + efEntity(QStringLiteral("Shop.Next"), QStringLiteral("b.Property<int>(\"Id);")),
            QStringLiteral("Order(Id:int!)")},
        {"an unterminated name ends the scan", order + QStringLiteral("modelBuilder.Entity(\"Shop.Next, b => { });"),
            QStringLiteral("Order(Id:int!)")},
        {"a name without a block of its own takes the next one's",
            order + QStringLiteral("modelBuilder.Entity(\"Shop.Next\");\n")
                + efEntity(QStringLiteral("Shop.Last"), QStringLiteral("b.Property<int>(\"Id\");")),
            QStringLiteral("Order(Id:int!); Next(Id:int!)")},
        {"an unclosed block reads to the end",
            order + QStringLiteral("modelBuilder.Entity(\"Shop.Next\", b => { b.Property<int>(\"Id\"); {{"),
            QStringLiteral("Order(Id:int!); Next(Id:int!)")},
        {"a closing brace too many", QStringLiteral("}}) ;") + order + QStringLiteral("}}}"),
            QStringLiteral("Order(Id:int!)")},
        {"a marker at the very end", QStringLiteral("modelBuilder.Entity(\""), QString()},
    });
}

// Names and types are cleaned for display but not escaped, so markup comes through as typed and
// whoever shows it has to treat it as plain text.
TEST(EntityFrameworkSnapshotParserTest, CleansNamesAndTypes)
{
    // Dots and quotes are compared as whole characters, together with any combining mark after
    // them. In "Shop.A." followed by a mark and "B", the last plain dot is the one after Shop, so
    // the table keeps everything from A on. A marked quote likewise stays part of the name, and
    // the literal ends at the next plain one. In the last row 99 letters and " tail" are cut to
    // 100 characters, so one space remains at the end.
    efCheck({
        {"markup and ampersands stay plain text",
            efEntity(QStringLiteral("Shop.<b>Order</b>"),
                QStringLiteral("b.Property<string>(\"A & B\").HasColumnType(\"<i>\");")),
            QStringLiteral("<b>Order</b>(A & B:<i>)")},
        {"line breaks and bidi controls are dropped, spaces trimmed",
            efEntity(QStringLiteral("Shop.Ord\u202Eer"),
                QStringLiteral("b.Property<string>(\" Na\rme \").HasColumnType(\"nvarchar(\u2028\r10)\");")),
            QStringLiteral("Order(Name:nvarchar(10))")},
        {"names of only non-ASCII letters",
            efEntity(QStringLiteral("Магазин.Заказ"), QStringLiteral("b.Property<int>(\"Номер\");")),
            QStringLiteral("Заказ(Номер:int!)")},
        {"a dot that carries a combining mark does not split the name",
            efEntity(QStringLiteral("Shop.A.\u0301B"), QStringLiteral("b.Property<int>(\"Id\");")),
            QStringLiteral("A.\u0301B(Id:int!)")},
        {"a quote that carries a combining mark does not end a literal",
            efEntity(efOrder, QStringLiteral("b.Property<int>(\"I\"\u0301d\");")),
            QStringLiteral("Order(I\"\u0301d:int!)")},
        {"a long name keeps its first 100 characters, a space at the cut included",
            efEntity(efOrder, QStringLiteral("b.Property<int>(\"%1 tail\");").arg(QString(99, u'x'))),
            QStringLiteral("Order(%1 :int!)").arg(QString(99, u'x'))},
    });
}

// What comes first is kept at both limits, and passing them is no failure.
TEST(EntityFrameworkSnapshotParserTest, StopsAtTheTableAndColumnLimits)
{
    QString text;
    // 302 entities are two more than the table limit; the first has 250 columns to pass the column
    // limit as well, the others have one each to keep the text short.
    for (int i = 0; i < 302; ++i) {
        QString properties;
        for (int c = 0; c < (i == 0 ? 250 : 1); ++c)
            properties += QStringLiteral("b.Property<int>(\"C%1\");\n").arg(c);
        // The last line break is cut off, as efEntity would otherwise add an empty statement line.
        text += efEntity(QStringLiteral("Shop.T%1").arg(i), properties.chopped(1));
    }
    // A relation in an entity that lies past the table limit: its own table is not in the result
    // while its target is, and reading it must neither bring the table back nor fail.
    text += efEntity(
        QStringLiteral("Shop.T301"), QStringLiteral("b.HasOne(\"Shop.T0\").WithMany().HasForeignKey(\"C0\");"));
    const QList<DatabaseSchema::Table> tables = EntityFrameworkSnapshotParser::tables(text, QStringLiteral("x.cs"));
    // This one is an assertion that stops the test, because front() and back() below need a list
    // that is not empty.
    ASSERT_EQ(tables.size(), DatabaseSchema::maxTables);
    EXPECT_EQ(tables.front().columns.size(), DatabaseSchema::maxColumns);
    // Columns count from C0, so 200 kept columns end at C199; in the same way 300 tables end at
    // T299.
    EXPECT_EQ(tables.front().columns.back().name, QStringLiteral("C199"));
    EXPECT_EQ(tables.back().name, QStringLiteral("T299"));
}

// Nesting and length must not turn into call depth. A reader that called itself for each brace or
// each block would run out of stack here.
TEST(EntityFrameworkSnapshotParserTest, ReadsLongAndDeepTextOnASmallStack)
{
    // The 200000 braces are never closed, so no semicolon after them is at the outer level:
    // neither Inner nor Id becomes a column and the result is empty.
    const QString deep = efEntity(efOrder,
        QString(200000, u'{') + QStringLiteral("b.Property<int>(\"Inner\");") + QString(200000, u'(')
            + QStringLiteral(";\nb.Property<int>(\"Id\");"));
    // The first block never closes and takes in the other 49999 markers as part of its body, so
    // they are not read as blocks of their own, and no column is found.
    const QString many = QStringLiteral("modelBuilder.Entity(\"A\", b => {").repeated(50000);
    // The backslashes form 150000 escape pairs in a literal that never ends, which tests a long
    // run through the string reader.
    const QString quotes
        = QStringLiteral("modelBuilder.Entity(\"A\", b => { b.Property<int>(\"") + QString(300000, u'\\');
    // The outer check makes sure that the run itself succeeded; the inner ones compare the
    // results.
    EXPECT_TRUE(test::runOnSmallStack(256 * 1024, [&] {
        EXPECT_EQ(efRead(deep), QString());
        EXPECT_EQ(efRead(many), QString());
        EXPECT_EQ(efRead(quotes), QString());
    }));
}

// EF Core cannot run here, so these snapshots are written by hand in the exact form it writes:
// the header, entities in name order with their properties block, derived types after their
// bases, then the relationship blocks and the blocks holding only navigations. The blog's
// snapshot has Windows line ends, as the tools write it there.
TEST(EntityFrameworkSnapshotParserTest, ReadsSnapshotsAsEntityFrameworkWritesThem)
{
    struct Fixture {
        const char *file;
        QString expected;
    };
    // The expected texts combine rules tested singly above: IsIndoor shares the Animals table,
    // OrderLines.OrderId is key and reference at once, and PostTag, the join table, has two key
    // columns that each point to another table.
    const QList<Fixture> fixtures {
        {"ShopContextModelSnapshot.cs",
            QStringLiteral("Animals(Id:int*!, Discriminator:nvarchar(8)!, Name:nvarchar(100)!, IsIndoor:bit!); "
                           "Customers(Id:int*!, Email:nvarchar(320)!, Name:nvarchar(max)); "
                           "Orders(Id:int*!, CustomerId:int! ->Customers, PlacedAt:datetime2!, Total:decimal(12,2)!); "
                           "OrderLines(OrderId:int*! ->Orders, LineNo:int*!, note_text:nvarchar(max), Quantity:int!); "
                           "Profiles(Id:int*!, Bio:nvarchar(max), UserId:int! ->Users); "
                           "Users(Id:uniqueidentifier*!, Login:nvarchar(max)!)")},
        {"BlogContextModelSnapshot.cs",
            QStringLiteral(
                "Authors(Id:INTEGER*!, DisplayName:TEXT!); "
                "Posts(Id:INTEGER*!, AuthorId:INTEGER ->Authors, published_at:TEXT, Title:TEXT!, Überschrift:TEXT); "
                "Tags(Name:TEXT*!); PostTag(PostsId:INTEGER*! ->Posts, TagsName:TEXT*! ->Tags)")},
    };
    for (const Fixture &fixture : fixtures) {
        // The path handed to the parser is a label and differs from where the fixture is loaded,
        // so the check below proves that it is passed through and not derived.
        const QString path = QStringLiteral("Migrations/") + QString::fromUtf8(fixture.file);
        // The decoding matters: the blog's column "Überschrift" would not match if its bytes were
        // read one by one.
        const QString text = QString::fromUtf8(test::testFile(
            QStringLiteral("QuorvelCore/Database/fixtures/entity-framework/") + QString::fromUtf8(fixture.file)));
        const QList<DatabaseSchema::Table> tables = EntityFrameworkSnapshotParser::tables(text, path);
        EXPECT_EQ(efSummary(tables), fixture.expected) << fixture.file;
        // Checked for each table, since the summary leaves the file out.
        for (const DatabaseSchema::Table &table : tables)
            EXPECT_EQ(table.file, path);
    }
}
