/*
 * Checks the uncommitted changes view against real temporary Git repositories. A fixture bundles
 * an app state, a repository and a project folder. A test typically edits the repository, takes a
 * snapshot through the app's Git, shows a view for it and waits until the view's own read has
 * ended in a list or a failure. The snapshot feeds the branch and the counts at once, while the
 * file rows and patches arrive with that later read. Tests about the timing of reads pass in a Git
 * that counts and blocks them, and must set its flag before the read they want to hold.
 */
#include "Quorvel/Git/UncommittedChangesView.h"
#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Git/ChangedFilesModel.h"
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/QuietGit.h"
#include "support/TempGitRepository.h"

#include <QLabel>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::TempGitRepository;

namespace {

// The real Git's status and uncommitted changes, counting the reads of the changes; while
// `holding` is set each such read waits for `gate` before it runs.
class UncommittedChangesViewTestGit final : public test::QuietGit {
public:
    // Does the actual work, so held or counted reads still return what the repository holds.
    GitInspector real {std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10};
    // Atomic because the view reads away from the test's thread while the test polls the number,
    // and mutable because the overridden method is const.
    mutable std::atomic<int> reads {0};
    std::atomic<bool> holding {false};
    mutable QSemaphore gate;

    GitHistoryResult<GitCommitDetail> uncommittedChanges(const QString &folder) const override
    {
        // Counted before the wait, so a test can see that a read has begun while it is still
        // blocked.
        ++reads;
        // The wait gives up after 30 seconds and the read then runs anyway, so a missing release
        // slows a test down but cannot hang it forever.
        if (holding)
            gate.tryAcquire(1, 30000);
        return real.uncommittedChanges(folder);
    }
    // Neither counted nor held, which lets a test take a snapshot on its own thread while
    // `holding` is set.
    GitInspection inspect(const QString &folder) const override { return real.inspect(folder); }
};

// The rows of a changed-files list as "kind:accessible text".
QStringList uncommittedChangesViewTestRows(const ChangedFilesView &files)
{
    // Indexed by the numeric value of the model's kind, so the order here must match that enum's
    // order.
    static const char *const names[] = {"message", "header", "diff", "newFile", "empty", "truncated"};
    QStringList rows;
    const ChangedFilesModel &model = *files.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.append(QString::fromLatin1(names[int(model.kind(row))]) + u':'
            + model.index(row).data(Qt::AccessibleTextRole).toString());
    }
    return rows;
}

// The views made by show() are built on this fixture's state, so a test declares its view after
// the fixture and the view is destroyed first.
struct UncommittedChangesViewTestFixture {
    AppStateFixture app;
    TempGitRepository repository;
    ProjectFolder folder;

    explicit UncommittedChangesViewTestFixture(std::shared_ptr<GitInspecting> git = nullptr)
    {
        // Put in place before make(), which creates the state that snapshot() later asks for its
        // Git.
        app.git = std::move(git);
        app.make();
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("repo");
        folder.path = repository.path();
    }

    GitSnapshot snapshot() const
    {
        // Asks the state's Git rather than a separate one, so a Git passed in by a test serves the
        // snapshots too. A failed inspection fails the test but still returns an empty snapshot
        // instead of dereferencing nothing.
        const GitInspection inspection = app.state->git()->inspect(repository.path());
        EXPECT_TRUE(inspection.snapshot());
        return inspection.snapshot() ? *inspection.snapshot() : GitSnapshot();
    }

    // Reads `folder` at the time of the call, so a test can point it elsewhere beforehand. The
    // generation only matters to tests that later call setChanges().
    std::unique_ptr<UncommittedChangesView> show(const GitSnapshot &changes, qint64 generation = 1)
    {
        auto view = std::make_unique<UncommittedChangesView>(*app.state, Project(), folder, changes, generation);
        view->resize(800, 600);
        view->show();
        return view;
    }

    // Both halves are needed: a reload keeps the previous list, so having a list does not prove
    // the read has ended, and not loading alone does not prove there is a result. Returns false if
    // the wait runs out.
    static bool load(UncommittedChangesView &view)
    {
        return test::waitUntil([&] { return (view.changedFiles() || view.failure()) && !view.isLoading(); });
    }
};

TEST(UncommittedChangesView, StagedChangedAndNewFiles)
{
    UncommittedChangesViewTestFixture fixture;
    TempGitRepository &repository = fixture.repository;
    repository.write("a.txt", "one\n");
    repository.write("b.txt", "two\n");
    repository.commitAll("Start");
    repository.write("a.txt", "one\nstaged\n");
    repository.git({"add", "a.txt"});
    // Edited once more after staging, so a.txt counts as staged and as changed. With b.txt that
    // gives 1 staged, 2 changed and 1 new.
    repository.write("a.txt", "one\nstaged\nchanged again\n");
    repository.write("b.txt", "two\nchanged\n");
    // The markup and the ampersand in the name must come back unaltered in the row's text.
    repository.write("new & <b>odd.txt", "new\n");

    auto view = fixture.show(fixture.snapshot());
    EXPECT_TRUE(view->spinner()) << "the first load shows the spinner";
    // Branch and counts come from the snapshot, so they are right before any diff has been read.
    EXPECT_EQ(view->branchLabel()->text(), QStringLiteral("on main"));
    EXPECT_EQ(view->summaryLabel()->text(), QStringLiteral("1 staged · 2 changed · 1 new"));
    ASSERT_TRUE(fixture.load(*view));
    EXPECT_FALSE(view->spinner());
    ASSERT_TRUE(view->changedFiles());
    EXPECT_FALSE(view->changedFiles()->messageLabel());
    EXPECT_EQ(uncommittedChangesViewTestRows(*view->changedFiles()),
        (QStringList {"header:Staged", "diff:a.txt, Modified", "header:Not staged", "diff:a.txt, Modified",
            "diff:b.txt, Modified", "header:New files, not added to Git yet",
            "newFile:new & <b>odd.txt, Not added to Git yet"}));
}

TEST(UncommittedChangesView, ADetachedHeadWithOneNewFile)
{
    UncommittedChangesViewTestFixture fixture;
    TempGitRepository &repository = fixture.repository;
    repository.write("a.txt", "one\n");
    repository.commitAll("Start");
    repository.git({"checkout", "-q", "--detach"});
    repository.write("notes.md", "new\n");

    auto view = fixture.show(fixture.snapshot());
    EXPECT_TRUE(view->branchLabel()->isHidden()) << "no branch to name";
    // Counts of zero are left out of the summary, just as sections without files get no header
    // below.
    EXPECT_EQ(view->summaryLabel()->text(), QStringLiteral("1 new"));
    ASSERT_TRUE(fixture.load(*view));
    EXPECT_EQ(uncommittedChangesViewTestRows(*view->changedFiles()),
        (QStringList {"header:New files, not added to Git yet", "newFile:notes.md, Not added to Git yet"}));
}

TEST(UncommittedChangesView, AFailedReadShowsWhyUnderTheHeader)
{
    UncommittedChangesViewTestFixture fixture;
    // Filled by hand, because inspecting a folder that is no repository would give no snapshot.
    GitSnapshot changes;
    changes.branch = QStringLiteral("main");
    changes.unstagedCount = 1;
    // A dot for the index and M for the work tree: modified but not staged, which agrees with the
    // unstaged count of 1.
    changes.changedFiles = {{QStringLiteral("a.txt"), GitChangedFile::Tracked {u'.', u'M'}}};
    fixture.folder.path = fixture.app.data.mkdir("not-a-repository");
    auto view = fixture.show(changes);
    ASSERT_TRUE(fixture.load(*view));
    ASSERT_TRUE(view->failure());
    EXPECT_FALSE(view->changedFiles());
    EXPECT_TRUE(view->failureText().startsWith(QStringLiteral("Git couldn’t read the history. ")))
        << view->failureText().toStdString();
    // The failure replaces only the list; the header still shows what the snapshot said.
    EXPECT_EQ(view->summaryLabel()->text(), QStringLiteral("1 changed"));
    EXPECT_TRUE(view->summaryLabel()->isVisible());
}

// A snapshot holds paths and kinds, not content: the same snapshot from a newer refresh
// reads the diffs again, the same snapshot of the same refresh (paging, another branch
// choice) does not, and a reload keeps the previous diffs on screen.
TEST(UncommittedChangesView, ReadsAgainForANewSnapshotOrANewerRefresh)
{
    auto git = std::make_shared<UncommittedChangesViewTestGit>();
    UncommittedChangesViewTestFixture fixture(git);
    TempGitRepository &repository = fixture.repository;
    repository.write("a.txt", "one\n");
    repository.commitAll("Start");
    repository.write("a.txt", "one\nfirst edit\n");
    const GitSnapshot first = fixture.snapshot();

    auto view = fixture.show(first, 7);
    ASSERT_TRUE(fixture.load(*view));
    EXPECT_EQ(git->reads, 1);
    ChangedFilesView *files = view->changedFiles();
    ASSERT_TRUE(files);
    // The key joins the section's title and the path, so the same file under "Staged" is a
    // different entry.
    files->open(QStringLiteral("Not staged|a.txt"));
    ASSERT_TRUE(files->showsPatch());
    ASSERT_TRUE(test::waitUntil([&] { return files->patchView()->text().contains(QStringLiteral("+first edit")); }));

    // The same snapshot of the same refresh: nothing to read.
    view->setChanges(first, 7);
    EXPECT_FALSE(view->isLoading());
    // Gives an unwanted read time to start and show up in the count.
    test::runEventLoop(100);
    EXPECT_EQ(git->reads, 1);

    // The file edited again: the same snapshot, a newer refresh. The previous patch stays
    // while the read runs, with no spinner.
    repository.write("a.txt", "one\nsecond edit\n");
    // Both edits leave a.txt modified and unstaged, so the snapshots are equal and only the
    // generation, 7 against 8, can cause the read.
    ASSERT_EQ(fixture.snapshot(), first);
    // Set before setChanges(), so the read stops at the gate and the view can be examined in the
    // middle of it.
    git->holding = true;
    view->setChanges(first, 8);
    ASSERT_TRUE(test::waitUntil([&] { return git->reads == 2; }));
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->spinner());
    // The same object, not an equal one, so `files` stays valid for the checks that follow.
    EXPECT_EQ(view->changedFiles(), files);
    EXPECT_TRUE(files->patchView()->text().contains(QStringLiteral("+first edit")));
    git->gate.release();
    ASSERT_TRUE(fixture.load(*view));
    EXPECT_EQ(view->changedFiles(), files) << "the list is kept";
    EXPECT_EQ(files->opened(), QStringLiteral("Not staged|a.txt")) << "the opened file stays open";
    EXPECT_TRUE(test::waitUntil([&] { return files->patchView()->text().contains(QStringLiteral("+second edit")); }))
        << files->patchView()->text().toStdString();

    // Staging the file changes the snapshot: read again, also within the same refresh.
    repository.git({"add", "a.txt"});
    const GitSnapshot staged = fixture.snapshot();
    ASSERT_NE(staged, first);
    // Cleared before the next read starts, so that read needs no release. The generation stays 8,
    // which leaves the changed snapshot as the only reason to read.
    git->holding = false;
    view->setChanges(staged, 8);
    EXPECT_EQ(view->summaryLabel()->text(), QStringLiteral("1 staged")) << "the header follows at once";
    ASSERT_TRUE(test::waitUntil([&] { return git->reads == 3; }));
    ASSERT_TRUE(fixture.load(*view));
    EXPECT_EQ(
        uncommittedChangesViewTestRows(*view->changedFiles()), (QStringList {"header:Staged", "diff:a.txt, Modified"}));
    // The opened key named the "Not staged" section, which no longer has a.txt.
    EXPECT_FALSE(files->showsPatch()) << "the opened file left the diffs";
}

TEST(UncommittedChangesView, ClosedWhileReading)
{
    auto git = std::make_shared<UncommittedChangesViewTestGit>();
    UncommittedChangesViewTestFixture fixture(git);
    fixture.repository.write("a.txt", "one\n");
    fixture.repository.commitAll("Start");
    fixture.repository.write("a.txt", "two\n");
    git->holding = true;
    auto view = fixture.show(fixture.snapshot());
    // The read must already be inside Git before the view goes, or the test would not cover a late
    // answer.
    ASSERT_TRUE(test::waitUntil([&] { return git->reads == 1; }));
    view.reset();
    git->gate.release();
    // Lets the released read finish and its answer be delivered with the view gone; the test
    // passes by getting through this.
    test::runEventLoop(200);
    SUCCEED() << "the answer reached no closed view";
}

} // namespace
