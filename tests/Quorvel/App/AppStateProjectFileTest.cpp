/*
 * Exercises the AppState actions that touch a project's QUORVEL.md: changing the status, moving a
 * task and telling Git to ignore the file. A test adds a folder to the fixture's library, calls
 * the action and compares what is on disk, in the library, in the insights cache and in the alert.
 * The project is looked up again by its ID for the calls and checks, so they work with the
 * library's current values. Scans and the Git step can end after the call that starts them, so the
 * tests wait before checking their results.
 */
#include "AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"

#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;

namespace {

TEST(AppStateProjectFile, ANewStatusReachesAFileNoScanHasSeenYet)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    fixture.data.write("app/QUORVEL.md", "---\nstatus: active\n---\n## Now\n- [ ] x\n");
    const QUuid id = fixture.library->addProject(fixture.data.filePath("app")).projectID;
    // Guards the premise of the test: with a cached result, setStatus could take the file's
    // contents from there.
    ASSERT_FALSE(state.insights().insights(*fixture.library->project(id))) << "not scanned yet";

    state.setStatus(ProjectStatus::paused, *fixture.library->project(id));
    EXPECT_TRUE(fixture.data.read("app/QUORVEL.md").contains("status: paused"));
    EXPECT_EQ(fixture.library->project(id)->status, ProjectStatus::paused);
    // The forced scan that follows reads the new status back instead of restoring the old.
    ASSERT_TRUE(test::waitUntil([&] { return state.insights().insights(*fixture.library->project(id)).has_value(); }));
    // The wait above ends once a result is stored. This further scan is forced and run to its end,
    // so the check below follows a full reading of the file.
    ASSERT_TRUE(finish(state.scanInsights(*fixture.library->project(id), true)));
    EXPECT_EQ(fixture.library->project(id)->status, ProjectStatus::paused);

    // The same status again writes nothing and starts no scan.
    QSignalSpy changed(fixture.library.get(), &ProjectLibrary::projectsChanged);
    // The project passed in already carries the paused status, so old and new are equal. The spy
    // was created after the first change and counts signals from here on.
    state.setStatus(ProjectStatus::paused, *fixture.library->project(id));
    EXPECT_EQ(changed.count(), 0);
}

TEST(AppStateProjectFile, StatusWithoutAFileOrFolderChangesTheLibraryOnly)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QUuid plain = fixture.library->addProject(fixture.data.mkdir("plain")).projectID;
    state.setStatus(ProjectStatus::shipped, *fixture.library->project(plain));
    EXPECT_EQ(fixture.library->project(plain)->status, ProjectStatus::shipped);
    // A status change must not create the file in a folder that has none.
    EXPECT_FALSE(QFile::exists(fixture.data.filePath("plain/QUORVEL.md")));

    const QUuid gone = fixture.library->addProject(fixture.data.mkdir("gone")).projectID;
    ASSERT_TRUE(QDir(fixture.data.filePath("gone")).removeRecursively());
    // The folder was removed without the library's doing, so its availability is refreshed before
    // the status is set.
    fixture.library->refreshFolderAvailability(gone);
    state.setStatus(ProjectStatus::paused, *fixture.library->project(gone));
    EXPECT_EQ(fixture.library->project(gone)->status, ProjectStatus::paused);
    EXPECT_EQ(state.alert(), std::nullopt);
}

TEST(AppStateProjectFile, AStatusThatCannotBeWrittenLeavesTheLibraryAlone)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    // A project file that is a folder cannot be read or written, also for root.
    fixture.data.mkdir("app/QUORVEL.md");
    const QUuid id = fixture.library->addProject(fixture.data.filePath("app")).projectID;
    state.setStatus(ProjectStatus::paused, *fixture.library->project(id));
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"The status couldn’t be changed."_qs);
    EXPECT_TRUE(state.alert()->message.startsWith(u"Quorvel couldn’t update QUORVEL.md. "));
    // A new project starts as active, so this value shows that the failed write kept paused out of
    // the library.
    EXPECT_EQ(fixture.library->project(id)->status, ProjectStatus::active);
}

TEST(AppStateProjectFile, MovingATaskPatchesTheCacheOrExplainsWhy)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    fixture.data.write("app/QUORVEL.md", "## Now\n- [ ] write\n## Next\n- [ ] ship\n");
    const QUuid id = fixture.library->addProject(fixture.data.filePath("app")).projectID;
    // Fills the cache first, because the move below is expected to patch the cached file.
    ASSERT_TRUE(finish(state.scanInsights(*fixture.library->project(id), true)));

    state.moveTask("ship", QuorvelFile::Section::next, QuorvelFile::Section::now, std::nullopt,
                   *fixture.library->project(id));
    EXPECT_EQ(state.alert(), std::nullopt);
    const auto cached = state.insights().insights(*fixture.library->project(id));
    ASSERT_TRUE(cached && cached->file);
    // One task in Now plus the one moved from Next makes 2. No scan is awaited in between, so the
    // count comes from the patched cache.
    EXPECT_EQ(cached->file->ongoing().size(), 2) << "the page sees the move before the rescan";

    // No task in Next has this text. The alert was empty after the first move, so the one checked
    // below belongs to this call.
    state.moveTask("not there", QuorvelFile::Section::next, QuorvelFile::Section::now, std::nullopt,
                   *fixture.library->project(id));
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"The task couldn’t be moved."_qs);
    EXPECT_TRUE(state.alert()->message.startsWith(u"Quorvel couldn’t update QUORVEL.md. "));
}

TEST(AppStateProjectFile, KeepingTheFileOutOfGitOnThisComputer)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    test::TempGitRepository repository;
    const QUuid id = fixture.library->addProject(repository.path()).projectID;
    // Read before the call, since the rise by one is the sign that the Git step has ended.
    const qint64 generation = state.refreshGeneration();
    state.keepStatusFileOutOfGit(*fixture.library->project(id));
    ASSERT_TRUE(test::waitUntil([&] { return state.refreshGeneration() == generation + 1; }));
    repository.write("QUORVEL.md", "x");
    // check-ignore exits with 0 when the path is ignored and with 1 when it is not.
    EXPECT_EQ(repository.gitStatus({"check-ignore", "-q", "QUORVEL.md"}), 0) << "git ignores the file now";

    // Outside any repository Git cannot be told: the alert says so.
    const QUuid plain = fixture.library->addProject(fixture.data.mkdir("plain")).projectID;
    state.keepStatusFileOutOfGit(*fixture.library->project(plain));
    ASSERT_TRUE(test::waitUntil([&] { return state.alert().has_value(); }));
    EXPECT_EQ(state.alert()->title, u"Git couldn’t be told to ignore QUORVEL.md."_qs);
}

} // namespace
