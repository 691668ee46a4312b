/*
 * Runs FolderWatcher against real folders, Git repositories and links, and checks which changes
 * raise its merged signal and which stay silent. Most tests share one pattern: set up the files,
 * wait for ready, attach a spy, make a change, then ask nextChange() or quiet() for the outcome.
 * Ready has to come before the change, or the change could precede the watches. Later tests count
 * inotify watches and open descriptors through /proc, and the last one holds inotify_add_watch
 * calls with a seccomp filter to show that a stalled file system does not block the thread that
 * owns the watcher.
 */
#include "QuorvelCore/Watch/FolderWatcher.h"

#include "support/TempDir.h"
#include "support/ChildProcess.h"
#include "support/TempGitRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel {
namespace {

using test::TempDir;
using test::TempGitRepository;

// In seconds, while the Qt waits take milliseconds: the waits of latency * 1000 * 4 below come to
// 200 ms.
constexpr double latency = 0.05;
// Long enough for any real event to arrive; used both to wait for a signal and to make
// sure none comes.
constexpr int arrivalMilliseconds = 5000;
// Eight latency windows of 50 ms, so a change that counts has time to be merged and signalled
// before silence is concluded.
constexpr int quietMilliseconds = 400;

// Direct entries of the root count unless they are hidden or end in ".lock"; inside .git, HEAD,
// packed-refs and what lies under refs count, again without lock files. "/pq/x" guards against
// taking "/p" as a bare string prefix, which would match a sibling folder.
TEST(FolderWatcherTest, RelevanceOfEventPaths)
{
    const QString root = QStringLiteral("/p");
    const struct {
        const char *path;
        bool relevant;
    } cases[] = {
        {"/p/README.md", true},
        {"/p/.git/HEAD", true},
        {"/p/.git/packed-refs", true},
        {"/p/.git/refs/heads/main", true},
        {"/p/.git/refs/heads/feature/deep", true},
        {"/p/.git/index", false},
        {"/p/.git/refs/heads/main.lock", false},
        {"/p/.git/HEAD.lock", false},
        {"/p/notes.lock", false},
        {"/p/.git", false},
        {"/p/.DS_Store", false},
        {"/p/.env", false},
        {"/p/src/a.c", false},
        {"/p/src", true},
        {"/p/.git/logs/HEAD", false},
        {"/p", false},
        {"/pq/x", false},
        {"/other/p/x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderWatcher::isRelevant(QString::fromUtf8(c.path), root), c.relevant) << c.path;
}

// Starts watching and waits until the watches are in place.
std::unique_ptr<FolderWatcher> watching(const QStringList &folders)
{
    auto watcher = FolderWatcher::changes(folders, latency);
    // The spy is attached after changes() has returned, so this relies on ready being delivered
    // later, while wait() runs the event loop.
    QSignalSpy ready(watcher.get(), &FolderWatcher::ready);
    EXPECT_TRUE(ready.wait(arrivalMilliseconds));
    EXPECT_TRUE(watcher->isReady());
    return watcher;
}

std::unique_ptr<FolderWatcher> watching(const QString &folder)
{
    return watching(QStringList{folder});
}

// Waits for the next merged signal and clears it; false when none arrives.
bool nextChange(QSignalSpy &spy)
{
    // wait() reports only signals that arrive during the call, so one already recorded by the spy
    // has to be looked for first.
    const bool arrived = !spy.isEmpty() || spy.wait(arrivalMilliseconds);
    // Let the latency window close so that one burst gives exactly one signal.
    QTest::qWait(int(latency * 1000) * 4);
    // Cleared after the extra wait, so late signals of this change cannot pass for the next one.
    spy.clear();
    return arrived;
}

// True when no signal arrives within the quiet time and none was recorded before it. The spy is
// not cleared, so a stray signal stays visible to the next check.
bool quiet(QSignalSpy &spy)
{
    return !spy.wait(quietMilliseconds) && spy.isEmpty();
}

// Writes to the existing file without replacing it. The file is closed on return, so the bytes
// have reached the file system before the caller starts waiting.
void append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

TEST(FolderWatcherTest, SignalsEntriesOfTheFolderButNotDeeperOrHiddenOnes)
{
    TempDir dir;
    // Made before the watch begins, so that creating them cannot be mistaken for a change under
    // test.
    dir.mkdir(QStringLiteral("src"));
    dir.write(QStringLiteral("events.jsonl"), "first\n");
    const auto watcher = watching(dir.path());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    dir.write(QStringLiteral("src/a.c"), "deep");
    dir.write(QStringLiteral(".hidden"), "x");
    // Both writes are checked together: one lies a level below the watched folder, the other is a
    // hidden entry of it.
    EXPECT_TRUE(quiet(spy));

    dir.write(QStringLiteral("README.md"), "new");
    EXPECT_TRUE(nextChange(spy));
    // Agent event files are appended to in place.
    append(dir.filePath(QStringLiteral("events.jsonl")), "second\n");
    EXPECT_TRUE(nextChange(spy));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("README.md"))));
    EXPECT_TRUE(nextChange(spy));
    EXPECT_FALSE(watcher->isFinished());
}

// Covers the ways Git moves HEAD or a ref: loose files, new nested ref folders and packed-refs.
// The edited file lies in sub/, below the level that is watched, so the signals have to come from
// the Git folder.
TEST(FolderWatcherTest, GitCommitCheckoutTagAndNewRefFoldersAreSignalled)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("sub/a.txt"), "a");
    repository.commitAll(QStringLiteral("first"));
    const auto watcher = watching(repository.path());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    // Staging alone touches only the index and objects.
    repository.write(QStringLiteral("sub/a.txt"), "changed");
    repository.git({QStringLiteral("add"), QStringLiteral("-A")});
    EXPECT_TRUE(quiet(spy));

    // The order matters: HEAD~1 exists only once the commit step has added a second commit. The
    // update-ref step then has a different commit to move the branch to, and the last step has one
    // to detach at.
    const struct {
        const char *what;
        QStringList arguments;
    } steps[] = {
        {"commit", {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("second")}},
        {"tag", {QStringLiteral("tag"), QStringLiteral("v1.0")}},
        {"checkout", {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("topic")}},
        {"branch in new folders", {QStringLiteral("branch"), QStringLiteral("team/deep/x")}},
        // Moves a ref inside a folder that appeared after the watch began.
        {"ref in a new folder", {QStringLiteral("update-ref"), QStringLiteral("refs/heads/team/deep/x"), QStringLiteral("HEAD~1")}},
        {"packed refs", {QStringLiteral("pack-refs"), QStringLiteral("--all")}},
        {"detach", {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach"), QStringLiteral("HEAD~1")}},
    };
    for (const auto &step : steps) {
        repository.git(step.arguments);
        EXPECT_TRUE(nextChange(spy)) << step.what;
    }
}

// A linked worktree and a submodule keep their Git folders elsewhere and name them in a
// ".git" file; a worktree's branches live in the Git folder it shares with the others.
TEST(FolderWatcherTest, WorktreesAndSubmodulesAreWatchedInTheGitFoldersTheirGitFileNames)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a");
    repository.commitAll(QStringLiteral("first"));
    TempDir elsewhere;
    const QString worktree = elsewhere.filePath(QStringLiteral("topic"));
    // Creates the branch topic along with the worktree, whose files lie outside the main
    // repository.
    repository.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                    QStringLiteral("topic"), worktree});
    TempGitRepository library;
    library.commitAll(QStringLiteral("library"));
    // Current Git refuses to clone submodules from local paths by default; the setting lifts that
    // for this one command.
    repository.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                    QStringLiteral("add"), QStringLiteral("-q"), library.path(), QStringLiteral("lib")});
    const QString submodule = repository.dir().filePath(QStringLiteral("lib"));
    // Without a ".git" file in both places the test would exercise only the ordinary case of a
    // ".git" folder.
    ASSERT_TRUE(QFileInfo(submodule + QStringLiteral("/.git")).isFile());
    ASSERT_TRUE(QFileInfo(worktree + QStringLiteral("/.git")).isFile());

    // Runs Git in whichever folder is given, with the environment of the first repository, and
    // reports Git's own error text when the command fails.
    const auto run = [&](const QString &folder, const QStringList &arguments) {
        QByteArray error;
        EXPECT_EQ(test::runGit(folder, arguments, repository.environment(), nullptr, &error), 0) << error.constData();
    };
    // An empty commit moves a ref without touching the working tree, so a signal can come only
    // from the Git folders.
    const QStringList commit{QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                             QStringLiteral("-m"), QStringLiteral("next")};

    const auto worktreeWatcher = watching(worktree);
    QSignalSpy worktreeSpy(worktreeWatcher.get(), &FolderWatcher::changed);
    run(worktree, commit);
    EXPECT_TRUE(nextChange(worktreeSpy)) << "a commit in the worktree";
    // Detaching at the current commit changes no files and no branch, which leaves the worktree's
    // own HEAD as the source of the signal.
    run(worktree, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    EXPECT_TRUE(nextChange(worktreeSpy)) << "a checkout in the worktree";
    // The new ref is written to the shared Git folder, although the command runs in the main
    // working tree.
    run(repository.path(), {QStringLiteral("branch"), QStringLiteral("made-in-main")});
    EXPECT_TRUE(nextChange(worktreeSpy)) << "a branch made in another worktree is one of its branches too";
    run(repository.path(), {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    EXPECT_TRUE(quiet(worktreeSpy)) << "a checkout in another worktree moves only that one's HEAD";

    const auto submoduleWatcher = watching(submodule);
    QSignalSpy submoduleSpy(submoduleWatcher.get(), &FolderWatcher::changed);
    run(submodule, commit);
    EXPECT_TRUE(nextChange(submoduleSpy)) << "a commit in the submodule";
    run(submodule, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
    EXPECT_TRUE(nextChange(submoduleSpy)) << "a checkout in the submodule";

    // A nested clone with a Git folder of its own becomes a submodule whose Git folder is
    // moved into the superproject's and named by a ".git" file: the new one is watched.
    repository.git({QStringLiteral("clone"), QStringLiteral("-q"), library.path(), QStringLiteral("nested")});
    const QString nested = repository.dir().filePath(QStringLiteral("nested"));
    // At this point nested/.git is still a real folder; the watcher has to switch over when
    // absorbgitdirs replaces it with a file.
    const auto nestedWatcher = watching(nested);
    QSignalSpy nestedSpy(nestedWatcher.get(), &FolderWatcher::changed);
    repository.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                    QStringLiteral("add"), QStringLiteral("-q"), library.path(), QStringLiteral("nested")});
    repository.git({QStringLiteral("submodule"), QStringLiteral("absorbgitdirs"), QStringLiteral("nested")});
    ASSERT_TRUE(QFileInfo(nested + QStringLiteral("/.git")).isFile());
    // Adding the submodule and moving its Git folder may raise signals of their own. They are left
    // to settle and dropped, so the next one must come from the new location.
    QTest::qWait(quietMilliseconds);
    nestedSpy.clear();
    run(nested, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    EXPECT_TRUE(nextChange(nestedSpy)) << "a checkout once the Git folder has moved";
}

// An inotify watch stays with the folder when it is renamed, but the path under which its events
// should be reported changes. The test renames a ref folder and then moves a ref under the new
// name.
TEST(FolderWatcherTest, RefFolderMovedToANewNameStaysWatched)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a");
    repository.commitAll(QStringLiteral("first"));
    // The second commit gives team/x something to move back to: update-ref later sets it to
    // HEAD~1, the first commit.
    repository.write(QStringLiteral("a.txt"), "b");
    repository.commitAll(QStringLiteral("second"));
    repository.git({QStringLiteral("branch"), QStringLiteral("team/x")});
    const auto watcher = watching(repository.path());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    const QDir heads(repository.dir().filePath(QStringLiteral(".git/refs/heads")));
    // Renamed directly in the file system, so that the folder itself moves with its contents and
    // is not created anew.
    ASSERT_TRUE(QDir().rename(heads.filePath(QStringLiteral("team")), heads.filePath(QStringLiteral("crew"))));
    EXPECT_TRUE(nextChange(spy));
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/crew/x"), QStringLiteral("HEAD~1")});
    EXPECT_TRUE(nextChange(spy));
}

TEST(FolderWatcherTest, GitFolderCreatedAfterTheWatchBeganIsWatched)
{
    TempDir dir;
    const auto watcher = watching(dir.path());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);
    // Lends only its environment for running Git; the repository under test is the one that init
    // creates in dir.
    TempGitRepository environmentSource;
    const auto run = [&](const QStringList &arguments) {
        return test::runGit(dir.path(), arguments, environmentSource.environment(), nullptr, nullptr);
    };
    ASSERT_EQ(run({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}), 0);
    // Init creates many entries in a row; their signals are discarded so that the commit has to
    // raise its own.
    QTest::qWait(quietMilliseconds);
    spy.clear();
    // With no files in the commit, the signal depends on watches placed inside the .git folder
    // after the watching began.
    ASSERT_EQ(run({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                   QStringLiteral("x")}),
              0);
    EXPECT_TRUE(nextChange(spy));
}

TEST(FolderWatcherTest, FolderThatAppearsLaterIsWatched)
{
    // Two levels of the path are missing when the watching begins.
    TempDir dir;
    const QString root = dir.filePath(QStringLiteral("events/claude"));
    const auto watcher = watching(root);
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);
    // Neither an unrelated entry nor the first missing level counts as a change; only the arrival
    // of the full path does.
    dir.write(QStringLiteral("unrelated.txt"), "x");
    dir.mkdir(QStringLiteral("events"));
    EXPECT_TRUE(quiet(spy)) << "nothing of the folder exists yet";
    dir.mkdir(QStringLiteral("events/claude"));
    EXPECT_TRUE(nextChange(spy)) << "the folder appeared";
    dir.write(QStringLiteral("events/claude/tab.jsonl"), "{}\n");
    EXPECT_TRUE(nextChange(spy));
}

TEST(FolderWatcherTest, AFileInTheWayOfTheFolderIsWaitedOut)
{
    TempDir dir;
    const QString root = dir.filePath(QStringLiteral("events/claude"));
    const auto watcher = watching(root);
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);
    // A plain file takes the name of the missing parent, where no folder watch for the next level
    // is possible until it is removed.
    dir.write(QStringLiteral("events"), "a file where the folder goes");
    EXPECT_TRUE(quiet(spy));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("events"))));
    // Both levels come in one call, so claude may already exist before a watch on events can be
    // placed. The watcher has to look for it and cannot rely on an event alone.
    dir.mkdir(QStringLiteral("events/claude"));
    EXPECT_TRUE(nextChange(spy)) << "the folder appeared once the file had gone";
    dir.write(QStringLiteral("events/claude/tab.jsonl"), "{}\n");
    EXPECT_TRUE(nextChange(spy));
}

TEST(FolderWatcherTest, FolderThatAppearsLaterThroughALinkIsWatched)
{
    // ~/.claude kept with the user's dotfiles is a link; its sessions folder comes later,
    // made there or itself a link.
    TempDir home;
    TempDir dotfiles;
    ASSERT_TRUE(QFile::link(dotfiles.path(), home.filePath(QStringLiteral(".claude"))));
    // The two paths cover different cases: sessions will be created inside the target of an
    // existing link, while events will itself be a link made later.
    const QString made = home.filePath(QStringLiteral(".claude/sessions"));
    const QString linked = home.filePath(QStringLiteral("events"));
    const auto watcher = watching(QStringList{made, linked});
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    // Created through the real path, so the event arises in the link's target and not in the
    // folder that holds the link.
    dotfiles.mkdir(QStringLiteral("sessions"));
    EXPECT_TRUE(nextChange(spy)) << "the folder appeared behind the link";
    dotfiles.write(QStringLiteral("sessions/a.json"), "{}");
    EXPECT_TRUE(nextChange(spy));

    const QString target = dotfiles.mkdir(QStringLiteral("events"));
    // The target already exists here, so what appears in home is just the link, and the later
    // write to its target must still be signalled.
    ASSERT_TRUE(QFile::link(target, linked));
    EXPECT_TRUE(nextChange(spy)) << "the folder appeared as a link";
    dotfiles.write(QStringLiteral("events/tab.jsonl"), "{}\n");
    EXPECT_TRUE(nextChange(spy));
}

// The same path is lost in two ways. Deletion ends the inotify watch, whereas a rename leaves it
// attached to the moved folder, so the watcher has to let go of that one itself.
TEST(FolderWatcherTest, FolderDeletedOrMovedAwayAndMadeAgainIsWatched)
{
    TempDir dir;
    const QString root = dir.mkdir(QStringLiteral("sessions"));
    const auto watcher = watching(root);
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_TRUE(nextChange(spy)) << "the folder went";
    dir.mkdir(QStringLiteral("sessions"));
    EXPECT_TRUE(nextChange(spy)) << "the folder came back";
    dir.write(QStringLiteral("sessions/a.json"), "{}");
    EXPECT_TRUE(nextChange(spy));

    ASSERT_TRUE(QDir().rename(root, dir.filePath(QStringLiteral("old sessions"))));
    EXPECT_TRUE(nextChange(spy));
    dir.mkdir(QStringLiteral("sessions"));
    EXPECT_TRUE(nextChange(spy));
    // The old folder still exists under its new name and would go on reporting if its watch had
    // been kept.
    dir.write(QStringLiteral("old sessions/b.json"), "{}");
    EXPECT_TRUE(quiet(spy)) << "the folder moved away is no longer the watched one";
    dir.write(QStringLiteral("sessions/b.json"), "{}");
    EXPECT_TRUE(nextChange(spy));
}

TEST(FolderWatcherTest, RefFoldersThatGoGiveTheirShareOfTheBudgetBack)
{
    // Far more ref folders come and go over time (a fetch that prunes many namespaced
    // branches) than the budget of one root allows at once.
    TempGitRepository repository;
    repository.commitAll(QStringLiteral("first"));
    const QString heads = repository.dir().filePath(QStringLiteral(".git/refs/heads"));
    const auto makeFolders = [&](const QString &space) {
        // Each round makes 1200 numbered folders, 0 to 1199, below one parent, so the two rounds
        // together need 2400 besides the parents.
        for (int i = 0; i < 1200; ++i)
            ASSERT_TRUE(QDir().mkpath(QStringLiteral("%1/%2/%3").arg(heads, space).arg(i)));
    };
    // Present before the watch begins, so the first round takes its share of the budget at the
    // start.
    makeFolders(QStringLiteral("old"));
    const auto watcher = watching(repository.path());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    ASSERT_TRUE(QDir(heads + QStringLiteral("/old")).removeRecursively());
    EXPECT_TRUE(nextChange(spy));
    makeFolders(QStringLiteral("new"));
    EXPECT_TRUE(nextChange(spy));
    // Lets the signals from 1200 new folders run out, so that the append below has to produce a
    // fresh one.
    QTest::qWait(quietMilliseconds);
    spy.clear();
    // Creates the file directly, without Git. Folder 1199 was made last and would be the one left
    // unwatched if the removed folders still counted.
    append(heads + QStringLiteral("/new/1199/branch"), "0000000000000000000000000000000000000000\n");
    EXPECT_TRUE(nextChange(spy)) << "the last new ref folder is watched";
}

TEST(FolderWatcherTest, BurstOfChangesGivesOneSignal)
{
    TempDir dir;
    const auto watcher = watching(dir.path());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);
    // While the consumer is busy (no event loop runs) twenty changes pile up.
    for (int i = 0; i < 20; ++i)
        dir.write(QStringLiteral("file%1.txt").arg(i), "x");
    // Returns at the first signal; the further 400 ms leave room for a second to show up, which
    // would raise the count to 2.
    ASSERT_TRUE(spy.wait(arrivalMilliseconds));
    QTest::qWait(quietMilliseconds);
    EXPECT_EQ(spy.count(), 1);
}

TEST(FolderWatcherTest, SeveralFoldersShareOneSignalAndLinksAreResolved)
{
    TempDir first;
    TempDir second;
    TempDir links;
    const QString link = links.filePath(QStringLiteral("second-link"));
    ASSERT_TRUE(QFile::link(second.path(), link));
    const auto watcher = watching(QStringList{first.path(), link, QStringLiteral("/nonexistent/folder")});
    // Roots keep the order given. The link is replaced by its target, while a path that does not
    // exist stays as it was and does not end the watching.
    EXPECT_EQ(watcher->roots(), (QStringList{first.path(), second.path(), QStringLiteral("/nonexistent/folder")}));
    EXPECT_FALSE(watcher->isFinished());
    QSignalSpy spy(watcher.get(), &FolderWatcher::changed);

    second.write(QStringLiteral("b.txt"), "b");
    EXPECT_TRUE(nextChange(spy));
    first.write(QStringLiteral("a.txt"), "a");
    EXPECT_TRUE(nextChange(spy));
}

// Starts watching single files and waits until the watches are in place.
std::unique_ptr<FolderWatcher> watchingFiles(const QStringList &files)
{
    auto watcher = FolderWatcher::fileChanges(files, latency);
    QSignalSpy ready(watcher.get(), &FolderWatcher::ready);
    EXPECT_TRUE(ready.wait(arrivalMilliseconds));
    return watcher;
}

// The files named by the next merged change (none when nothing arrives).
QStringList nextFiles(QSignalSpy &spy)
{
    // The same early check as in nextChange(): a signal recorded before this call must not be
    // waited for again.
    if (spy.isEmpty() && !spy.wait(arrivalMilliseconds))
        return {};
    QTest::qWait(int(latency * 1000) * 4);
    QStringList files;
    // One change may be spread over several signals, so the lists are joined and each file is kept
    // once, in order of first appearance.
    for (const QList<QVariant> &arguments : std::as_const(spy))
        files += arguments.at(0).toStringList();
    spy.clear();
    files.removeDuplicates();
    return files;
}

// The inotify watches the process holds, over all its inotify descriptors.
int inotifyWatchCount()
{
    // For an inotify descriptor the kernel lists one "inotify wd:" line per watch in its fdinfo
    // entry, so counting those lines counts the watches. An entry that can no longer be opened is
    // skipped.
    int count = 0;
    const QDir info(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &fd : info.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        QFile file(info.filePath(fd));
        if (file.open(QIODevice::ReadOnly))
            count += int(file.readAll().count("inotify wd:"));
    }
    return count;
}

TEST(FolderWatcherTest, WatchedFilesAreNamedWhenWrittenReplacedOrDeletedAndNothingElseCounts)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("QUORVEL.md"), "first\n");
    repository.commitAll(QStringLiteral("first"));
    TempDir other;
    const QString file = repository.dir().filePath(QStringLiteral("QUORVEL.md"));
    // Its folder is not there yet.
    const QString later = other.filePath(QStringLiteral("later/QUORVEL.md"));
    const auto watcher = watchingFiles({file, later});
    QSignalSpy spy(watcher.get(), &FolderWatcher::filesChanged);

    // Other entries of the folder, the name deeper down and Git's refs do not count.
    repository.write(QStringLiteral("README.md"), "x");
    // Shares its file name with the watched file but lies in another folder, so matching by name
    // alone would fail here.
    repository.write(QStringLiteral("sub/QUORVEL.md"), "x");
    repository.commitAll(QStringLiteral("second"));
    EXPECT_TRUE(quiet(spy));

    // The cases build on each other and must keep this order. The append after the rename reaches
    // the new file that took over the name, which a watch on the old file would miss, and the last
    // case needs the folder made just before it. Making that folder already names the file,
    // although it does not exist yet.
    const struct {
        const char *change;
        std::function<void()> make;
        QStringList files;
    } cases[] = {
        {"written in place", [&] { append(file, "more\n"); }, {file}},
        {"saved through a temporary file renamed over it",
         [&] {
             repository.write(QStringLiteral(".QUORVEL.md.swp"), "saved\n");
             // The system call replaces an existing target in one step, whereas QFile::rename
             // refuses when the new name is taken.
             ASSERT_TRUE(::rename(QFile::encodeName(repository.dir().filePath(QStringLiteral(".QUORVEL.md.swp"))),
                                  QFile::encodeName(file)) == 0);
         },
         {file}},
        {"written again after the rename", [&] { append(file, "again\n"); }, {file}},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(file)); }, {file}},
        {"its folder made", [&] { other.mkdir(QStringLiteral("later")); }, {later}},
        {"made in the new folder", [&] { other.write(QStringLiteral("later/QUORVEL.md"), "new\n"); }, {later}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        // An ASSERT inside a case leaves only its lambda, so the comparison below still runs and
        // the trace names the case.
        c.make();
        EXPECT_EQ(nextFiles(spy), c.files);
    }
}

TEST(FolderWatcherTest, EachWatchedFileCostsOneWatchWhateverItsFolderHolds)
{
    std::vector<std::unique_ptr<TempGitRepository>> repositories;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        auto &repository = repositories.emplace_back(std::make_unique<TempGitRepository>());
        // Adds nested folders and a Git folder to each repository, none of which may cost a watch
        // when only a file is followed.
        repository->write(QStringLiteral("src/deep/a.c"), "a");
        repository->commitAll(QStringLiteral("first"));
        files.append(repository->dir().filePath(QStringLiteral("QUORVEL.md")));
    }
    const int before = inotifyWatchCount();
    const auto watcher = watchingFiles(files);
    // Three files in three separate folders give three watches. The difference is compared so that
    // watches held elsewhere in the process do not count.
    EXPECT_EQ(inotifyWatchCount() - before, 3);
}

// QDir::System is needed because many descriptors are not regular files and would be left out.
// Listing the folder takes a descriptor of its own in every count, so only differences between
// counts are meaningful.
int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

TEST(FolderWatcherTest, DroppingTheWatcherStopsTheWatching)
{
    TempDir dir;
    const int before = openDescriptorCount();
    auto watcher = watching(dir.path());
    // The watches and what wakes the watching thread.
    EXPECT_EQ(openDescriptorCount(), before + 2);
    dir.write(QStringLiteral("a.txt"), "a");
    // Shorter than the 50 ms latency, so the change is normally still waiting to be signalled when
    // the watcher is dropped.
    QTest::qWait(10);
    watcher.reset();
    // Counted straight after the reset with no wait between, so both descriptors have to be closed
    // by the time the drop returns.
    EXPECT_EQ(openDescriptorCount(), before);
    // Nothing that was pending may fire into a dropped watcher.
    QTest::qWait(quietMilliseconds);
}

// Holds every inotify_add_watch of the process (from the thread that makes it and the
// threads started afterwards) until released, as a folder on a network mount that does not
// answer would: a seccomp filter hands each call to a supervising thread.
class HeldWatchAdds {
public:
    // False when the system cannot hold calls this way.
    bool install()
    {
        // Started before the filter is installed: a seccomp filter covers the installing thread
        // and threads created from it later, so the supervisor stays outside it.
        m_supervisor = std::thread([this] { supervise(); });
        // The first test lets calls of another architecture through, since their numbers mean
        // something else. On x86-64 it jumps over that return, loads the call number and compares
        // it: inotify_add_watch falls through to the notification, and other calls skip one
        // instruction to the final allow.
        std::vector<sock_filter> program{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_inotify_add_watch, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        // An unprivileged process may install a filter only after giving up new privileges. The
        // seccomp call then returns the descriptor on which held calls are announced, and a
        // failure of either step gives -1.
        const int listener = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            ? int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter))
            : -1;
        const std::lock_guard lock(m_mutex);
        // Published even when it is -1, so that the supervisor wakes up and ends.
        m_listener = listener;
        m_changed.notify_all();
        return listener >= 0;
    }

    // Waits until a call is held; false when none came.
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        // m_held is never lowered, so this also succeeds when the call was held and let go before
        // the wait began.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held > 0; });
    }

    // Whether a call was let go only because nobody released it in time.
    bool gaveUp() const
    {
        const std::lock_guard lock(m_mutex);
        return m_gaveUp;
    }

    // Lasts for good: calls that arrive afterwards pass without a delay.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    ~HeldWatchAdds()
    {
        {
            const std::lock_guard lock(m_mutex);
            // Setting both flags ends whichever wait the supervisor is in. The lock is dropped
            // before join(), because the supervisor needs it to read them. The thread joined here
            // is the one that install() starts.
            m_released = m_stopping = true;
            m_changed.notify_all();
        }
        m_supervisor.join();
    }

private:
    // Handles one call at a time: receives its notification, keeps the caller blocked until
    // release() or ten seconds have passed, then tells the kernel to go on with it.
    void supervise()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_listener != -2 || m_stopping; });
        const int listener = m_listener;
        lock.unlock();
        while (listener >= 0) {
            pollfd waiting{listener, POLLIN, 0};
            // The short timeout lets the loop notice m_stopping within about 50 ms when no call
            // comes in.
            if (::poll(&waiting, 1, 50) <= 0) {
                lock.lock();
                const bool stopping = m_stopping;
                lock.unlock();
                if (stopping)
                    return;
                continue;
            }
            // The kernel rejects a request buffer that is not zeroed, so a fresh one is made for
            // each round.
            seccomp_notif request {};
            // Receiving can fail when the blocked thread has gone in the meantime; the loop then
            // simply polls again.
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
                continue;
            lock.lock();
            ++m_held;
            m_changed.notify_all();
            // The mutex is free during this wait, so release(), gaveUp() and waitUntilHeld() can
            // run while the call is held.
            if (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; }))
                m_gaveUp = true;
            lock.unlock();
            seccomp_notif_resp response {};
            response.id = request.id;
            // The kernel carries out the original call itself. With this flag the response's error
            // and value must be zero, which the initialisation above provides.
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_supervisor;
    // -2 means install() has no result yet, -1 that it failed, and zero or more is the listening
    // descriptor.
    int m_listener = -2;
    int m_held = 0;
    bool m_released = false;
    bool m_gaveUp = false;
    bool m_stopping = false;
};

TEST(FolderWatcherTest, AFileSystemThatDoesNotAnswerNeverHoldsUpTheWatchersThread)
{
    TempDir dir;
    // Runs in a child process because a seccomp filter cannot be removed again and would hold up
    // the tests that follow. The status tells the outcomes apart: 2 when calls cannot be held, 3
    // when none was held, 1 when making or dropping the watcher blocked, 0 on success.
    const int status = test::runInChild([&] {
        HeldWatchAdds held;
        if (!held.install())
            return 2;
        // Called directly and not through watching(), which would wait for a ready signal that
        // cannot come while the watches are held.
        auto watcher = FolderWatcher::changes(dir.path(), latency);
        // Made while nothing was let go: the watches were not added on this thread.
        const bool madeAtOnce = !held.gaveUp();
        if (!held.waitUntilHeld())
            return 3;
        // Dropped while its watching thread is still held.
        watcher.reset();
        // Had the drop waited for the held thread, nobody would have released the call and the
        // supervisor would have given up after ten seconds, so gaveUp() shows a blocked drop
        // without measuring time.
        const bool droppedAtOnce = !held.gaveUp();
        held.release();
        return madeAtOnce && droppedAtOnce ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace quorvel
