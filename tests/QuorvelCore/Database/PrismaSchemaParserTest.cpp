/*
 * Feeds Prisma schema text to PrismaSchemaParser and checks the tables, columns, keys and
 * references that come back. Most tests go through expectPrismaCases, which has prismaRead parse a
 * snippet and flatten the result into one line, so a whole schema is compared as a single string.
 * What that line leaves out is checked on the table objects directly: the file of a table, the
 * size limits and the grouping of columns into links. The listValues helper of the parser is also
 * tested alone, on single attribute lines. The tests share no state and can run in any order.
 */
#include "QuorvelCore/Database/PrismaSchemaParser.h"

#include "support/QStringPrinter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// The tables read, in one line: "Post{id:Int*!, authorId:Int!>User} Tag{}", a column's type
// followed by "*" for a primary key, "!" for required and ">table" for its reference.
QString prismaSummary(const QList<DatabaseSchema::Table> &tables)
{
    QStringList parts;
    for (const DatabaseSchema::Table &table : tables) {
        QStringList columns;
        for (const DatabaseSchema::Column &column : table.columns) {
            // The type is printed as the parser stores it, with its own "?" or "[]", while the
            // marks added below come from separate flags. The two can disagree: "authorId:Int?!"
            // is a column written as optional that a required relation has made required.
            QString summary = column.name + u':' + column.type;
            if (column.isPrimaryKey)
                summary += u'*';
            if (column.isRequired)
                summary += u'!';
            // The reference is tested before it is dereferenced, since a plain column has none. It
            // comes last, so a column with all marks reads "id:Int*!>Customer"; the expected
            // strings rely on this order.
            if (column.references)
                summary += u'>' + *column.references;
            columns.append(summary);
        }
        // A table without columns still prints as "User{}", which keeps an empty model distinct
        // from one that gave no table.
        parts.append(table.name + u'{' + columns.join(QStringLiteral(", ")) + u'}');
    }
    // No tables give an empty string, which compares equal to the QString() expected by the cases
    // that should yield nothing.
    return parts.join(u' ');
}

QString prismaRead(const QString &text)
{
    return prismaSummary(PrismaSchemaParser::tables(text, QStringLiteral("prisma/schema.prisma")));
}

struct PrismaCase {
    // Printed when the case fails, as all cases of a test share the one EXPECT_EQ and its line
    // number.
    const char *what;
    QString text;
    QString tables;
};

// Uses EXPECT_EQ rather than ASSERT_EQ, so a failing case is reported and the ones after it still
// run.
void expectPrismaCases(const std::vector<PrismaCase> &cases)
{
    for (const PrismaCase &c : cases)
        EXPECT_EQ(prismaRead(c.text), c.tables) << c.what;
}

} // namespace

TEST(PrismaSchemaParserTest, FormattedSchemaGivesTablesKeysAndReferences)
{
    const QString text = QString::fromUtf8(test::testFile("QuorvelCore/Database/fixtures/prisma-shop/schema.prisma"));
    // The tables are kept instead of calling prismaRead, because the loop at the end needs the
    // file of each one.
    const QList<DatabaseSchema::Table> tables
        = PrismaSchemaParser::tables(text, QStringLiteral("prisma/schema.prisma"));
    // The pieces join into one literal, so each needs its trailing space to separate tables or
    // columns. The fixture covers a model that refers to itself (referrerId), a column that is
    // both key and reference (Profile.id) and keys of two columns (OrderItem, ProductTag).
    EXPECT_EQ(prismaSummary(tables),
        QStringLiteral("Customer{id:Int*!, email:String!, name:String?, website:String?, referrerId:Int?>Customer} "
                       "Profile{id:Int*!>Customer, bio:String!} "
                       "Order{id:BigInt*!, state:OrderState!, total:Decimal!, customerId:Int!>Customer, "
                       "createdAt:DateTime!} "
                       "Product{sku:String*!, title:String!, tags:String[]} "
                       "OrderItem{orderId:BigInt*!>Order, productSku:String*!>Product, quantity:Int!} "
                       "Tag{id:Int*!, label:String!} "
                       "ProductTag{productSku:String*!>Product, tagId:Int*!>Tag}"));
    // The summary does not show the file, so the path handed to the parser is checked here on each
    // table.
    for (const DatabaseSchema::Table &table : tables)
        EXPECT_EQ(table.file, QStringLiteral("prisma/schema.prisma"));
}

// A field whose type is a known model becomes no column itself; it sets the reference on the
// columns named in its fields list. Column names match ignoring case, but model names must match
// exactly: with "model user", the field "u User" is no relation and stays as the column "u:User!".
TEST(PrismaSchemaParserTest, RelationFieldsMarkTheirColumnsAndGiveNone)
{
    // In the case with the late brace, "l Late" gives no column although Late ends up without a
    // table: the second word of a model line is enough to make the type count as a model. In the
    // replacement case, "missing" matches no column and is passed over, while "ref" ends with B,
    // the later target.
    expectPrismaCases({
        {"a required relation makes its column required",
            QStringLiteral("model User {\n  id Int @id\n}\nmodel Post {\n"
                           "  author   User @relation(fields: [authorId], references: [id])\n  authorId Int?\n}"),
            QStringLiteral("User{id:Int*!} Post{authorId:Int?!>User}")},
        {"an optional relation leaves it optional",
            QStringLiteral("model User {\n}\nmodel Post {\n"
                           "  author   User? @relation(fields: [authorId], references: [id])\n  authorId Int?\n}"),
            QStringLiteral("User{} Post{authorId:Int?>User}")},
        {"back relations and an empty fields list give nothing",
            QStringLiteral("model User {\n  posts Post[]\n  best Post? @relation(\"b\", fields: [], references: [])\n"
                           "  other Post @relation(\"c\")\n}\nmodel Post {\n}"),
            QStringLiteral("User{} Post{}")},
        {"a later relation over the same column replaces the target; names match ignoring case",
            QStringLiteral("model A {\n}\nmodel B {\n}\nmodel C {\n  ref Int\n"
                           "  a A? @relation(fields: [REF], references: [id])\n"
                           "  b B? @relation(fields: [ref, missing], references: [id, x])\n}"),
            QStringLiteral("A{} B{} C{ref:Int!>B}")},
        {"the model set is made before any table: a relation to a later model, and to one whose brace is late",
            QStringLiteral("model Post {\n  tag Tag? @relation(fields: [tagId], references: [id])\n"
                           "  tagId Int?\n  l Late\n}\nmodel Tag {\n}\nmodel Late\n{\n  x Int\n}"),
            QStringLiteral("Post{tagId:Int?>Tag} Tag{}")},
        {"a model's name is its second word as written, letter case included",
            QStringLiteral("model user {\n}\nmodel Post {\n  u User @relation(fields: [userId])\n  userId Int\n}"),
            QStringLiteral("user{} Post{u:User!, userId:Int!}")},
    });
}

// Being part of a key makes a column required whatever its type says, so "tagId Int?" under @@id
// prints as "tagId:Int?*!". When a second @@id replaces the first, "other" loses both the key and
// the required mark and prints as plain "other:Int?".
TEST(PrismaSchemaParserTest, FieldsGiveColumnsWithTheirKeysAndMarkers)
{
    // Comments are cut before words are split and without regard to quotes. The default of "site"
    // is cut after "https:", yet name and type stand before it and survive; "x//y Int" shrinks to
    // the single word "x" and is skipped. Tabs at the ends of a line are dropped, but "a\tInt" is
    // one word, so it gives no column.
    expectPrismaCases({
        {"@id, @id( and a word that only begins like it",
            QStringLiteral("model M {\n  id Int @id @default(autoincrement())\n  pk Int @default(0) @id(map: pk_id)\n"
                           "  ix Int @idx\n  at Int @unique\n}"),
            QStringLiteral("M{id:Int*!, pk:Int*!, ix:Int!, at:Int!}")},
        {"optional and list types keep their markers and are not required",
            QStringLiteral("model M {\n  name String?\n  tags String[]\n  odd Json[]?\n}"),
            QStringLiteral("M{name:String?, tags:String[], odd:Json[]?}")},
        {"@@id lists the key ignoring case; a second one replaces the first",
            QStringLiteral("model M {\n  postId Int\n  tagId Int?\n  other Int?\n\n  @@id([other])\n"
                           "  @@id([POSTID, tagid(sort: Desc), nothing])\n}"),
            QStringLiteral("M{postId:Int*!, tagId:Int?*!, other:Int?}")},
        {"enums are columns of their type and give no table; other blocks give nothing",
            QStringLiteral("datasource db {\n  provider = \"postgresql\"\n  url      = env(\"DATABASE_URL\")\n}\n"
                           "generator client {\n  provider = \"prisma-client-js\"\n}\nenum Role {\n  USER\n  ADMIN\n}\n"
                           "type Address {\n  street String\n}\nview Names {\n  name String\n}\n"
                           "model M {\n  role Role @default(USER)\n}"),
            QStringLiteral("M{role:Role!}")},
        {"database names and attribute lines change nothing",
            QStringLiteral("model User {\n  userId Int @id @map(\"user_id\") @db.Integer\n\n  @@map(\"users\")\n"
                           "  @@index([userId])\n  @@unique([userId])\n}"),
            QStringLiteral("User{userId:Int*!}")},
        {"comments are cut, also one that begins inside a quoted default",
            QStringLiteral("/// A model.\nmodel M { // opens\n  // a comment line\n  id Int @id // primary key\n"
                           "  /// documentation\n  site String @default(\"https://example.com\")\n"
                           "  x//y Int\n} // closes"),
            QStringLiteral("M{id:Int*!, site:String!}")},
        {"lines with one word are skipped; only spaces split words",
            QStringLiteral("model M {\n  lonely\n\tid Int @id\t\n  a\tInt\n  b    Int    @id\n}"),
            QStringLiteral("M{id:Int*!, b:Int*!}")},
    });
}

// Each separator has to end a line by itself. If one did not, the field after it would be read as
// further words of the line before, and its column would be lost.
TEST(PrismaSchemaParserTest, LineBreaksOfEveryKindEndLines)
{
    expectPrismaCases({
        {"CR LF", QStringLiteral("model M {\r\n  id Int @id\r\n\r\n}\r\n"), QStringLiteral("M{id:Int*!}")},
        {"CR, NEL, line and paragraph separators, vertical tab and form feed",
            QStringLiteral("model M {\r  a Int\u0085  b Int\u2028  c Int\u2029  d Int\u000B  e Int\u000C}"),
            QStringLiteral("M{a:Int!, b:Int!, c:Int!, d:Int!, e:Int!}")},
    });
}

// A table is given only once its closing brace is reached, so a model cut off by the end of the
// text leaves nothing, while the models closed before it stay.
TEST(PrismaSchemaParserTest, UnfinishedAndBrokenModelsGiveNoTable)
{
    // In the last case "model B {" is taken as a field named "model" of type B. B counts as a
    // model, so the field is a relation without columns and disappears; "x" then joins A, and the
    // one brace closes A. In the case before it, the list in "@@id([c" never closes, so "c" gets
    // no key mark.
    expectPrismaCases({
        {"empty text", QString(), QString()},
        {"a model without its closing brace", QStringLiteral("model A {\n  id Int\n}\nmodel B {\n  id Int @id\n"),
            QStringLiteral("A{id:Int!}")},
        {"a brace on the next line opens nothing; its fields and brace are passed over",
            QStringLiteral("model A\n{\n  id Int\n}\n}\nmodel B {\n}"), QStringLiteral("B{}")},
        {"stray braces and fields outside a model", QStringLiteral("}\n  id Int\n{\n}}\n"), QString()},
        {"an unterminated string or list runs only to the line's end",
            QStringLiteral("model M {\n  a String @default(\"open\n  b Int @id\n  c Int\n  @@id([c\n}"),
            QStringLiteral("M{a:String!, b:Int*!, c:Int!}")},
        {"a model line inside an open model is read as its field (here a relation field)",
            QStringLiteral("model A {\n  id Int\nmodel B {\n  x Int\n}"), QStringLiteral("A{id:Int!, x:Int!}")},
    });
}

TEST(PrismaSchemaParserTest, NamesAreCleanedAndSignsAreWholeCharacters)
{
    expectPrismaCases({
        {"markup and ampersands stay as text", QStringLiteral("model <b>Order&Co</b> {\n  <i>x</i> Int\n}"),
            QStringLiteral("<b>Order&Co</b>{<i>x</i>:Int!}")},
        {"bidi controls and zero-width characters are dropped",
            QStringLiteral("model U\u202Esers\u200B {\n  i\u2066d Int\n}"), QStringLiteral("Users{id:Int!}")},
        {"names of non-ASCII letters only, also in lists and references",
            QStringLiteral("model Ürün {\n  κλειδί Int\n  @@id([κλειδί])\n}\nmodel Sipariş {\n"
                           "  ürün Ürün @relation(fields: [κλειδί], references: [κλειδί])\n  κλειδί Int\n}"),
            QStringLiteral("Ürün{κλειδί:Int*!} Sipariş{κλειδί:Int!>Ürün}")},
        {"decomposed letters are composed and matched with their composed spelling",
            QStringLiteral("model Cafe\u0301 {\n  cle\u0301 Int\n  @@id([CLÉ])\n}"), QStringLiteral("Café{clé:Int*!}")},
        {"a mark over a brace, a question mark or a space makes another character",
            QStringLiteral(
                "model M {\n  a Int?\u0301\n  b Int[]\u0301\n  c \u0301Int\n  d Int @id\u0301\n}\u0301\n  e Int\n}"),
            QStringLiteral("M{a:Int?\u0301!, b:Int[]\u0301!, d:Int!, e:Int!}")},
        {"a mark over a comment's slash keeps the line whole", QStringLiteral("model M {\n  a //\u0301 Int\n}"),
            QStringLiteral("M{a://\u0301!}")},
        {"names are cut to 100 characters", QStringLiteral("model %1 {\n  id Int\n}").arg(QString(150, u'm')),
            QString(100, u'm') + QStringLiteral("{id:Int!}")},
        {"in ASCII too: a delete character is dropped, 100 characters stay whole and 101 are cut",
            QStringLiteral("model a\u007Fb {\n  %1 %2\n}").arg(QString(100, u'x'), QString(101, u'y')),
            QStringLiteral("ab{%1:%2!}").arg(QString(100, u'x'), QString(100, u'y'))},
    });
}

TEST(PrismaSchemaParserTest, StopsAt300TablesOf200Columns)
{
    QString text;
    // Gives M0 to M300, one model more than the limit, so M299 must be the last table and neither
    // M300 nor Wide may appear.
    for (int m = 0; m < 301; ++m)
        text += QStringLiteral("model M%1 {\n  id Int @id\n}\n").arg(m);
    text += QStringLiteral("model Wide {\n");
    for (int f = 0; f < 201; ++f)
        text += QStringLiteral("  f%1 Int\n").arg(f);
    // The relation stands after the 201st field, so it is read although the columns are already
    // full. f200 has no column to mark; f199 is the last one kept and must still get the
    // reference.
    text += QStringLiteral("  m M250 @relation(fields: [f200, f199], references: [id])\n}\n");
    QList<DatabaseSchema::Table> tables = PrismaSchemaParser::tables(text, QStringLiteral("a.prisma"));
    // Must stop the test on failure, as back() needs a table to return.
    ASSERT_EQ(tables.size(), 300);
    EXPECT_EQ(tables.back().name, QStringLiteral("M299"));

    // The 301st model gives no table, whatever it holds.
    tables = PrismaSchemaParser::tables(text.mid(text.indexOf(QStringLiteral("model M250 "))), QString());
    // Starting at M250 brings Wide under the table limit: M250 to M300 are 51 models, and Wide is
    // the 52nd. M250 has to be in this part, as the relation in Wide refers to it.
    ASSERT_EQ(tables.size(), 52);
    const DatabaseSchema::Table &wide = tables.back();
    ASSERT_EQ(wide.columns.size(), 200);
    EXPECT_EQ(wide.columns.back().name, QStringLiteral("f199"));
    EXPECT_EQ(wide.columns.back().references, QStringLiteral("M250"));
}

// A value is the leading run of letters, digits and underscores of a list item: "b-c" gives "b",
// "-d" and blank items give nothing, and "title(sort: Desc)" gives "title". The marker is matched
// with its letter case, and a missing marker, bracket or closing bracket gives an empty list. An
// empty first list also ends the search, so the later "fields: [x]" is not used.
TEST(PrismaSchemaParserTest, ListValuesReadTheFirstListAfterTheMarker)
{
    const struct {
        QString line;
        QString marker;
        QStringList values;
    } cases[] = {
        {QStringLiteral("@@id([postId, tagId])"), QStringLiteral("@@id"), {u"postId"_s, u"tagId"_s}},
        {QStringLiteral("@@id([title(sort: Desc),\tbody(length: 10) ])"), QStringLiteral("@@id"),
            {u"title"_s, u"body"_s}},
        {QStringLiteral("@relation(fields: [ , a ,, b-c, -d, _e1 ], references: [id])"), QStringLiteral("fields:"),
            {u"a"_s, u"b"_s, u"_e1"_s}},
        {QStringLiteral("@relation(fields: [], references: [id]) fields: [x]"), QStringLiteral("fields:"), {}},
        {QStringLiteral("@relation(references: [id])"), QStringLiteral("fields:"), {}},
        {QStringLiteral("@relation(Fields: [a])"), QStringLiteral("fields:"), {}},
        {QStringLiteral("@relation(fields: a, b)"), QStringLiteral("fields:"), {}},
        {QStringLiteral("@relation(fields: [a, b"), QStringLiteral("fields:"), {}},
        {QStringLiteral("@@id(fields: [a], name: \"x\")"), QStringLiteral("@@id"), {u"a"_s}},
        // Letters and digits of any script; a mark stays with its letter.
        {QStringLiteral("@@id([cle\u0301, n\u00B2, \u0661x])"), QStringLiteral("@@id"),
            {u"cle\u0301"_s, u"n\u00B2"_s, u"\u0661x"_s}},
        {QStringLiteral("@@id([a\u2067b])"), QStringLiteral("@@id"), {u"a"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrismaSchemaParser::listValues(c.line, c.marker), c.values) << c.line.toStdString();
}

// All three columns of Shipment refer to Line, so the column references alone cannot tell one
// foreign key of two columns from two separate ones. The links must keep that grouping.
TEST(PrismaSchemaParserTest, ARelationOverSeveralFieldsIsOneForeignKey)
{
    const QList<DatabaseSchema::Table> tables = PrismaSchemaParser::tables(
        QStringLiteral("model Line {\n  orderId Int\n  productId Int\n  @@id([orderId, productId])\n}\n"
                       "model Shipment {\n  orderId Int\n  productId Int\n  noteId Int\n"
                       "  line Line @relation(fields: [orderId, productId], references: [orderId, productId])\n"
                       "  note Line @relation(\"n\", fields: [noteId], references: [orderId])\n}"),
        QStringLiteral("schema.prisma"));
    ASSERT_EQ(tables.size(), 2);
    // The schema is built from nothing but the file name, the kind and the parsed tables, so
    // whatever links() needs to group the columns has to come in with the tables.
    const DatabaseSchema schema {QStringLiteral("schema.prisma"), DatabaseSchema::Kind::prisma, tables};
    QStringList links;
    for (const DatabaseSchema::Link &link : schema.links())
        links.append(link.column + QStringLiteral(" -> ") + link.to);
    // Two links are expected, not three: orderId and productId share one, with their names joined
    // in the order of the fields list, and noteId has its own although its target is the same. The
    // order of the links is checked too.
    EXPECT_EQ(links, (QStringList {QStringLiteral("orderId, productId -> Line"), QStringLiteral("noteId -> Line")}));
}
