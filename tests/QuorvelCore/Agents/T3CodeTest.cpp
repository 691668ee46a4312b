#include "QuorvelCore/Agents/T3Code.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// T3 Code's tables and columns as its thread links read them: projection_projects
// (project_id, workspace_root, deleted_at), orchestration_v2_projection_threads (thread_id,
// project_id, updated_at, deleted_at, archived_at, payload_json with
// $.lineage.relationshipToParent) and orchestration_v2_projection_provider_threads
// (thread_id, payload_json with $.nativeThreadRef.driver and .nativeId). Built by the real
// sqlite3 tool.
const char *schema = R"(
CREATE TABLE projection_projects (project_id TEXT PRIMARY KEY, workspace_root TEXT, deleted_at TEXT);
CREATE TABLE orchestration_v2_projection_threads (thread_id TEXT PRIMARY KEY, project_id TEXT, updated_at TEXT,
    deleted_at TEXT, archived_at TEXT, payload_json TEXT);
CREATE TABLE orchestration_v2_projection_provider_threads (thread_id TEXT PRIMARY KEY, payload_json TEXT);
INSERT INTO projection_projects VALUES ('p1', '/home/me/app//', NULL), ('p2', '/home/me/lib', NULL),
    ('p3', '/home/me/gone', '2025-01-01');
INSERT INTO orchestration_v2_projection_threads VALUES
    ('t:old', 'p1', '2025-01-01', NULL, NULL, '{}'),
    ('t:new', 'p1', '2025-01-03', NULL, NULL, 'not json'),
    ('t-sub', 'p1', '2025-01-05', NULL, NULL, '{"lineage":{"relationshipToParent":"subagent"}}'),
    ('t-archived', 'p1', '2025-01-06', NULL, '2025-01-06', '{}'),
    ('t-deleted', 'p1', '2025-01-07', '2025-01-07', NULL, '{}'),
    ('t lib', 'p2', '2025-01-02', NULL, NULL, '{}'),
    ('t-lib2', 'p2', '2025-01-04', NULL, NULL, '{}'),
    ('t-gone', 'p3', '2025-01-08', NULL, NULL, '{}');
INSERT INTO orchestration_v2_projection_provider_threads VALUES
    ('t:old', '{"nativeThreadRef":{"driver":"claudeAgent","nativeId":"AAAAAAAA-1111-4111-8111-111111111111"}}'),
    ('t:new', '{"nativeThreadRef":{"driver":"claudeAgent","nativeId":"aaaaaaaa-1111-4111-8111-111111111111"}}'),
    ('t-sub', '{"nativeThreadRef":{"driver":"claudeAgent","nativeId":"bbbbbbbb-2222-4222-8222-222222222222"}}'),
    ('t lib', '{"nativeThreadRef":{"driver":"claudeAgent","nativeId":"cccccccc-3333-4333-8333-333333333333"}}'),
    ('t-lib2', '{"nativeThreadRef":{"driver":"codex","nativeId":"dddddddd-4444-4444-8444-444444444444"}}'),
    ('t-archived', '{"nativeThreadRef":{"driver":"claudeAgent"}}'),
    ('t-deleted', '{"nativeThreadRef":{"driver":"claudeAgent","nativeId":"not-a-uuid"}}'),
    ('t-gone', 'broken {');
)";

// Runs the script through the sqlite3 shell's standard input. The ASSERT macros return from the
// function they stand in, which is why this helper returns void.
void sqlite(const QString &database, const QByteArray &script)
{
    QProcess process;
    process.start("sqlite3", {database});
    ASSERT_TRUE(process.waitForStarted());
    process.write(script);
    // The shell reads until its input ends; with the channel left open it would wait for more and
    // the 30 second wait below would run out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

QString link(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TEST(T3Code, QueriesAreTheFixedTexts)
{
    // The length stands in for the whole text, so an edit that adds or drops a character has to
    // change this number too.
    EXPECT_EQ(T3Code::latestThreadQuery().size(), 402);
    EXPECT_EQ(T3Code::claudeThreadsQuery().size(), 556);
    EXPECT_EQ(T3Code::dataFolder("/home/me"), "/home/me/.t3/userdata");
    EXPECT_EQ(T3Code::bundleIdentifier(), "com.t3tools.t3code");
}

TEST(T3Code, ThreadLinksNeedPlainIds)
{
    struct Case {
        QString environment;
        QString thread;
        std::optional<QString> link;
    };
    // The environment id is trimmed before it is checked: "env-1\n" becomes "env-1", and two
    // spaces become empty and give no link. A colon is allowed and percent-encoded, while a space,
    // dot, slash, percent sign or non-ASCII letter refuses the link.
    const Case cases[] = {
        {"env-1\n", "th_2", link("t3code://threads/env-1/th_2")},
        {"env:1", "th:2", link("t3code://threads/env%3A1/th%3A2")},
        {"  ", "t", std::nullopt},
        {"env", "", std::nullopt},
        {"env", "a b", std::nullopt},
        {"env", "a.b", std::nullopt},
        {"env", QString::fromUtf16(u"\u00E9"), std::nullopt},
        {"env", "a/b", std::nullopt},
        {"env", "a%3A", std::nullopt},
        {"env", " t", std::nullopt}, // the thread id is not trimmed
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> made = T3Code::threadLink(c.environment, c.thread);
        EXPECT_EQ(made ? std::optional(made->toString(QUrl::FullyEncoded)) : std::nullopt, c.link)
            << c.environment.toStdString() << " " << c.thread.toStdString();
    }
}

TEST(T3Code, FindsTheLatestThreadAndTheClaudeSessionsThreads)
{
    const test::TempDir dir;
    const QString data = dir.mkdir("userdata");
    const QString database = data + "/statev2.sqlite";

    // Nothing there yet: no link, and no database is created.
    EXPECT_EQ(T3Code::latestThreadLink("/home/me/app", data), std::nullopt);
    dir.write("userdata/environment-id", "env:7\n");
    // The environment id exists by now, so the empty result comes from the missing database alone.
    EXPECT_TRUE(T3Code::claudeThreadLinks({"/home/me/app"}, data).isEmpty());
    EXPECT_FALSE(QFile::exists(database));

    sqlite(database, schema);
    // The argument ends in one slash and the stored root in two, yet both name the same folder.
    // Among p1's threads t:new (01-03) wins: the later ones are a sub-agent's (01-05), archived
    // (01-06) and deleted (01-07). Its payload is not JSON, which must not rule it out.
    const auto latest = T3Code::latestThreadLink("/home/me/app/", data);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->toString(QUrl::FullyEncoded), "t3code://threads/env%3A7/t%3Anew");
    // The "." in the path is resolved before the comparison. t-lib2 (01-04) is later than "t lib"
    // (01-02), and its codex driver does not matter for this lookup.
    EXPECT_EQ(T3Code::latestThreadID("/home/me/./lib", database), "t-lib2");
    EXPECT_EQ(T3Code::latestThreadLink("/home/me/lib", data)->toString(), "t3code://threads/env%3A7/t-lib2");
    // The thread t-gone is live, but its project p3 has a deletion date, and that is enough to
    // leave it out.
    EXPECT_EQ(T3Code::latestThreadID("/home/me/gone", database), std::nullopt);

    // "t lib" has the right driver and a valid UUID, yet its key is missing below because a thread
    // id with a space makes no link. The upper-case id of t:old and the lower-case one of t:new
    // fall together into one lower-case key.
    const QHash<QString, QUrl> links = T3Code::claudeThreadLinks({"/home/me/app", "/home/me/lib/"}, data);
    QStringList keys = links.keys();
    // QHash gives its keys in no fixed order, so they are sorted before the comparison.
    keys.sort();
    // The session two threads ran maps to the one updated last; the sub-agent's thread counts
    // here; a codex thread, a missing or non-UUID native id and broken payloads give nothing.
    EXPECT_EQ(keys, (QStringList{"aaaaaaaa-1111-4111-8111-111111111111", "bbbbbbbb-2222-4222-8222-222222222222"}));
    EXPECT_EQ(links.value("aaaaaaaa-1111-4111-8111-111111111111").toString(QUrl::FullyEncoded),
              "t3code://threads/env%3A7/t%3Anew");
    EXPECT_TRUE(T3Code::claudeThreadLinks({}, data).isEmpty());

    // At most 10,000 rows, and rows with a null column are passed over.
    sqlite(database, "CREATE TABLE many (a TEXT, b TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10005)"
                     " INSERT INTO many SELECT 'r' || i, CASE WHEN i = 2 THEN NULL ELSE 'v' END FROM n;");
    // coalesce puts the bound "x" in place of r2's null, so no row is dropped for a null and the
    // size shows the row limit alone. The last argument matches the number of columns selected.
    const QList<QStringList> rows = T3Code::query("SELECT a, coalesce(b, ?1) FROM many ORDER BY rowid", "x", database, 2);
    EXPECT_EQ(rows.size(), 10000);
    EXPECT_EQ(rows[1], (QStringList{"r2", "x"}));
    // Of the three rows r2 is dropped for its null, which leaves two. "?1 = ?1" is true for the
    // bound text and only gives the parameter a place in the statement.
    const QList<QStringList> withNull = T3Code::query("SELECT a, b FROM many WHERE rowid <= 3 AND ?1 = ?1", "x", database, 2);
    EXPECT_EQ(withNull.size(), 2);
    EXPECT_TRUE(T3Code::query("SELECT * FROM no_such_table WHERE ?1", "x", database, 1).isEmpty());
    dir.write("userdata/not-a-database.sqlite", "hello");
    EXPECT_TRUE(T3Code::query("SELECT 1 WHERE ?1", "x", data + "/not-a-database.sqlite", 1).isEmpty());
}

TEST(T3Code, AWriterHoldingTheLockMakesTheQueryGiveUp)
{
    const test::TempDir dir;
    const QString database = dir.filePath("statev2.sqlite");
    sqlite(database, schema);
    QProcess writer;
    writer.start("sqlite3", {database});
    ASSERT_TRUE(writer.waitForStarted());
    // The SELECT prints only after BEGIN EXCLUSIVE has succeeded, so its output is the sign that
    // the lock is held. In sqlite's default journal mode that lock keeps readers out as well.
    writer.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    EXPECT_EQ(writer.readAllStandardOutput().trimmed(), "locked");
    EXPECT_EQ(T3Code::latestThreadID("/home/me/app", database), std::nullopt);
    // The writer commits and exits before the next lookup, which then finds t:new. This shows that
    // the lock caused the empty answer, not the data.
    writer.write("COMMIT;\n.quit\n");
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(T3Code::latestThreadID("/home/me/app", database), "t:new");
}

TEST(T3Code, ADatabaseThatIsNoRegularFileGivesNoRowsWithoutWaiting)
{
    // A FIFO named like the database: opening it for reading would wait for a writer
    // forever. The query runs on another thread; a writer is let in should it hang.
    const test::TempDir dir;
    const QString data = dir.mkdir("userdata");
    dir.write("userdata/environment-id", "env\n");
    const QString fifo = data + "/statev2.sqlite";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The future of std::async waits for its thread when destroyed, so a hung lookup would also
    // hang the end of this test unless it is released below.
    auto links = std::async(std::launch::async, [&] { return T3Code::claudeThreadLinks({"/home/me/app"}, data); });
    const bool finished = links.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // Opening the write end releases a reader blocked in open, and closing it gives that
        // reader end of file. This is done only after a timeout, because with no reader this open
        // would block in its turn.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        ::close(writer);
    }
    // EXPECT lets the test go on to get(), which collects the thread's result in either case.
    EXPECT_TRUE(finished);
    EXPECT_TRUE(links.get().isEmpty());
}
