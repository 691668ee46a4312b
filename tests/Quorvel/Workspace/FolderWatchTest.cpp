// The workspace page's watch: one scan at a time with one queued, and on a real
// repository one further scan per burst of Git changes that matter.
#include "WorkspaceFixture.h"

#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/ScanLoop.h"

#include "support/TempGitRepository.h"

#include <QDir>
#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

TEST(ScanLoop, ChangesDuringAScanQueueExactlyOneMore)
{
    // Each scan is a promise the test finishes by hand.
    QList<std::shared_ptr<QPromise<void>>> scans;
    int reported = 0;
    const auto makeLoop = [&scans, &reported] {
        return std::make_unique<ScanLoop>(
            [&scans] {
                auto promise = std::make_shared<QPromise<void>>();
                promise->start();
                scans.append(promise);
                return promise->future();
            },
            [&reported] { ++reported; });
    };
    auto loop = makeLoop();
    loop->request();
    loop->request();
    loop->request();
    EXPECT_EQ(scans.size(), 1) << "one scan at a time";
    scans.last()->finish();
    WorkspaceFixture::settle();
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(scans.size(), 2) << "the burst during the scan gives one more";
    scans.last()->finish();
    WorkspaceFixture::settle();
    EXPECT_EQ(scans.size(), 2);
    EXPECT_EQ(reported, 2);

    // A stopped loop starts nothing, and a scan that ends after the loop is gone reports
    // nothing.
    loop->request();
    loop->request();
    loop->stop();
    scans.last()->finish();
    WorkspaceFixture::settle();
    EXPECT_EQ(scans.size(), 3);
    EXPECT_EQ(reported, 2);
    auto other = makeLoop();
    other->request();
    other.reset();
    scans.last()->finish();
    WorkspaceFixture::settle();
    EXPECT_EQ(reported, 2);
}

// Waits until `count` reaches at least `expected`, then a little longer to see that no
// further raise follows; gives the final count.
qsizetype settleCount(const QSignalSpy &spy, qsizetype expected)
{
    QDeadlineTimer deadline(8000);
    while (spy.size() < expected && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QDeadlineTimer quiet(1800);
    while (!quiet.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return spy.size();
}

TEST(WorkspaceFolderWatch, GitChangesThatMoveRefsScanOncePerBurst)
{
    test::TempGitRepository repository;
    repository.write("README.md", "# Atlas\n");
    repository.commitAll("First");
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas", repository.path());
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    fixture.settle();
    auto *page = qobject_cast<ProjectWorkspaceView *>(fixture.content->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->watchedFolders(), QStringList {repository.path()});
    // Let the sidebar's first pass end before counting.
    QDeadlineTimer passDeadline(20000);
    while (fixture.content->sidebar().scanPass().isRunning() && !passDeadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QSignalSpy raised(fixture.state.get(), &AppState::refreshGenerationChanged);

    repository.write("src.txt", "one\n");
    repository.commitAll("Second");
    EXPECT_EQ(settleCount(raised, 1), 1) << "git commit";
    repository.git({"checkout", "-q", "-b", "feature"});
    EXPECT_EQ(settleCount(raised, 2), 2) << "git checkout -b";
    repository.git({"tag", "v1"});
    EXPECT_EQ(settleCount(raised, 3), 3) << "git tag";
    repository.git({"status"});
    EXPECT_EQ(settleCount(raised, 3), 3) << "git status changes nothing that matters";
}

TEST(WorkspaceFolderWatch, AnUnusableMainFolderIsNotWatched)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    fixture.settle();
    auto *page = qobject_cast<ProjectWorkspaceView *>(fixture.content->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->watchedFolders().size(), 1);
    ASSERT_TRUE(QDir(atlas.folderPath).removeRecursively());
    fixture.library->refreshFolderAvailability(atlas.id);
    page->flush();
    EXPECT_TRUE(page->watchedFolders().isEmpty());
    EXPECT_FALSE(page->terminalPanel()->isVisibleTo(page)) << "no panel without a usable folder";
}

} // namespace
