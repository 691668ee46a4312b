/*
 * Runs the chat deletion code against real files in a temporary home: finding running sessions,
 * moving a chat's items to the Trash, putting them back and storing the list of trashed chats. A
 * chat is up to three items, and the transcript decides the outcome: without it there is nothing
 * to delete or restore, while trouble with the other two is tolerated. The moves returned by a
 * deletion are what a later put back works from, so tests alter copies of them to provoke
 * refusals.
 */
#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/TranscriptFixtures.h"
#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
namespace t = quorvel::test::transcript;

namespace {

const QString project = QStringLiteral("/home/me/app");
const QString id = QStringLiteral("7d3e2f1a-0b9c-4d8e-9f7a-6b5c4d3e2f1a");

// A fake ~/.claude under a temporary home with its own Trash: a transcript, its side folder
// and its file history.
struct ClaudeHome {
    // Declared before environment, so it is destroyed after it: the folder still exists while the
    // guard that points HOME at it is torn down.
    test::TempDir dir;
    test::EnvironmentGuard environment;
    QString claude;
    QString transcript;
    QString side;
    QString history;

    ClaudeHome()
    {
        environment.set("HOME", dir.path());
        // The desktop Trash lives in Trash below this folder, so without this line the tests could
        // move items into the user's own Trash.
        environment.set("XDG_DATA_HOME", dir.filePath("share"));
        claude = dir.mkdir(".claude");
        const QString folder = ".claude/projects/" + ClaudeHistory::folderName(project) + "/";
        transcript = dir.write(folder + id + ".jsonl", t::lines({t::user("hello", "2025-06-01T10:00:00.000Z")}));
        // path() gives the folder of 1.txt, and removing the 13 characters of "/tool-results"
        // leaves the side folder named after the id.
        side = QFileInfo(dir.write(folder + id + "/tool-results/1.txt", "x")).path().chopped(13);
        history = QFileInfo(dir.write(".claude/file-history/" + id + "/a.txt", "v1")).path();
    }
    QString sessionRecord(const QString &name, const QByteArray &bytes)
    {
        return dir.write(".claude/sessions/" + name, bytes);
    }
};

pid_t reapedChild()
{
    // Yields a process ID that has just ended. _exit skips the exit handlers and buffers copied
    // from the test process. The waitpid matters too: until it is reaped, an ended child still
    // holds its ID and looks alive to a signal check.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(ClaudeTrash, RunningSessionsComeFromLiveProcessRecords)
{
    ClaudeHome home;
    ClaudeHistory history(home.claude + "/projects");
    EXPECT_EQ(history.runningSessionsFolder(), home.claude + "/sessions");
    EXPECT_TRUE(history.runningSessionIDs().isEmpty()); // no folder yet

    const qint32 self = qint32(::getpid());
    const qint32 dead = qint32(reapedChild());
    const auto record = [](qint64 pid, const QString &session) {
        return QStringLiteral(R"({"pid":%1,"sessionId":"%2","cwd":"/x"})").arg(pid).arg(session).toUtf8();
    };
    // Records 1 to 4 are well formed and differ in their process: this one, an ended one, zero and
    // a negative number. The next ones fail to decode: no session id, an id that is not a UUID, a
    // fractional pid, and 4294967296, which is one past the 32-bit range and would become 0 if it
    // were narrowed. 9.txt has the wrong extension. Record 1 is written in capitals and expected
    // in lower case.
    home.sessionRecord("1.json", record(self, "AAAAAAAA-1111-4111-8111-111111111111"));
    home.sessionRecord("2.json", record(dead, "bbbbbbbb-2222-4222-8222-222222222222"));
    home.sessionRecord("3.json", record(0, "cccccccc-3333-4333-8333-333333333333"));
    home.sessionRecord("4.json", record(-5, "dddddddd-4444-4444-8444-444444444444"));
    home.sessionRecord("5.json", QStringLiteral(R"({"pid":%1})").arg(self).toUtf8());
    home.sessionRecord("6.json", record(self, "not-a-uuid"));
    home.sessionRecord("7.json", QStringLiteral(R"({"pid":%1.5,"sessionId":"eeeeeeee-5555-4555-8555-555555555555"})").arg(self).toUtf8());
    home.sessionRecord("8.json", QStringLiteral(R"({"pid":4294967296,"sessionId":"eeeeeeee-5555-4555-8555-555555555555"})").toUtf8());
    home.sessionRecord("9.txt", record(self, "ffffffff-6666-4666-8666-666666666666"));
    // Over 99,999 bytes: skipped whole, never read past the limit.
    QByteArray big = record(self, "99999999-7777-4777-8777-777777777777");
    // Spaces after the opening brace keep the JSON valid, so only the size can be the reason for
    // skipping it.
    big.insert(1, QByteArray(100000, ' '));
    home.sessionRecord("big.json", big);
    // A 1 GB record (sparse: it takes no disk) is skipped by its size, never read.
    {
        QFile huge(home.sessionRecord("huge.json", record(self, "eeeeeeee-5555-4555-8555-555555555555")));
        // ReadWrite keeps the record already written, and resize only adds to its end. The inner
        // scope closes the file before the listing.
        ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
        ASSERT_TRUE(huge.resize(qint64(1) << 30));
    }
    // A FIFO named like a record must not hang the listing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.claude + "/sessions/fifo.json").constData(), 0600), 0);

    EXPECT_EQ(history.runningSessionIDs(), QSet<QString>{"aaaaaaaa-1111-4111-8111-111111111111"});
    // Replacing the liveness check with one that accepts everything separates the two filters:
    // what is still missing was rejected while reading, not for its process.
    const QSet<QString> all = history.runningSessionIDs([](qint32) { return true; });
    EXPECT_EQ(all.size(), 4); // 1, 2, 3 and 4 decode; the rest are skipped

    EXPECT_FALSE(ClaudeHistory::processIsAlive(0));
    EXPECT_FALSE(ClaudeHistory::processIsAlive(-1));
    EXPECT_FALSE(ClaudeHistory::processIsAlive(dead));
    EXPECT_TRUE(ClaudeHistory::processIsAlive(self));
}

TEST(ClaudeTrash, MovesAChatToTheTrashAndBack)
{
    ClaudeHome home;
    ClaudeHistory history(home.claude + "/projects");
    // Also loads the summary into the cache, which the check after the move depends on.
    ASSERT_EQ(history.sessions(project).size(), 1);
    // The order is fixed as transcript, side folder, file history, and the indexes into moves
    // below rely on it.
    EXPECT_EQ(history.files(id, project), (QStringList{home.transcript, home.side, home.history}));

    // Running, missing or not a UUID: nothing moves.
    EXPECT_EQ(history.moveSessionToTrash(id.toUpper(), project, {id}).error().kind, ClaudeHistory::DeleteError::Kind::running);
    EXPECT_EQ(history.moveSessionToTrash("nope", project, {}).error().kind, ClaudeHistory::DeleteError::Kind::notFound);
    // The id exists, but not under this project, so the project path is part of the lookup.
    EXPECT_EQ(history.moveSessionToTrash(id, "/other/project", {}).error().kind, ClaudeHistory::DeleteError::Kind::notFound);
    EXPECT_EQ((ClaudeHistory::DeleteError{ClaudeHistory::DeleteError::Kind::running, {}}.message()),
              "This chat is still running. Quit Claude in its terminal first.");

    const auto moves = history.moveSessionToTrash(id, project, {});
    ASSERT_TRUE(moves) << moves.error().message().toStdString();
    ASSERT_EQ(moves->size(), 3);
    EXPECT_EQ((*moves)[0].original, home.transcript);
    EXPECT_TRUE((*moves)[0].trashed.startsWith(home.dir.filePath("share/Trash/files/")));
    EXPECT_TRUE(history.sessions(project).isEmpty()); // the cached summary went with it
    EXPECT_TRUE(history.files(id, project).isEmpty());

    TrashedChat chat{id, "hello", project, QDateTime::currentDateTimeUtc(), *moves};
    EXPECT_TRUE(chat.isInTrash());
    // Only the transcript's place in the Trash decides.
    ASSERT_TRUE(QDir((*moves)[1].trashed).removeRecursively());
    EXPECT_TRUE(chat.isInTrash());

    // Put back recreates the project's folder; an item whose place is taken stays in the Trash.
    ASSERT_TRUE(QDir(QFileInfo(home.transcript).path()).removeRecursively());
    home.dir.write(".claude/file-history/" + id + "/new.txt", "taken");
    // Succeeds although only the transcript returns: the side folder was deleted from the Trash
    // above, and the file history's place is occupied by new.txt.
    ASSERT_TRUE(history.putBack(chat));
    EXPECT_EQ(home.dir.read(".claude/projects/" + ClaudeHistory::folderName(project) + "/" + id + ".jsonl"),
              t::lines({t::user("hello", "2025-06-01T10:00:00.000Z")}));
    EXPECT_TRUE(QFile::exists((*moves)[2].trashed));
    EXPECT_EQ(history.sessions(project).size(), 1);
    // The file history is still in the Trash, but the transcript has left it, so the chat no
    // longer counts as trashed and a second put back is refused.
    EXPECT_FALSE(chat.isInTrash());
    EXPECT_EQ(history.putBack(chat).error().kind, ClaudeHistory::PutBackError::Kind::notInTrash);
}

TEST(ClaudeTrash, PutBackRefusesWhatDoesNotBelong)
{
    ClaudeHome home;
    ClaudeHistory history(home.claude + "/projects");
    const auto moves = history.moveSessionToTrash(id, project, {});
    ASSERT_TRUE(moves);
    const TrashedChat chat{id, "hello", project, QDateTime::currentDateTimeUtc(), *moves};
    using Kind = ClaudeHistory::PutBackError::Kind;

    // Each variant changes one value in a copy of the same chat. The refusals leave the Trash
    // untouched, so the same moves serve all of them.
    TrashedChat otherProject = chat;
    otherProject.projectPath = "/home/me/renamed";
    EXPECT_EQ(history.putBack(otherProject).error().kind, Kind::outsideHistory);
    TrashedChat strayOriginal = chat;
    // One stray path in a side item is enough to refuse the whole chat, even though the
    // transcript's own move is valid.
    strayOriginal.moves[1].original = home.dir.filePath("elsewhere");
    EXPECT_EQ(history.putBack(strayOriginal).error().kind, Kind::outsideHistory);
    TrashedChat strayTrashed = chat;
    // The file exists, so it is refused for lying outside the Trash and not for being missing.
    strayTrashed.moves[0].trashed = home.dir.write("not-trash/x.jsonl", "x");
    EXPECT_EQ(history.putBack(strayTrashed).error().kind, Kind::outsideHistory);
    TrashedChat dotted = chat;
    // The dotted path leads to the same transcript. Getting alreadyThere below instead of
    // outsideHistory shows that it is resolved before it is compared.
    dotted.moves[0].original = home.claude + "/projects/../projects/" + ClaudeHistory::folderName(project) + "/" + id + ".jsonl";

    // A transcript of the same id has reappeared: both stay as they are.
    home.dir.write(".claude/projects/" + ClaudeHistory::folderName(project) + "/" + id + ".jsonl", "new");
    EXPECT_EQ(history.putBack(dotted).error().kind, Kind::alreadyThere);
    EXPECT_EQ(home.dir.read(".claude/projects/" + ClaudeHistory::folderName(project) + "/" + id + ".jsonl"), "new");
    EXPECT_TRUE(chat.isInTrash());
    EXPECT_EQ((ClaudeHistory::PutBackError{Kind::alreadyThere, {}}.message()),
              QString::fromUtf16(u"A chat with the same ID is already in Claude Code\u2019s history."));
}

TEST(ClaudeTrash, InjectedTrashAndMoveFailures)
{
    ClaudeHome home;
    ClaudeHistory history(home.claude + "/projects");
    const auto failing = [](const QString &) -> Expected<QString, QString> { return unexpected(QStringLiteral("No Trash here.")); };
    // The transcript is the first item, so its failure ends the deletion: the caller gets the
    // mover's own text and all three items stay.
    const auto refused = history.moveSessionToTrash(id, project, {}, failing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "No Trash here.");
    EXPECT_EQ(history.files(id, project).size(), 3);

    // The side folder cannot be trashed: the transcript's and the file history's moves remain.
    const QString side = home.side;
    const auto partial = history.moveSessionToTrash(id, project, {}, [side](const QString &path) -> Expected<QString, QString> {
        if (path == side)
            return unexpected(QStringLiteral("busy"));
        return ClaudeHistory::trashItem(path);
    });
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->size(), 2);
    // The failed side folder is left out of the list instead of keeping a gap, so the file history
    // moves up to index 1.
    EXPECT_EQ((*partial)[1].original, home.history);
    EXPECT_TRUE(QFileInfo::exists(side));

    // A side folder without a transcript is not a chat.
    EXPECT_EQ(history.moveSessionToTrash(id, project, {}).error().kind, ClaudeHistory::DeleteError::Kind::notFound);

    const TrashedChat chat{id, "t", project, QDateTime::currentDateTimeUtc(), *partial};
    const auto stuck = history.putBack(chat, [](const QString &, const QString &) -> Expected<void, QString> {
        return unexpected(QStringLiteral("Cannot move."));
    });
    ASSERT_FALSE(stuck);
    EXPECT_EQ(stuck.error().message(), "Cannot move.");
}

TEST(ClaudeTrash, StoredListRoundTripsAndFailsWhole)
{
    const QDateTime deleted = QDateTime(QDate(2026, 5, 4), QTime(9, 30, 1, 250), Qt::UTC);
    // Covers what a careless encoding would lose: an accent, quotes, spaces in paths,
    // milliseconds, an empty list of moves and a date before 2001.
    const QList<TrashedChat> chats{
        {id, QString::fromUtf16(u"Caf\u00E9 \"chat\""), "/home/me/my app", deleted,
         {{"/home/me/.claude/projects/x/a b.jsonl", "/home/me/.local/share/Trash/files/a b.jsonl"}}},
        {id, "old", "/p", QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::UTC), {}},
    };
    const QByteArray stored = TrashedChat::encodeList(chats);
    EXPECT_TRUE(stored.contains(R"("original":"file:///home/me/.claude/projects/x/a%20b.jsonl")"));
    // Seconds since the start of 2001 in UTC: 9254 days of 86400 seconds make 799545600, and
    // 09:30:01.250 adds 34201.25. The 1999 date is therefore stored as a negative number.
    EXPECT_TRUE(stored.contains(R"("deletedAt":799579801.25)"));
    EXPECT_EQ(TrashedChat::decodeList(stored).value(), chats);

    // One record without deletedAt spoils the list.
    const QByteArray missing = R"([{"id":"a","title":"t","projectPath":"/p","deletedAt":0,"moves":[]},)"
                               R"({"id":"b","title":"t","projectPath":"/p","moves":[]}])";
    const auto failed = TrashedChat::decodeList(missing);
    ASSERT_FALSE(failed);
    // The error names the record by its index from zero, followed by the key. An empty array is a
    // valid list, unlike the other inputs below.
    EXPECT_TRUE(failed.error().contains("[1].deletedAt")) << failed.error().toStdString();
    EXPECT_FALSE(TrashedChat::decodeList(R"([{"id":1,"title":"t","projectPath":"/p","deletedAt":0,"moves":[]}])"));
    EXPECT_FALSE(TrashedChat::decodeList(R"({"id":"a"})"));
    EXPECT_FALSE(TrashedChat::decodeList("not json"));
    EXPECT_TRUE(TrashedChat::decodeList("[]").value().isEmpty());
}

TEST(ClaudeTrash, StoredMovesNameOnlyLocalAbsolutePaths)
{
    // A file URL that names no local absolute path names no item; every path reads the same
    // once written back.
    const QByteArray stored = R"([{"id":"a","title":"t","projectPath":"/p","deletedAt":0,"moves":[)"
                              R"({"original":"file:e:///home/me/x.jsonl","trashed":"file:relative/x"},)"
                              R"({"original":"https://example.com/x","trashed":"file://host/x"},)"
                              R"({"original":"file://///home//me/./x.jsonl","trashed":"file:////t/x"}]}])";
    const QList<TrashedChat> chats = TrashedChat::decodeList(stored).value();
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(chats[0].moves, (QList<TrashedChat::Move>{{"", ""}, {"", ""}, {"/home/me/x.jsonl", "/t/x"}}));
    EXPECT_EQ(TrashedChat::decodeList(TrashedChat::encodeList(chats)).value(), chats);
}
