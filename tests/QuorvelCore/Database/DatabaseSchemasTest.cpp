#include "QuorvelCore/Database/DatabaseSchemas.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include "QuorvelShared/Foundation/SystemError.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

QByteArray createTables(const QString &prefix, int count)
{
    QByteArray sql;
    for (int i = 0; i < count; ++i)
        sql += QStringLiteral("CREATE TABLE %1%2 (id integer PRIMARY KEY);\n").arg(prefix).arg(i).toUtf8();
    return sql;
}

// "name kind: table(columns) …" per schema, in the result's order.
QStringList summary(const QList<DatabaseSchema> &schemas)
{
    QStringList lines;
    for (const DatabaseSchema &schema : schemas) {
        QStringList tables;
        for (const DatabaseSchema::Table &table : schema.tables) {
            QStringList columns;
            for (const DatabaseSchema::Column &column : table.columns)
                columns.append(column.name);
            tables.append(table.name + u'(' + columns.join(u',') + u')');
        }
        lines.append(
            schema.name + u' ' + DatabaseSchema::rawValue(schema.kind) + QStringLiteral(": ") + tables.join(u' '));
    }
    return lines;
}

const QByteArray prismaModel = "model Post {\n  id Int @id\n}\n";
const QByteArray snapshot = "modelBuilder.Entity(\"Shop.Order\", b =>\n{\n    b.Property<int>(\"Id\");\n    "
                            "b.HasKey(\"Id\");\n});\n";

// Removes what the folder open at `fd` holds, by names relative to it, so that paths too long
// for the system are removed too; closes fd.
void removeContents(int fd)
{
    DIR *directory = ::fdopendir(fd);
    ASSERT_NE(directory, nullptr);
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(directory)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(entry->d_name);
    }
    for (const QByteArray &name : names) {
        if (::unlinkat(::dirfd(directory), name.constData(), 0) == 0)
            continue;
        const int inner = ::openat(::dirfd(directory), name.constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(inner, 0);
        removeContents(inner);
        ::unlinkat(::dirfd(directory), name.constData(), AT_REMOVEDIR);
    }
    ::closedir(directory);
}

} // namespace

TEST(DatabaseSchemasTest, SQLFilesAreReadTogetherFolderByFolder)
{
    test::TempDir dir;
    dir.write(QStringLiteral("db/schema.sql"), "CREATE TABLE users (id integer PRIMARY KEY);");
    dir.write(QStringLiteral("migrations/2_create.sql"), "CREATE TABLE posts (id integer);");
    dir.write(QStringLiteral("migrations/10_alter.sql"), "ALTER TABLE posts ADD COLUMN title text;");
    dir.write(QStringLiteral("other/1_alter.sql"), "ALTER TABLE posts ADD COLUMN body text; CREATE TABLE x (a int);");
    dir.write(QStringLiteral("notes.sql"), "-- nothing that creates a table");
    EXPECT_EQ(summary(DatabaseSchemas::find(dir.path())),
        (QStringList {
            "db/schema.sql SQL: users(id)", "migrations SQL: posts(id,title)", "other/1_alter.sql SQL: x(a)"}));

    // Two files directly in the folder are "SQL files"; one is named by itself.
    test::TempDir flat;
    flat.write(QStringLiteral("a.sql"), "CREATE TABLE a (x int);");
    EXPECT_EQ(summary(DatabaseSchemas::find(flat.path())), QStringList {"a.sql SQL: a(x)"});
    flat.write(QStringLiteral("b.sql"), "CREATE TABLE b (y int);");
    EXPECT_EQ(summary(DatabaseSchemas::find(flat.path())), QStringList {"SQL files SQL: a(x) b(y)"});
}

TEST(DatabaseSchemasTest, SourcesAreTakenByTheirNamesOnly)
{
    test::TempDir dir;
    dir.write(QStringLiteral("Schema.SQL"), "CREATE TABLE upper (id int);");
    dir.write(QStringLiteral("prisma/schema.Prisma"), prismaModel);
    dir.write(QStringLiteral("Migrations/AppDbContextModelSnapshot.cs"), snapshot);
    dir.write(QStringLiteral("Migrations/OtherModelSnapshot.CS"), snapshot);
    dir.write(QStringLiteral("Migrations/ModelSnapshotHelper.cs"), snapshot);
    // Hidden and skipped folders are never entered; a hidden file is still seen.
    dir.write(QStringLiteral(".git/schema.sql"), createTables(QStringLiteral("hidden"), 1));
    dir.write(QStringLiteral("node_modules/pkg/schema.prisma"), prismaModel);
    dir.write(QStringLiteral(".seed.sql"), "CREATE TABLE seen (id int);");
    // Links are passed over, to a file or a folder.
    dir.write(QStringLiteral("elsewhere/real.sql"), "CREATE TABLE linked (id int);");
    ASSERT_EQ(
        ::symlink("elsewhere/real.sql", QFile::encodeName(dir.filePath(QStringLiteral("link.sql"))).constData()), 0);
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(dir.filePath(QStringLiteral("linked-folder"))).constData()), 0);
    EXPECT_EQ(summary(DatabaseSchemas::find(dir.path())),
        (QStringList {"SQL files SQL: seen(id) upper(id)",
            "Migrations/AppDbContextModelSnapshot.cs Entity Framework: Order(Id)", "elsewhere/real.sql SQL: linked(id)",
            "prisma/schema.Prisma Prisma: Post(id)"}));
}

TEST(DatabaseSchemasTest, TheResultComesLargestFirstThenByName)
{
    test::TempDir dir;
    dir.write(QStringLiteral("small/a.sql"), createTables(QStringLiteral("s"), 3));
    dir.write(QStringLiteral("big/a.sql"), createTables(QStringLiteral("b"), 12));
    dir.write(QStringLiteral("b/x.sql"), createTables(QStringLiteral("x"), 5));
    dir.write(QStringLiteral("Z/y.sql"), createTables(QStringLiteral("y"), 5));
    QStringList names;
    for (const DatabaseSchema &schema : DatabaseSchemas::find(dir.path()))
        names.append(schema.name);
    EXPECT_EQ(names, (QStringList {"big/a.sql", "Z/y.sql", "b/x.sql", "small/a.sql"}));
}

TEST(DatabaseSchemasTest, FilesTheReadRuleRefusesGiveNothingAndNeverBlock)
{
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("schema.sql"))).constData(), 0600), 0);
    dir.write(QStringLiteral("big/schema.sql"), QByteArray(1'000'001, ' ') + "CREATE TABLE t (a int);");
    dir.write(QStringLiteral("ok/schema.sql"), QByteArray(999'970, ' ') + "CREATE TABLE t (a int);");
    // A name that is not UTF-8 is read by its bytes and shown repaired.
    dir.mkdir(QStringLiteral("latin"));
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/latin/caf\xe9.sql";
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray sql = "CREATE TABLE cafe (id int);";
        ASSERT_EQ(::write(fd, sql.constData(), size_t(sql.size())), sql.size());
        ::close(fd);
    }
    EXPECT_EQ(summary(DatabaseSchemas::find(dir.path())),
        (QStringList {QStringLiteral("latin/caf\uFFFD.sql SQL: cafe(id)"), "ok/schema.sql SQL: t(a)"}));
    EXPECT_TRUE(DatabaseSchemas::find(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(DatabaseSchemasTest, TheWalkAndTheSQLFilesHaveLimits)
{
    // 600 SQL files in folders of their own: the first 500 in walk order are read.
    test::TempDir many;
    for (int i = 0; i < 600; ++i)
        many.write(QStringLiteral("f%1/s.sql").arg(i, 3, 10, QLatin1Char('0')), createTables(QStringLiteral("t"), 1));
    const QList<DatabaseSchema> schemas = DatabaseSchemas::find(many.path());
    ASSERT_EQ(schemas.size(), 500);
    EXPECT_EQ(schemas.back().name, QStringLiteral("f499/s.sql"));

    // The 15,001st entry ends the walk: what came before is still read.
    test::TempDir wide;
    wide.write(QStringLiteral("a.sql"), createTables(QStringLiteral("a"), 1));
    for (int i = 0; i < DatabaseSchemas::maxEntries - 1; ++i)
        wide.write(QStringLiteral("b/%1").arg(i), QByteArray());
    wide.write(QStringLiteral("c.sql"), createTables(QStringLiteral("c"), 1));
    EXPECT_EQ(summary(DatabaseSchemas::find(wide.path())), QStringList {"a.sql SQL: a0(id)"});

    // A set stop flag ends the search with nothing.
    const std::atomic<bool> stop {true};
    EXPECT_TRUE(DatabaseSchemas::find(many.path(), &stop).isEmpty());
}

TEST(DatabaseSchemasTest, FilesAndFoldersThatCannotBeReadAndMistakesAreTold)
{
    test::TempDir dir;
    dir.write(QStringLiteral("schema.sql"), "CREATE TABLE users (id int);");
    dir.write(QStringLiteral("broken/1.sql"), "CREATE TABLE a (x int);\nCREATE TABLE b (y int,\nCREATE TABLE c (z int);");
    // A folder and a file whose paths grow past what the system opens, which fails for every
    // user, root too: folders nested under "deep" until the next one's path is too long, where
    // a file's name takes its path past the limit as well.
    const QByteArray level(200, 'd');
    const int top = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    ASSERT_EQ(::mkdirat(top, "deep", 0755), 0);
    int fd = ::openat(top, "deep", O_RDONLY | O_DIRECTORY);
    ::close(top);
    ASSERT_GE(fd, 0);
    QByteArray relative = "deep";
    // The length of the path of the folder open at fd.
    qsizetype length = QFile::encodeName(dir.path()).size() + 1 + relative.size();
    while (length + 1 + level.size() < PATH_MAX) {
        ASSERT_EQ(::mkdirat(fd, level.constData(), 0755), 0);
        const int inner = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(inner, 0);
        ::close(fd);
        fd = inner;
        relative += '/' + level;
        length += 1 + level.size();
    }
    ASSERT_EQ(::mkdirat(fd, level.constData(), 0755), 0);
    const QByteArray fileName = QByteArray(int(PATH_MAX - length), 'f') + ".sql";
    const int file = ::openat(fd, fileName.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "CREATE TABLE far (id int);", 26), 26);
    ::close(file);
    ::close(fd);

    const DatabaseSchemas::Found found = DatabaseSchemas::search(dir.path());
    // The readable sources stay, and the tables read around the mistake.
    EXPECT_EQ(summary(found.schemas),
        (QStringList {QStringLiteral("broken/1.sql SQL: a(x) b(y) c(z)"), QStringLiteral("schema.sql SQL: users(id)")}));
    const QString tooLong = systemErrorText(ENAMETOOLONG);
    EXPECT_EQ(found.problems,
        (QStringList {QString::fromUtf8(relative + '/' + level) + QStringLiteral(" can\u2019t be read: ") + tooLong,
            QStringLiteral("broken/1.sql has a mistake on line 2: the table b has no closing parenthesis."),
            QString::fromUtf8(relative + '/' + fileName) + QStringLiteral(" can\u2019t be read: ") + tooLong}));
    // A folder that is not there is nothing to tell.
    EXPECT_EQ(DatabaseSchemas::search(dir.filePath(QStringLiteral("missing"))), DatabaseSchemas::Found());

    const int root = ::open(QFile::encodeName(dir.filePath(QStringLiteral("deep"))).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(root, 0);
    removeContents(root);
}
