/*
 * Tests moving Claude Code chats to the Trash, putting them back, and the list that remembers
 * them. The fixture redirects the environment to its own folder before it makes the state, then
 * writes transcripts where the history looks for them. The tests act through AppState and check
 * its list and, where it matters, the files on disk. An entry from that list is what putBack
 * takes, and entries whose files have left the Trash are dropped on request.
 */
#include "AppStateFixture.h"

#include "QuorvelCore/Agents/TranscriptFixtures.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
namespace t = quorvel::test::transcript;

namespace {

// A state whose Claude Code history and Trash live in the fixture's folder.
struct TrashFixture {
    AppStateFixture fixture;
    test::EnvironmentGuard environment;
    QString claude;
    QUuid projectID;
    QString main;
    QString api;

    TrashFixture()
    {
        // Both variables are set before the state is made, so the user's own home folder and Trash
        // stay out of the test.
        environment.set("HOME", fixture.data.path());
        // The desktop Trash lies under this folder, which is why a test below can empty it by
        // deleting share/Trash.
        environment.set("XDG_DATA_HOME", fixture.data.filePath("share"));
        claude = fixture.data.mkdir(".claude");
        fixture.claudeHistory = std::make_unique<ClaudeHistory>(claude + "/projects");
        main = fixture.data.mkdir("app");
        api = fixture.data.mkdir("api");
        projectID = fixture.library->addProject(main).projectID;
        // Makes api a second folder of the same project, so a chat can run somewhere other than
        // the main folder.
        fixture.library->addFolder(api, projectID);
        fixture.make();
        // No Claude Code process runs here unless a test says so.
        fixture.state->setProcessIsAlive([](qint32) { return false; });
    }
    AppState &state() { return *fixture.state; }
    // Looks the project up again at each call and returns a copy, so it reflects the library at
    // that moment.
    Project project() { return *fixture.library->project(projectID); }

    // A chat of the folder; gives its session as the history lists it.
    ClaudeSession chat(const QString &folder, const QString &id)
    {
        // The directory name is derived from the folder and the file name is the session's id; the
        // lookup below finds the chat by these two.
        fixture.data.write(".claude/projects/" + ClaudeHistory::folderName(folder) + "/" + id + ".jsonl",
                           t::lines({t::user("hello " + id, "2025-06-01T10:00:00.000Z")}));
        return *fixture.claudeHistory->session(id, folder);
    }
};

// Pads n with zeros to twelve digits, so 1 gives an id ending in 000000000001 and each n gives a
// distinct id of the same form.
QString idNumber(int n)
{
    return QStringLiteral("7d3e2f1a-0b9c-4d8e-9f7a-%1").arg(n, 12, 10, QLatin1Char('0'));
}

TEST(AppStateTrash, AChatGoesToTheTrashWithTheFolderItRanInAndComesBack)
{
    TrashFixture trash;
    const ClaudeSession inApi = trash.chat(trash.api, idNumber(1));
    ASSERT_TRUE(trash.state().moveClaudeSessionToTrash(inApi, trash.project()));
    ASSERT_EQ(trash.state().trashedChats().size(), 1);
    // A copy, because the entry is still needed for putBack after the list has been used further.
    const TrashedChat entry = trash.state().trashedChats().first();
    EXPECT_EQ(entry.projectPath, trash.api) << "recorded with the extra folder it ran in";
    EXPECT_TRUE(entry.isInTrash());
    EXPECT_FALSE(QFile::exists(inApi.fileURL));

    // A chat whose Claude Code process is alive is refused and the list stays.
    trash.state().setProcessIsAlive([](qint32) { return true; });
    const ClaudeSession live = trash.chat(trash.main, idNumber(2));
    // The session record ties this chat's id to a process id. Together with the check above that
    // now answers true, it makes the chat count as running.
    trash.fixture.data.write(".claude/sessions/1.json",
                             QStringLiteral(R"({"pid":%1,"sessionId":"%2"})").arg(::getpid()).arg(idNumber(2)).toUtf8());
    const auto refused = trash.state().moveClaudeSessionToTrash(live, trash.project());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ClaudeHistory::DeleteError::Kind::running);
    EXPECT_EQ(trash.state().trashedChats().size(), 1);

    // Read just before putBack, so the comparison below shows that putting back advances it by
    // exactly one.
    const qint64 generation = trash.state().refreshGeneration();
    ASSERT_TRUE(trash.state().putBack(entry));
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    EXPECT_TRUE(QFile::exists(inApi.fileURL));
    EXPECT_EQ(trash.state().refreshGeneration(), generation + 1);
}

TEST(AppStateTrash, TheListKeepsFiftyNewestOnePerChat)
{
    TrashFixture trash;
    // Moves numbers 0 to 50, one more than the list holds, so number 0 is the one to fall out.
    for (int n = 0; n < 51; ++n)
        ASSERT_TRUE(trash.state().moveClaudeSessionToTrash(trash.chat(trash.main, idNumber(n)), trash.project()));
    const QList<TrashedChat> &chats = trash.state().trashedChats();
    ASSERT_EQ(chats.size(), 50);
    EXPECT_EQ(chats.first().id, idNumber(50));
    EXPECT_EQ(chats.last().id, idNumber(1)) << "the oldest dropped";

    // Put back and trashed again: the entry moves to the front, the list does not grow.
    ASSERT_TRUE(trash.state().putBack(chats.at(10)));
    // The list is newest first, so index i held number 50 - i and index 10 held number 40, the
    // chat trashed again below.
    ASSERT_EQ(trash.state().trashedChats().size(), 49);
    // Looked up in the history anew, which works because putBack returned the transcript to its
    // folder.
    ASSERT_TRUE(trash.state().moveClaudeSessionToTrash(*trash.fixture.claudeHistory->session(idNumber(40), trash.main),
                                                       trash.project()));
    EXPECT_EQ(trash.state().trashedChats().size(), 50);
    EXPECT_EQ(trash.state().trashedChats().first().id, idNumber(40));

    // Emptying the Trash empties the list; with nothing gone nothing is written.
    QSignalSpy changed(&trash.state(), &AppState::trashedChatsChanged);
    // The files are all still in the Trash here, so no entry goes and no signal is sent.
    trash.state().forgetChatsGoneFromTrash();
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(QDir(trash.fixture.data.filePath("share/Trash")).removeRecursively());
    trash.state().forgetChatsGoneFromTrash();
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    // One signal covers the removal of all fifty entries, not one for each.
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
