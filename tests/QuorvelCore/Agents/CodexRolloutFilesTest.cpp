/*
 * Exercises CodexHistory on real files in a temporary directory: decompression, the walk that
 * finds rollouts, listing by folder, the read cache and the lookup of a chat's folder. The helpers
 * build two-line rollouts, run the zstd tool through bash and set file times, and the tests then
 * compare what the library returns with what was written. Order matters within a test: a listing
 * fills the cache of one CodexHistory object, and later steps measure readCount() against it after
 * touching or deleting files. The static calls read, decompress and conversation work without such
 * an object.
 */
#include "QuorvelCore/Agents/CodexHistory.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;

// Rollouts as Codex CLI writes them (records {timestamp, type, payload}; session_meta {id,
// cwd}, event_msg user_message {message}, response_item message {role, content}), compressed
// by the real zstd tool where a test needs a .zst file.

namespace {

// Builds a session_meta line and a user_message line with the same timestamp, both ended by a
// newline so that rollouts can be joined byte for byte. The values go into the JSON unescaped, so
// a quote or backslash in an argument would change or break the record.
QByteArray rollout(const QString &id, const QString &cwd, const QString &prompt, int minute)
{
    // The minute is padded to two digits, 5 becoming "05", because the timestamp has to stay valid
    // ISO 8601.
    const QByteArray time = QStringLiteral("2025-01-02T10:%1:00.000Z").arg(minute, 2, 10, QLatin1Char('0')).toUtf8();
    return R"({"timestamp":")" + time + R"(","type":"session_meta","payload":{"id":")" + id.toUtf8() + R"(","cwd":")"
           + cwd.toUtf8() + R"("}})" + "\n" + R"({"timestamp":")" + time
           + R"(","type":"event_msg","payload":{"type":"user_message","message":")" + prompt.toUtf8() + R"("}})" + "\n";
}

// Runs a shell pipeline in `folder` and fails the test when it fails.
void shell(const QString &folder, const QString &script)
{
    // ASSERT macros return from the enclosing function, which must therefore be void; here they
    // leave this helper and not the calling test.
    QProcess process;
    process.setWorkingDirectory(folder);
    // With pipefail a failing command on the left of a pipe fails the script too; otherwise only
    // the last command's exit status would count.
    process.start("/bin/bash", {"-c", "set -euo pipefail\n" + script});
    // The two-minute limit, in milliseconds, leaves room for compressing the two 200 MiB streams
    // of the limit test.
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void setModified(const QString &path, const QDateTime &when)
{
    // setFileTime needs an open file, and ReadWrite opens it without truncating, so the rollout's
    // content survives the change of date.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Lower-case UUIDs, the form in which ids come back; tests pass toUpper() where they check that
// case is ignored.
const QString idA = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString idB = QStringLiteral("1b2c3d4e-5f60-4b7c-9d8e-0f1a2b3c4d5e");
const QString idC = QStringLiteral("2c3d4e5f-6071-4c8d-ae9f-1a2b3c4d5e6f");

} // namespace

// Builds four small .zst files and two at the size limit with the command-line tool, then checks
// decompress on raw bytes and read on paths. Bad input must come back as an error value, while a
// truncated stream must still give a usable chat.
TEST(CodexRolloutFiles, DecompressesFramesCutStreamsAndStopsAtTheLimit)
{
    const test::TempDir dir;
    const QByteArray first = rollout(idA, "/p", "one", 1);
    const QByteArray second = rollout(idA, "/p", "two", 2);
    dir.write("a.jsonl", first);
    dir.write("b.jsonl", second);
    // cat puts two complete frames back to back in rollout-two. Dropping its last 9 bytes damages
    // only the second frame, so the first one stays whole in rollout-cut.
    shell(dir.path(), "zstd -q a.jsonl b.jsonl && cat a.jsonl.zst b.jsonl.zst > rollout-two.jsonl.zst\n"
                      "head -c $(( $(stat -c %s rollout-two.jsonl.zst) - 9 )) rollout-two.jsonl.zst > rollout-cut.jsonl.zst\n"
                      ": > empty.jsonl && zstd -q empty.jsonl -o rollout-empty.jsonl.zst\n"
                      "printf 'not zstd at all' > rollout-bad.jsonl.zst");

    // Several frames decode as one stream.
    EXPECT_EQ(CodexHistory::decompress(dir.read("rollout-two.jsonl.zst")).value(), first + second);
    const auto two = CodexHistory::read(dir.filePath("rollout-two.jsonl.zst"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->prompts().size(), 2);

    // Cut inside the last frame: what was decoded before the cut, its last line included as
    // far as it got.
    const auto cut = CodexHistory::decompress(dir.read("rollout-cut.jsonl.zst"));
    ASSERT_TRUE(cut);
    EXPECT_TRUE((first + second).startsWith(*cut));
    // The lower bound is the first frame alone, since how much of the damaged second frame can be
    // decoded depends on the decoder.
    EXPECT_GE(cut->size(), first.size());
    const auto cutChat = CodexHistory::read(dir.filePath("rollout-cut.jsonl.zst"));
    ASSERT_TRUE(cutChat);
    EXPECT_EQ(cutChat->sessionID, idA);

    // A frame with no content is valid: the result holds an empty array, which differs from the
    // missing value that bad input gives.
    EXPECT_EQ(CodexHistory::decompress(dir.read("rollout-empty.jsonl.zst")).value(), QByteArray());
    EXPECT_TRUE(CodexHistory::read(dir.filePath("rollout-empty.jsonl.zst"))->entries().isEmpty());
    EXPECT_FALSE(CodexHistory::decompress(dir.read("rollout-bad.jsonl.zst")));
    const auto bad = CodexHistory::read(dir.filePath("rollout-bad.jsonl.zst"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, CodexHistory::ReadError::Kind::decompression);

    // Exactly 209,715,200 decoded bytes are read; one byte more is a decompression error.
    const QByteArray chat = rollout(idB, "/p", "big", 3);
    // The size adds up as chat + (209715200 - chat - 1 + extra) spaces + 1 newline from echo, so
    // extra 0 gives exactly 209,715,200 bytes and extra 1 gives 209,715,201. The padding forms a
    // line of blanks that carries no record. The chat is prepended after arg() has run, so its
    // text is not searched for place markers.
    shell(dir.path(), QStringLiteral("mkdir -p sessions/2025\n"
                                     "for extra in 0 1; do\n"
                                     "  { printf '%s' \"$CHAT\"; head -c $(( 209715200 - %1 + extra - 1 )) /dev/zero | tr '\\0' ' '; echo; }"
                                     " | zstd -q -o sessions/2025/rollout-limit-$extra.jsonl.zst\n"
                                     "done")
                          .arg(chat.size())
                          .prepend("export CHAT='" + QString::fromUtf8(chat) + "'\n"));
    const auto atLimit = CodexHistory::read(dir.filePath("sessions/2025/rollout-limit-0.jsonl.zst"));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->sessionID, idB);
    const auto over = CodexHistory::read(dir.filePath("sessions/2025/rollout-limit-1.jsonl.zst"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, CodexHistory::ReadError::Kind::decompression);
    // The object takes the folder that contains "sessions", so the .zst files lying directly in
    // the temporary directory are not candidates. The oversized rollout drops out of the list
    // without spoiling it for its neighbour.
    CodexHistory history(dir.path());
    const QList<ClaudeSession> listed = history.sessions("/p");
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].fileURL.endsWith("rollout-limit-0.jsonl.zst"));
}

// Runs one history object through discovery, thread names, listing, caching, folder lookup and
// conversation. The steps build on each other: the read counts assume the listings before them,
// and the deletion of rollout-c2 is what the last conversation check relies on.
TEST(CodexRolloutFiles, FindsRolloutsListsThemByFolderAndCachesThem)
{
    const test::TempDir dir;
    const QString project = dir.mkdir("work/project");
    const QString link = dir.filePath("link-to-project");
    ASSERT_TRUE(QFile::link(project, link));
    const QString day = "codex/sessions/2025/01/02/";
    dir.write(day + "rollout-a.jsonl", rollout(idA, project, "through the link", 1));
    dir.write(day + "rollout-b.jsonl", rollout(idB, project + "/", "trailing slash", 2));
    dir.write(day + "rollout-c1.jsonl", rollout(idC, project, "older copy", 3));
    dir.write(day + "rollout-c2.jsonl", rollout(idC, project, "newer copy", 5));
    // From here on come decoys that must not be listed: wrong extension, wrong prefix, hidden
    // folder, hidden file, symbolic link and FIFO. Several have minute 9, later than the real
    // chats, so one that slipped in would also upset the order of the sessions.
    dir.write(day + "rollout-c.json", rollout(idA, project, "wrong extension", 9));
    dir.write(day + "rollout-d.jsonl.gz", rollout(idA, project, "wrong extension", 9));
    dir.write(day + "session-e.jsonl", rollout(idA, project, "wrong name", 9));
    dir.write("codex/sessions/.hidden/rollout-f.jsonl", rollout(idA, project, "hidden", 9));
    dir.write("codex/sessions/2025/.rollout-g.jsonl", rollout(idA, project, "hidden", 9));
    ASSERT_TRUE(QFile::link(dir.filePath(day + "rollout-a.jsonl"), dir.filePath(day + "rollout-link.jsonl")));
    // Opening a FIFO for reading blocks until a writer appears, so a walk that went by name alone
    // could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(day + "rollout-fifo.jsonl")).constData(), 0600), 0);
    // The index mixes an upper-case id, a name with a line break and outer blanks, a blank name, a
    // line that is not JSON, an id that is no UUID and two names for one id. Its last line has no
    // newline and must still be read.
    dir.write("codex/session_index.jsonl",
              R"({"id":")" + idA.toUpper().toUtf8() + R"(","thread_name":"  Named\nthread  "})" "\n"
              R"({"id":")" + idC.toUtf8() + R"(","thread_name":"   "})" "\n"
              "not json\n"
              R"({"id":"not-a-uuid","thread_name":"x"})" "\n"
              R"({"id":")" + idB.toUtf8() + R"(","thread_name":"first"})" "\n"
              R"({"id":")" + idB.toUtf8() + R"(","thread_name":"second"})");
    // Old file times, so the records' times decide which activity is later.
    for (const char *name : {"rollout-a.jsonl", "rollout-b.jsonl", "rollout-c1.jsonl", "rollout-c2.jsonl"})
        setModified(dir.filePath(day + name), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    CodexHistory history(dir.filePath("codex"));

    QStringList names;
    for (const QString &file : history.chatFiles())
        names.append(QFileInfo(file).fileName());
    // Sorted because the test makes no promise about the order in which the walk returns files.
    names.sort();
    EXPECT_EQ(names, (QStringList{"rollout-a.jsonl", "rollout-b.jsonl", "rollout-c1.jsonl", "rollout-c2.jsonl"}));
    const QHash<QString, QString> threads = history.threadNames();
    EXPECT_EQ(threads.value(idA), "Named thread");
    // A blank name leaves no entry at all, so the title of this chat falls back to its prompt,
    // "newer copy", further down.
    EXPECT_FALSE(threads.contains(idC));
    EXPECT_EQ(threads.value(idB), "second");

    // Given through a link, the project still finds chats that ran in its real folder; a
    // trailing slash is another folder. One chat per id, the later activity kept.
    const QList<ClaudeSession> sessions = history.sessions(link);
    ASSERT_EQ(sessions.size(), 2);
    // idC comes first because its kept copy was active at 10:05, idA only at 10:01.
    EXPECT_EQ(sessions[0].id, idC);
    EXPECT_EQ(sessions[0].title, "newer copy");
    EXPECT_EQ(sessions[1].id, idA);
    EXPECT_EQ(sessions[1].title, "Named thread");
    EXPECT_TRUE(history.sessions(QStringList{}).isEmpty());
    // Given with the slash, the path's standardised form finds the others too.
    EXPECT_EQ(history.sessions(project + "/").size(), 3);

    // Cached: nothing read again; a touched file alone is; a deleted file's entry goes.
    const qint64 reads = history.readCount();
    history.sessions(project);
    EXPECT_EQ(history.readCount(), reads);
    // The new file time makes the cached entry stale although the content is unchanged, which
    // costs exactly one more read.
    setModified(dir.filePath(day + "rollout-a.jsonl"), QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC));
    history.sessions(project);
    EXPECT_EQ(history.readCount(), reads + 1);
    ASSERT_TRUE(QFile::remove(dir.filePath(day + "rollout-c2.jsonl")));
    // With the newer copy gone, the chat reappears through rollout-c1; its 10:03 is still later
    // than the 10:01 of idA, so it stays first.
    EXPECT_EQ(history.sessions(project)[0].title, "older copy");

    // The folder of one chat: the first matching path; nothing for a non-UUID, without
    // reading anything.
    EXPECT_EQ(history.projectPath(idA, {"/elsewhere", link, project}), link);
    EXPECT_EQ(history.projectPath(idB.toUpper(), {project}), std::nullopt); // its cwd has the slash
    const qint64 before = history.readCount();
    EXPECT_EQ(history.projectPath("thread-1", {project}), std::nullopt);
    EXPECT_EQ(history.readCount(), before);

    // The conversation is read afresh; a file deleted since the listing fails.
    const auto messages = CodexHistory::conversation(sessions[1], 2000);
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->first().text, "through the link");
    // The session value outlives its file, so a caller can hold one whose rollout is gone; that is
    // reported as a file error, distinct from a decompression error.
    ClaudeSession gone = sessions[0];
    gone.fileURL = dir.filePath(day + "rollout-c2.jsonl");
    const auto failed = CodexHistory::conversation(gone, 2000);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, CodexHistory::ReadError::Kind::file);

    // A missing Codex folder counts as having no chats.
    EXPECT_TRUE(CodexHistory(dir.filePath("nowhere")).sessions(project).isEmpty());
}

// Checks that projectPaths gives the same answers as asking projectPath id by id, and that it is
// served from reads already cached.
TEST(CodexRolloutFiles, BatchProjectPathsAnswerAsSingleCallsWithOneWalk)
{
    const test::TempDir dir;
    const QString app = dir.mkdir("work/app");
    const QString site = dir.mkdir("work/site");
    const QString idD = QStringLiteral("3d4e5f60-7182-4d9e-bfa0-2b3c4d5e6f70");
    const QString day = "codex/sessions/2025/01/02/";
    dir.write(day + "rollout-a.jsonl", rollout(idA, app, "in app", 1));
    dir.write(day + "rollout-b.jsonl", rollout(idB, site, "in site", 2));
    dir.write(day + "rollout-c.jsonl", rollout(idC, "/somewhere/else", "elsewhere", 3));
    // Two rollouts of one chat in different folders: walk order decides, as for one call.
    dir.write(day + "rollout-d1.jsonl", rollout(idD, site, "first", 4));
    dir.write(day + "rollout-d2.jsonl", rollout(idD, app, "second", 5));
    CodexHistory history(dir.filePath("codex"));
    const QStringList among {app, site};
    const QStringList ids {idA, idB.toUpper(), idC, idD, "not-a-uuid", "4e5f6071-8293-4eaf-80b1-3c4d5e6f7081"};

    // Listing first reads the rollouts into the cache, including the one from another folder,
    // whose cwd is known only after reading it.
    history.sessions(among);
    const qint64 reads = history.readCount();
    const QHash<QString, QString> paths = history.projectPaths(ids, among);
    EXPECT_EQ(history.readCount(), reads); // the cached reads serve it
    // Comparing with the single call covers idD without fixing which of its two folders wins,
    // since that depends on the walk.
    for (const QString &id : ids) {
        const std::optional<QString> single = history.projectPath(id, among);
        EXPECT_EQ(paths.contains(id), single.has_value()) << id.toStdString();
        if (single)
            EXPECT_EQ(paths.value(id), *single) << id.toStdString();
    }
    EXPECT_EQ(paths.value(idA), app);
    // Results are keyed by the id as the caller wrote it, so the upper-case spelling has to be
    // used for the lookup.
    EXPECT_EQ(paths.value(idB.toUpper()), site);
    // The three are idA, idB and idD; the chat run elsewhere, the malformed id and the unknown id
    // have no key.
    EXPECT_EQ(paths.size(), 3);
    EXPECT_TRUE(history.projectPaths(ids, {}).isEmpty());
    EXPECT_TRUE(history.projectPaths({}, among).isEmpty());
}

TEST(CodexRolloutFiles, PathVariantsNeverHoldTheEmptyText)
{
    // "such/.." cancels out to give /no/folder, and the path as given is kept beside it.
    EXPECT_EQ(CodexHistory::pathVariants("/no/such/../folder"), (QSet<QString>{"/no/such/../folder", "/no/folder"}));
    EXPECT_TRUE(CodexHistory::pathVariants("").isEmpty());
}
