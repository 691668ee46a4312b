/*
 * Checks how SQL text becomes a list of tables, stage by stage. The text is cut into statements of
 * tokens, token lists are read by a reader and by static helpers, and statements applied to one
 * parser build up its tables. That parser holds state between statements, so their order matters:
 * an ALTER or DROP works on what earlier statements left. The helpers below turn tokens and tables
 * into short strings, so a case is a pair of input and expected text. The later tests cover
 * limits, long inputs, dumps of database tools, told mistakes and foreign keys.
 */
#include "QuorvelCore/Database/SQLSchemaParser.h"

#include "support/QStringPrinter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Token = SQLSchemaParser::Token;

QString sqlText(const char16_t *text)
{
    // No length is passed, so the text ends at the first zero unit. A literal given here therefore
    // can't hold U+0000 in its middle.
    return QString::fromUtf16(text);
}

// Tokens as "word «quoted» symbol ''", statements separated by " | ".
QString tokenSummary(const QList<Token> &tokens)
{
    QStringList parts;
    for (const Token &token : tokens) {
        // The kind has to show in the summary, or a quoted name read as a plain word would go
        // unnoticed. The two differ for the parser: TABLE is a keyword, "TABLE" is a name.
        switch (token.kind) {
        case Token::Kind::word:
        case Token::Kind::symbol:
            parts.append(token.text);
            break;
        case Token::Kind::quoted:
            parts.append(u"«"_qs + token.text + u"»"_qs);
            break;
        // The content of a string is left out, so 'it''s; ok' and an unterminated string look the
        // same. A case can tell where a string ends by the tokens that follow it, but not what it
        // held.
        case Token::Kind::string:
            parts.append(QStringLiteral("''"));
            break;
        }
    }
    // One space goes between tokens whatever the input had, so int[10] shows as "int [ ]".
    // Expected values must be written with these spaces.
    return parts.join(u' ');
}

QString statementSummary(const QString &text)
{
    // A statement without tokens would show as an empty part between two bars. This is how the
    // case ";;  ; -- only a comment" proves that such statements are dropped: its result is the
    // empty string.
    QStringList statements;
    for (const SQLSchemaParser::Statement &statement : SQLSchemaParser::statements(text))
        statements.append(tokenSummary(statement));
    return statements.join(QStringLiteral(" | "));
}

QList<Token> tokensOf(const QString &text)
{
    // Only the first statement is returned, so a ";" outside quotes in the argument silently cuts
    // off what follows. Text without tokens gives no statement at all, and front() must not be
    // called on an empty list, hence the check.
    const QList<SQLSchemaParser::Statement> statements = SQLSchemaParser::statements(text);
    return statements.isEmpty() ? QList<Token>() : statements.front();
}

// Tables as "name(column:type PK NN ->target, …)", separated by "; ".
QString tableSummary(const QList<DatabaseSchema::Table> &tables)
{
    // The summary leaves out a table's file and a column's foreignKey number. Tests that care
    // about these look at the fields themselves.
    QStringList summaries;
    for (const DatabaseSchema::Table &table : tables) {
        QStringList columns;
        for (const DatabaseSchema::Column &column : table.columns) {
            // The colon stays when a column has no type, so an untyped id shows as "id:" and can't
            // be mistaken for a column that is missing.
            QString summary = column.name + u':' + column.type;
            if (column.isPrimaryKey)
                summary += QStringLiteral(" PK");
            if (column.isRequired)
                summary += QStringLiteral(" NN");
            // The reference is optional and is read only after this check. The arrow carries the
            // name of the target table, without the target's columns.
            if (column.references)
                summary += QStringLiteral(" ->") + *column.references;
            columns.append(summary);
        }
        summaries.append(table.name + u'(' + columns.join(QStringLiteral(", ")) + u')');
    }
    return summaries.join(QStringLiteral("; "));
}

SQLSchemaParser readAll(const QString &text, const QString &file = QStringLiteral("schema.sql"))
{
    // One parser takes the statements in text order, because later ones change or remove the
    // tables of earlier ones. The mistake that apply may return is dropped here; the test that
    // checks mistakes has its own loop.
    SQLSchemaParser parser;
    for (const SQLSchemaParser::Statement &statement : SQLSchemaParser::statements(text))
        parser.apply(statement, file);
    return parser;
}

QString read(const QString &text)
{
    // The parser is a temporary that lives until the end of this full expression, so its tables
    // can be summed up directly.
    return tableSummary(readAll(text).tables());
}

QString fixture(const char *name)
{
    // The file's bytes are decoded as UTF-8, which the Cyrillic and Chinese names in the
    // PostgreSQL dump depend on. The name goes through QLatin1String, so keep fixture file names
    // in ASCII.
    return QString::fromUtf8(
        test::testFile(QStringLiteral("QuorvelCore/Database/fixtures/sql/") + QLatin1String(name)));
}

} // namespace

TEST(SQLSchemaParserTest, Statements)
{
    struct Case {
        QString text, statements;
    };
    const Case cases[] = {
        {"CREATE TABLE t (a int); -- x; y\nSELECT 1", "CREATE TABLE t ( a int ) | SELECT 1"},
        // Nothing but separators and comments gives no statement.
        {";;  ; -- only a comment", ""},
        {"a; -- a comment at the very end", "a"},
        {sqlText(u"a -- x\u2028b -- y\rc -- z\r\nd"), "a b c d"},
        {"a /* ; */ b; c /* unterminated ; d", "a b | c"},
        {"/*/ still a comment */ e", "e"},
        {"'it''s; ok' x; y 'unterminated ; z", "'' x | y ''"},
        {R"("a""b" [a]]b] `c``d` "unterminated; e)", R"(«a""b» «a» ] b ] «c``d» «unterminated; e»)"},
        // An array bound is empty or digits, white space aside.
        {"int[] int[10] [ 1 ] [ ] [x y] [1x]", "int [ ] int [ ] [ ] [ ] «x y» «1x»"},
        // Dollar-quoted bodies, tagged or not; a "$" that starts no tag is a symbol.
        {"CREATE FUNCTION f() AS $$ a; 'b; $x$ $$; $body$ ; $$ ; $body$ y; $1 $ a$b",
            "CREATE FUNCTION f ( ) AS '' | '' y | $ 1 $ a$b"},
        {"$tag$ unterminated; body", "''"},
        {"x::int <> a.b", "x : : int < > a . b"},
        // Letters, numbers and marks in the Unicode sense; a mark joins its character.
        {sqlText(u"caf\u0065\u0301 x\u00B2 \u216B_1 \u0437\u0430\u043A\u0430\u0437\u044B \u9867\u5BA2"),
            sqlText(u"caf\u0065\u0301 x\u00B2 \u216B_1 \u0437\u0430\u043A\u0430\u0437\u044B \u9867\u5BA2")},
        {sqlText(u"-\u0301- a"), sqlText(u"-\u0301 - a")}, // not a comment: the first "-" carries a mark
        {sqlText(u"_a$ \u00A0b\u3000;c"), "_a$ b | c"},
        // Quoted names are cleaned up: no line breaks or direction controls, trimmed, 100 characters.
        {sqlText(u"\"<b>&amp;\r\nx\u202E \" [ \u05D0\u05D1 ]"), sqlText(u"«<b>&amp;x» «\u05D0\u05D1»")},
        {"\"" + QString(150, u'n') + "\"", u"«"_qs + QString(100, u'n') + u"»"_qs},
    };
    // The input is printed with a failure, since the rows have no names and the loop would
    // otherwise not tell which one went wrong.
    for (const Case &c : cases)
        EXPECT_EQ(statementSummary(c.text), c.statements) << c.text.toStdString();
}

TEST(SQLSchemaParserTest, SplitAndText)
{
    // Commas inside parentheses don't split, however deep they are. The first part therefore keeps
    // both the comma after "a int" and the one in numeric(10, 2), and the empty parts in "c,, d,"
    // are dropped, which leaves three.
    const QList<QList<Token>> parts = SQLSchemaParser::split(tokensOf("(a int, b numeric(10, 2)), c,, d,"));
    // The size is asserted rather than expected, because the lines below index the list and must
    // not run when it is shorter.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(tokenSummary(parts[0]), "( a int , b numeric ( 10 , 2 ) )");
    EXPECT_EQ(tokenSummary(parts[1]), "c");
    EXPECT_EQ(tokenSummary(parts[2]), "d");
    EXPECT_TRUE(SQLSchemaParser::split(tokensOf(",,")).isEmpty());

    struct Case {
        QString tokens, text;
    };
    // The spacing is rebuilt from the tokens: none around a parenthesis that follows a type name
    // or around a dot, one after a comma, one between words. Hence "numeric(10,2)" gains a space
    // and "varchar ( 255 )" loses its own. Array bounds and the contents of strings are gone by
    // then, so int[10] comes out as int[] and enum('a','b') as enum('', '').
    const Case cases[] = {
        {"varchar ( 255 )", "varchar(255)"},
        {"numeric(10,2)", "numeric(10, 2)"},
        {"double   precision", "double precision"},
        {"int [ ]", "int[]"},
        {"int[10]", "int[]"},
        {"enum('a','b')", "enum('', '')"},
        {"[nvarchar](max)", "nvarchar(max)"},
        // A qualified type stays as written.
        {"public . order_state", "public.order_state"},
        {"timestamp(3) with time zone", "timestamp(3) with time zone"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SQLSchemaParser::text(tokensOf(c.tokens)), c.text) << c.tokens.toStdString();
}

TEST(SQLSchemaParserTest, ReaderOperations)
{
    struct Case {
        QString tokens;
        std::optional<QString> name;
        QString next;
    };
    // A leading public, main or dbo is dropped, quoted or not and in either case, but only
    // directly before the table name: "db.public.users" stays whole. A dot is taken only when a
    // name follows it, so "public.(" yields "public" and leaves ". (" to be read.
    const Case names[] = {
        {"public.users x", "users", "x"},
        {R"("main"."users")", "users", ""},
        {"dbo.[Users]", "Users", ""},
        {"PUBLIC.t", "t", ""},
        {"sales.orders", "sales.orders", ""},
        {"db.public.users", "db.public.users", ""},
        {"public", "public", ""},
        {"public.(", "public", ". ("},
        {"( x", std::nullopt, "x"}, // a token that is no name is still taken
        {"'s'", std::nullopt, ""},
    };
    for (const Case &c : names) {
        SQLSchemaParser::Reader reader(tokensOf(c.tokens));
        // The name must be read before rest() is looked at, as rest() shows what the reader has
        // left. Checking both proves how far the reader moved, also in the rows where no name is
        // found.
        EXPECT_EQ(reader.qualifiedName(), c.name) << c.tokens.toStdString();
        EXPECT_EQ(tokenSummary(reader.rest()), c.next) << c.tokens.toStdString();
    }

    // An item of the list gives its leading name and the remainder is skipped: "tenant_id DESC"
    // gives tenant_id and "lower(x)" gives lower. The string 'y' is no name and adds nothing. The
    // reader then stands behind the closing parenthesis.
    SQLSchemaParser::Reader list(tokensOf("(id, tenant_id DESC, lower(x), 'y', \"Z\") rest"));
    EXPECT_EQ(list.nameList(), (QStringList {"id", "tenant_id", "lower", "Z"}));
    EXPECT_EQ(tokenSummary(list.rest()), "rest");
    // Without an opening parenthesis the result is empty and the reader does not move, so a caller
    // can go on reading at the same token.
    SQLSchemaParser::Reader noList(tokensOf("id, b"));
    EXPECT_TRUE(noList.nameList().isEmpty());
    EXPECT_EQ(noList.position(), 0);

    SQLSchemaParser::Reader body(tokensOf("(a (b) c) d"));
    // This steps over the opening parenthesis, which is why the next call passes true: the reader
    // is already inside. The inner pair is counted, so the result runs to the ")" after c. That
    // closing one is taken but not returned, and "d" is left.
    body.advance();
    EXPECT_EQ(tokenSummary(body.untilClosingParenthesis(true)), "a ( b ) c");
    EXPECT_EQ(tokenSummary(body.rest()), "d");
    // Here the reader still stands on the opening parenthesis, so false is passed and the call
    // takes it without returning it. As nothing closes the body, the call takes everything up to
    // the end instead of failing.
    SQLSchemaParser::Reader open(tokensOf("(a (b"));
    EXPECT_EQ(tokenSummary(open.untilClosingParenthesis(false)), "a ( b");
    EXPECT_TRUE(open.atEnd());

    SQLSchemaParser::Reader keywords(tokensOf(R"(Table "TABLE")"));
    // Peeking ignores case, so "Table" matches, and it leaves the position at 0. The advance()
    // below is needed to get to the quoted word.
    EXPECT_TRUE(keywords.peek(QLatin1String("TABLE")));
    EXPECT_EQ(keywords.position(), 0);
    keywords.advance();
    EXPECT_FALSE(keywords.peek(QLatin1String("TABLE"))); // quoted words are never keywords
}

TEST(SQLSchemaParserTest, TableStatements)
{
    struct Case {
        QString sql, tables;
    };
    // A longer row traced: users starts with id, email and age. The first ALTER adds phone, the
    // second drops age, renames email to mail and makes id the key, and the third changes nothing
    // that is kept. The last one links phone to phones, drops id and renames mail to E-mail, and
    // the ALTER of the unknown table nobody has no effect. What remains is "users(E-mail:text,
    // phone:text ->phones)".
    const Case cases[] = {
        {"CREATE TABLE IF NOT EXISTS public.users (id serial PRIMARY KEY, email varchar(255) NOT NULL UNIQUE);",
            "users(id:serial PK NN, email:varchar(255) NN)"},
        {"CREATE TABLE [dbo].[Order Items] ([Id] INT NOT NULL, CONSTRAINT [PK_OrderItems] PRIMARY KEY ([Id] ASC))",
            "Order Items(Id:INT PK NN)"},
        // The key's name list must follow KEY directly.
        {"CREATE TABLE [dbo].[Order Items] ([Id] INT NOT NULL, CONSTRAINT [PK] PRIMARY KEY CLUSTERED ([Id] ASC))",
            "Order Items(Id:INT NN)"},
        {"CREATE TABLE posts (id int, user_id int REFERENCES users(id) ON DELETE CASCADE)",
            "posts(id:int, user_id:int ->users)"},
        {"CREATE TABLE t (a int, b int, FOREIGN KEY (a, B) REFERENCES public.other (x, y))",
            "t(a:int ->other, b:int ->other)"},
        {"CREATE TABLE t (a int REFERENCES x REFERENCES y, b int, CONSTRAINT fk FOREIGN KEY (b) REFERENCES)",
            "t(a:int ->y, b:int)"},
        {"CREATE TABLE t (c int DEFAULT NULL, d int NOT NULL DEFAULT 0, e int CHECK ((e) IS NOT NULL), "
         "f int DEFAULT (x NOT NULL))",
            "t(c:int, d:int NN, e:int, f:int)"},
        {"CREATE TABLE t (id int, KEY idx_t (id), UNIQUE KEY u (id), INDEX (id), CHECK (id > 0), UNIQUE (id), "
         "EXCLUDE USING gist (id WITH =), LIKE (other), FULLTEXT KEY ft (id), SPATIAL INDEX sp (id))",
            "t(id:int)"},
        // Words that begin an ignored element name a column when the rest does not follow.
        {"CREATE TABLE t (key int, check int, unique text, key varchar(10), index idx (a))",
            "t(key:int, check:int, unique:text)"},
        // A key before its column finds nothing; a column defined again moves to the end.
        {"CREATE TABLE t (PRIMARY KEY (id), id int, name text, ID bigint NOT NULL)", "t(name:text, ID:bigint NN)"},
        {"create table T (Id Int not null primary key, \"PRIMARY\" int, \"KEY\" text)",
            "T(Id:Int PK NN, PRIMARY:int, KEY:text)"},
        {"CREATE TABLE t (id PRIMARY KEY, a int[], b int[10], c numeric ( 10,2 ), d double precision, "
         "e timestamp with time zone DEFAULT now(), f character varying(20) COLLATE \"C\", g int AUTO_INCREMENT, "
         "h text GENERATED ALWAYS AS (x) STORED, i decimal(5, 2) COMMENT 'x', j int IDENTITY(1,1), k bit ON UPDATE x, "
         "l int AS (1), m integer AUTOINCREMENT, n text CONSTRAINT c NOT NULL)",
            "t(id: PK NN, a:int[], b:int[], c:numeric(10, 2), d:double precision, e:timestamp with time zone, "
            "f:character varying(20), g:int, h:text, i:decimal(5, 2), j:int, k:bit, l:int, m:integer, n:text NN)"},
        // Prefixes of CREATE, and statements that create no table.
        {"CREATE OR REPLACE GLOBAL TEMPORARY TABLE a (x int); CREATE UNLOGGED TABLE b (x int); "
         "CREATE local temp TABLE c (x int); CREATE TEMP UNLOGGED TABLE IF NOT EXISTS d (x int)",
            "a(x:int); b(x:int); c(x:int); d(x:int)"},
        {"CREATE TABLE t AS SELECT 1; CREATE TABLE u; CREATE INDEX i ON t (a); CREATE VIEW v AS SELECT 1; "
         "CREATE TABLE 'x' (a int); CREATE; ALTER; DROP; CREATE TABLE \"\" (a int)",
            "(a:int)"},
        // Redefinition replaces the table and moves it to the end.
        {"CREATE TABLE users (a int); CREATE TABLE posts (b int); CREATE TABLE Users (c int)",
            "posts(b:int); Users(c:int)"},
        {"CREATE TABLE users (id int, email text, age int); "
         "ALTER TABLE ONLY public.users ADD COLUMN IF NOT EXISTS phone text; "
         "ALTER TABLE users DROP COLUMN IF EXISTS age, RENAME COLUMN email TO mail, ADD PRIMARY KEY (id); "
         "ALTER TABLE IF EXISTS users DROP CONSTRAINT fk, ALTER COLUMN id SET NOT NULL, OWNER TO postgres; "
         "ALTER TABLE users ADD CONSTRAINT fk FOREIGN KEY (phone) REFERENCES phones (n), DROP id, "
         "RENAME mail TO \"E-mail\"; ALTER TABLE nobody ADD x int",
            "users(E-mail:text, phone:text ->phones)"},
        {"CREATE TABLE users (id int); ALTER TABLE users RENAME TO public.members; ALTER TABLE members ADD x int",
            "members(id:int, x:int)"},
        {"CREATE TABLE a (x int); CREATE TABLE b (x int); CREATE TABLE c (x int); DROP TABLE IF EXISTS A, public.b, "
         "zz; DROP VIEW c; DROP INDEX c",
            "c(x:int)"},
        // Bad input: unbalanced parentheses, an unterminated string or comment, hostile and non-ASCII names.
        {"CREATE TABLE t (a int, b numeric(10, c int", "t(a:int, b:numeric(10, c int)"},
        {"CREATE TABLE t (a int) ENGINE=InnoDB); CREATE TABLE u (b text DEFAULT 'x); CREATE TABLE v (c int);",
            "t(a:int); u(b:text)"},
        {"CREATE TABLE t (a int /* ; CREATE TABLE u (b int);", "t(a:int)"},
        {sqlText(u"CREATE TABLE \"<b>&amp;\n\u202Eevil\" (\"x\u200B\r\ny\" int REFERENCES \"a&\u2066b\")"),
            "<b>&amp;evil(xy:int ->a&b)"},
        {sqlText(u"CREATE TABLE \u0437\u0430\u043A\u0430\u0437\u044B (\u043D\u043E\u043C\u0435\u0440 integer PRIMARY "
                 u"KEY, \u9867\u5BA2 int REFERENCES \u041A\u043B\u0438\u0435\u043D\u0442\u044B); "
                 u"ALTER TABLE \u0417\u0410\u041A\u0410\u0417\u042B DROP COLUMN \u041D\u041E\u041C\u0415\u0420"),
            sqlText(u"\u0437\u0430\u043A\u0430\u0437\u044B(\u9867\u5BA2:int "
                    u"->\u041A\u043B\u0438\u0435\u043D\u0442\u044B)")},
        // A decomposed name finds its composed form ignoring case.
        {sqlText(u"CREATE TABLE caf\u00E9 (x int); DROP TABLE CAFE\u0301"), ""},
    };
    // Each row gets a new parser through read(), so no table of one row can reach the next.
    for (const Case &c : cases)
        EXPECT_EQ(read(c.sql), c.tables) << c.sql.toStdString();

    // The file given to apply ends up in the table. It needs its own check because the summaries
    // above don't show it.
    EXPECT_EQ(readAll("CREATE TABLE a (x int)", "db/schema.sql").tables().front().file, "db/schema.sql");
}

TEST(SQLSchemaParserTest, AddElementAndIndex)
{
    // The static functions work on a bare table, so elements can be tried without a CREATE TABLE
    // around them. The same table is used down to the renames, and each step relies on what the
    // earlier ones left.
    DatabaseSchema::Table table {"t", {}, "t.sql"};
    SQLSchemaParser::addElement(tokensOf("id int"), table);
    // The key finds "id" although it is written ID, and it makes the column required as well,
    // which gives both PK and NN. It has to come after the column, since a key that names an
    // unknown column finds nothing.
    SQLSchemaParser::addElement(tokensOf("CONSTRAINT pk PRIMARY KEY (ID)"), table);
    // An element that starts with no name, and the empty one after it, must leave the table as it
    // is.
    SQLSchemaParser::addElement(tokensOf("( x int"), table);
    SQLSchemaParser::addElement({}, table);
    EXPECT_EQ(tableSummary({table}), "t(id:int PK NN)");

    // Three renames that can't be carried out: no new name, no TO, and a string where a name is
    // needed. The table must keep its name and column rather than end up with an empty one.
    SQLSchemaParser::alter(table, tokensOf("RENAME COLUMN id TO"));
    SQLSchemaParser::alter(table, tokensOf("RENAME COLUMN id"));
    SQLSchemaParser::alter(table, tokensOf("RENAME TO 'x'"));
    EXPECT_EQ(tableSummary({table}), "t(id:int PK NN)");

    // The second CREATE replaces Users instead of adding to it, so x has index 1; with both kept
    // it would be 2. Lookups ignore case, and an unknown name gives no index rather than a number
    // such as -1.
    const SQLSchemaParser parser
        = readAll("CREATE TABLE Users (a int); CREATE TABLE users (b int); CREATE TABLE x (c int)");
    EXPECT_EQ(parser.index("USERS"), 0);
    EXPECT_EQ(parser.index("X"), 1);
    EXPECT_EQ(parser.index("y"), std::nullopt);
}

TEST(SQLSchemaParserTest, KeepsAtMostTheTableAndColumnLimits)
{
    QString sql;
    // This fills the parser to exactly its limit with t0, t1 and so on. The limit must be above 7
    // for this test, because T5 and T7 below have to replace tables that exist.
    for (int i = 0; i < DatabaseSchema::maxTables; ++i)
        sql += QStringLiteral("CREATE TABLE t%1 (id int);\n").arg(i);
    // new_one is one table too many and is dropped. T5 is still taken, as it replaces t5 and
    // leaves the count unchanged, and it moves to the end.
    sql += "CREATE TABLE new_one (id int); CREATE TABLE T5 (x int);";
    QStringList columns;
    for (int i = 0; i < DatabaseSchema::maxColumns + 5; ++i)
        columns.append(QStringLiteral("c%1 int").arg(i));
    // T7 gets five columns more than the limit and keeps the first ones. "late" finds the table
    // full and is dropped, then removing c0 makes room for one column, which "later" takes. The
    // order inside this ALTER is thus what the test is about: the table ends up running from c1 to
    // later.
    sql += "CREATE TABLE T7 (" + columns.join(u',') + "); ALTER TABLE t7 ADD late int, DROP c0, ADD later int;";

    const QList<DatabaseSchema::Table> tables = readAll(sql).tables();
    ASSERT_EQ(tables.size(), DatabaseSchema::maxTables);
    EXPECT_FALSE(readAll(sql).index("new_one"));
    // T7 was redefined after T5 and so stands last, which puts T5 one place before it.
    EXPECT_EQ(tableSummary({tables[tables.size() - 2]}), "T5(x:int)");
    const DatabaseSchema::Table &wide = tables.back();
    EXPECT_EQ(wide.name, "T7");
    ASSERT_EQ(wide.columns.size(), DatabaseSchema::maxColumns);
    EXPECT_EQ(wide.columns.front().name, "c1");
    EXPECT_EQ(wide.columns.back().name, "later");
}

TEST(SQLSchemaParserTest, LongHostileInputsEndInLinearTime)
{
    // Each of these would take hours if a rule looked back or searched again from every
    // position; read in a straight line they take milliseconds.
    const qsizetype count = 200'000;
    // Each input repeats something that opens a construct or looks as if it might: dollar tags,
    // parentheses, brackets, quotes, comments. The divisors keep the texts near the same length;
    // for example 200,000 / 8 = 25,000 repeats of the seven characters "a int,(" make 175,000.
    const QString inputs[] = {
        QString("$a").repeated(count) + "$",
        "$" + QString(count, u'a') + "$ " + QString("$a ").repeated(count / 3),
        QString(count, u'('),
        "CREATE TABLE t (" + QString("a int,(").repeated(count / 8),
        QString("[[").repeated(count / 2),
        QString("''x").repeated(count / 3) + "'",
        "/*" + QString("*/*").repeated(count / 3),
        QString("-- ;").repeated(count / 4),
        sqlText(u"\"e\u0301").repeated(count / 20),
    };
    for (const QString &input : inputs) {
        const SQLSchemaParser parser = readAll(input);
        // No clock is read here, so a slow rule shows as a test that hardly ends. The check itself
        // holds because just one of the inputs contains a CREATE TABLE, and only once.
        EXPECT_LE(parser.tables().size(), 1);
    }
}

TEST(SQLSchemaParserTest, RealToolOutput)
{
    struct Case {
        // A plain C string, since it goes to fixture() and is also printed as it is when the case
        // fails.
        const char *file;
        QString tables;
    };
    // A key over several columns marks each of them, as in post_tags, and a column can be part of
    // the key and a reference at once, as tag_id is there.
    const Case cases[] = {
        // sqlite3 .schema (3.40): ALTERs folded in, a re-quoted name, columns without types.
        {"sqlite-schema.sql",
            "users(id:INTEGER PK NN, email:TEXT NN, display_name:TEXT, created_at:TEXT); sqlite_sequence(name:, seq:); "
            "Order Items(id:INTEGER PK NN, user_id:INTEGER ->users, price:NUMERIC(10, 2), data:BLOB); "
            "tags(id:integer PK NN, label:text); post_tags(post_id:INTEGER PK NN, tag_id:INTEGER PK NN ->tags); "
            "notes(id:, body:)"},
        // pg_dump --schema-only of PostgreSQL 15: keys and references come in later ALTERs.
        {"postgres-dump.sql",
            "Order Items(order_id:bigint PK NN ->orders, product:text PK NN, qty:integer NN); "
            "customers(id:bigint PK NN, name:character varying(200) NN, email:text, Mixed Case:integer); "
            "orders(id:bigint PK NN, customer_id:bigint NN ->customers, amount:numeric(12, 2) NN, "
            "state:public.order_state, tags:text[], created_at:timestamp with time zone NN); "
            u"заказы(номер:integer PK NN, 顧客:bigint ->customers); "_qs
            "sales.invoices(id:integer PK NN, order_id:bigint ->orders, note:text)"},
        {"mariadb-dump.sql",
            "customers(id:int(11) PK NN, name:varchar(200) NN, email:varchar(255), notes:text); "
            "orders(id:bigint(20) unsigned PK NN, customer_id:int(11) NN ->customers, "
            "status:enum('', '', '') NN, total:decimal(12, 2) NN, created_at:timestamp NN)"},
        // Statements end only at ";": the key written CLUSTERED is not read.
        {"sqlserver-script.sql",
            "Customers(Id:int NN, Name:nvarchar(200) NN, Email:nvarchar(max)); "
            "Order Items(Id:int PK NN, CustomerId:int ->Customers, Price:decimal(18, 2) NN)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(fixture(c.file)), c.tables) << c.file;
}

TEST(SQLSchemaParserTest, AStatementEndsWhereTheNextBeginsAndMistakesAreTold)
{
    // The tables read, and the first mistake as "line: message" from the tokens or the
    // statements, whichever comes first.
    const auto readTelling = [](const QString &text) {
        SQLSchemaParser parser;
        std::optional<SQLSchemaParser::Mistake> mistake;
        // The call is finished before the loop body first runs, so a mistake found while cutting
        // the text into tokens is already stored when the statements' own mistakes are compared
        // with it.
        for (const SQLSchemaParser::Statement &statement : SQLSchemaParser::statements(text, &mistake)) {
            std::optional<SQLSchemaParser::Mistake> found = parser.apply(statement, QStringLiteral("schema.sql"));
            // The comparison is strict, so of two mistakes on one line the one stored first stays.
            // This also keeps a token mistake ahead of a statement's on the same line.
            if (found && (!mistake || found->line < mistake->line))
                mistake = found;
        }
        // Without a mistake the text ends in " / " with nothing behind it, so the rows for correct
        // SQL also prove that no mistake is told.
        return tableSummary(parser.tables()) + QStringLiteral(" / ")
            + (mistake ? QString::number(mistake->line) + QStringLiteral(": ") + mistake->message : QString());
    };
    struct Case {
        QString sql, told;
    };
    const Case cases[] = {
        // A body left open stops at the next CREATE TABLE, which is read on its own.
        {"CREATE TABLE users (id INT,\nCREATE TABLE (((weird id INT REFERENCES nowhere(\n",
            "users(id:INT) / 1: the table users has no closing parenthesis"},
        {"CREATE TABLE a (x int\n\n-- b follows\nCREATE TABLE b (y int REFERENCES a);",
            "a(x:int); b(y:int ->a) / 1: the table a has no closing parenthesis"},
        {"CREATE TABLE a (x int);\r\nALTER TABLE a ADD COLUMN y int\r\nDROP TABLE a", " / "},
        // Statements without ";" between them, as SQL Server scripts write them, are no mistake.
        {"CREATE TABLE a (x int)\nGO\nCREATE TABLE b (y int)\nGO", "a(x:int); b(y:int) / "},
        {"CREATE TABLE (x int);", " / 1: CREATE TABLE has no table name"},
        {"CREATE TABLE a (x int);\n\nCREATE TABLE b (note text DEFAULT 'oops);\nCREATE TABLE c (z int);",
            "a(x:int); b(note:text) / 3: a string in single quotes is never closed"},
        {"CREATE TABLE a (x int);\n/* later\nCREATE TABLE b (y int);", "a(x:int) / 2: a comment that opens with /* is never closed"},
        {"\n\nCREATE TABLE \"a (x int);", " / 3: a name in quotes is never closed"},
        {"CREATE TABLE [a (x int);", " / 1: a name in square brackets is never closed"},
        {"CREATE FUNCTION f() AS $body$ SELECT 1;", " / 1: a string that opens with $body$ is never closed"},
        {"CREATE FUNCTION f() AS $$ SELECT 1; $$; CREATE TABLE a (x int);", "a(x:int) / "},
        {"CREATE TABLE a (x int[], y text DEFAULT '');", "a(x:int[], y:text) / "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readTelling(c.sql), c.told) << c.sql.toStdString();
}

TEST(SQLSchemaParserTest, AForeignKeyOfSeveralColumnsKeepsItsColumnsTogether)
{
    const SQLSchemaParser parser = readAll(QStringLiteral(
        "CREATE TABLE shipments (order_id int, product_id int, note_id int REFERENCES notes, extra int,\n"
        "  FOREIGN KEY (order_id, product_id) REFERENCES order_lines (order_id, product_id));\n"
        "ALTER TABLE shipments ADD CONSTRAINT fk FOREIGN KEY (extra) REFERENCES extras (id);"));
    // links() belongs to the whole schema, so the tables are put into one first. The columns
    // reference below points into it and is valid as long as it lives.
    const DatabaseSchema schema {QStringLiteral("schema.sql"), DatabaseSchema::Kind::sql, parser.tables()};
    const QList<DatabaseSchema::Column> &columns = schema.tables.front().columns;
    // The number itself is not fixed, only that it is not 0 and that both columns of the key share
    // it. extra also comes from a FOREIGN KEY clause but is alone in its key, so it has 0 like the
    // inline reference of note_id.
    EXPECT_NE(columns[0].foreignKey, 0);
    EXPECT_EQ(columns[1].foreignKey, columns[0].foreignKey);
    EXPECT_EQ(columns[2].foreignKey, 0);
    EXPECT_EQ(columns[3].foreignKey, 0);
    QStringList links;
    for (const DatabaseSchema::Link &link : schema.links())
        links.append(link.column + QStringLiteral(" -> ") + link.to);
    // Four columns give three links, because the two that share a number are joined into one.
    // Linked one by one, order_id and product_id would look like two separate references to
    // order_lines.
    EXPECT_EQ(links,
        (QStringList {QStringLiteral("order_id, product_id -> order_lines"), QStringLiteral("note_id -> notes"),
            QStringLiteral("extra -> extras")}));
}
