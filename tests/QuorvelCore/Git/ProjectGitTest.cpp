/*
 * Checks how the answers of several project folders become one: inspections, commit lists and
 * commit dates. Most tests use FakeGit, which returns prepared answers by path and records how its
 * calls overlap and in what order inspections begin; ProjectGit::combine and ProjectGit::merged
 * are also called directly on values built by the small helpers. The last test repeats the folding
 * with real repositories and counts the status runs through RecordingRunner. Folders that share a
 * Git folder are expected to count once throughout.
 */
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Git/GitRunScheduler.h"
#include "QuorvelCore/Git/ProjectGit.h"

#include "GitTestRunner.h"
#include "support/QuietGit.h"
#include "support/TempGitRepository.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <atomic>

using namespace quorvel;
using quorvel::test::RecordingRunner;
using quorvel::test::TempGitRepository;

namespace {

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Canned answers per folder path, with a delay, counting how many calls run at once.
class FakeGit final : public test::QuietGit {
public:
    // The defaults describe a folder outside Git: no repository, empty but successful histories,
    // no Git folder. A test sets just the parts it cares about.
    struct Folder {
        GitInspection inspection = GitInspection::notARepository();
        GitHistoryResult<QList<GitCommit>> commits = QList<GitCommit>();
        GitHistoryResult<QList<QDateTime>> dates = QList<QDateTime>();
        // Left unset, workingCopy() finds nothing for the folder. Equal values in two folders make
        // them one working copy.
        std::optional<QString> gitFolder;
        int delayMilliseconds = 0;
        qint64 indexSize = 0;
    };
    QHash<QString, Folder> folders;
    // The overrides are const and run on several threads at once, hence mutable and atomic.
    mutable std::atomic<int> running{0};
    // The highest value that running has reached; it does not go down again.
    mutable std::atomic<int> mostAtOnce{0};
    mutable std::atomic<int> gitFolderQueries{0};
    // Guards inspectionsStarted and is the mutex that startsChanged waits with.
    mutable QMutex startMutex;
    mutable QWaitCondition startsChanged;
    mutable QStringList inspectionsStarted;
    // The first inspections wait until this many have started, so that the order in which
    // they were handed out is the order recorded, however late a busy machine runs a thread.
    int firstRound = 0;

    GitInspection inspect(const QString &folder) const override
    {
        {
            QMutexLocker locker(&startMutex);
            // The start is recorded and announced under one lock, so no waiting thread can miss it
            // between testing the size and going to sleep.
            inspectionsStarted.append(folder);
            startsChanged.wakeAll();
            QDeadlineTimer deadline(10000);
            // The wait releases the mutex so that others can register. With firstRound 4, the
            // first three calls block until the fourth has appended its folder; later calls find
            // the size reached and pass at once, as do all calls when firstRound is 0. After ten
            // seconds wait() returns false and the call goes on, so too few starts delay the test
            // but do not hang it.
            while (inspectionsStarted.size() < firstRound && startsChanged.wait(&startMutex, deadline)) {
            }
        }
        // Called after the lock is released; holding it through the delay would make the
        // inspections run one after another.
        const Folder answer = enter(folder);
        return answer.inspection;
    }
    GitHistoryResult<QList<GitCommit>> recentCommits(const QString &folder, int, bool) const override
    {
        return enter(folder).commits;
    }
    GitHistoryResult<QList<QDateTime>> commitDates(const QString &folder, const QDateTime &) const override
    {
        return enter(folder).dates;
    }
    std::optional<GitWorkingCopy> workingCopy(const QString &folder) const override
    {
        // Counted before the lookup, so folders without a Git folder count as well. This call does
        // not go through enter() and leaves running alone.
        ++gitFolderQueries;
        const Folder answer = folders.value(folder);
        if (!answer.gitFolder)
            return std::nullopt;
        // One path serves as both the own and the common Git folder, as in a repository's main
        // working copy.
        return GitWorkingCopy{*answer.gitFolder, *answer.gitFolder, answer.indexSize, true};
    }

private:
    // Common path of the inspection and history calls: it counts the call as running, sleeps for
    // the folder's delay and returns a copy of its answer. It reads folders without a lock, so a
    // test must fill them before it starts any calls.
    Folder enter(const QString &folder) const
    {
        const int now = ++running;
        int seen = mostAtOnce;
        // Raises the maximum without a lock. When another thread changed it first,
        // compare_exchange_weak loads the new value into seen: with now 3 and seen 2, finding 4
        // ends the loop, while finding 2 again tries once more.
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        const Folder answer = folders.value(folder);
        QThread::msleep(answer.delayMilliseconds);
        // Lowered after the sleep, so calls whose delays overlap are counted together.
        --running;
        return answer;
    }
};

ProjectFolder folder(const QString &name, const QUuid &id = QUuid::createUuid())
{
    return ProjectFolder{id, name, QStringLiteral("/p/") + name, std::nullopt, std::nullopt, std::nullopt};
}

GitSnapshot snapshot(int ahead, QList<GitChangedFile> files = {}, std::optional<GitCommitSummary> last = std::nullopt)
{
    GitSnapshot result;
    result.branch = QStringLiteral("main");
    result.ahead = ahead;
    // The count has to be taken before the list is moved away on the next line.
    result.stagedCount = int(files.size());
    result.changedFiles = std::move(files);
    result.lastCommit = std::move(last);
    return result;
}

ProjectGit::FolderInspection entry(const QString &name, bool isMain, GitInspection inspection, QString gitFolder = {})
{
    return {folder(name), isMain, std::move(inspection), std::move(gitFolder)};
}

GitCommit commit(const QString &hashLetter, qint64 seconds)
{
    GitCommit result;
    // The same letter gives the same 40-character hash, which is how the tests make one commit
    // turn up in two lists.
    result.hash = QString(40, hashLetter.at(0));
    result.date = at(seconds);
    return result;
}

// A rename holds two paths, so it shows whether a folder's name is put before both the new and the
// old one.
const GitChangedFile renamed{QStringLiteral("new.txt"), GitChangedFile::Renamed{QChar(u'R'), QChar(u'.'), QStringLiteral("old.txt")}};

} // namespace

TEST(ProjectGitTest, InspectsFoldersLargestFirstAndAnswersInTheOrderGiven)
{
    FakeGit git;
    // Makes the first inspections wait for one another until as many have started as the scheduler
    // allows at once.
    git.firstRound = GitRunScheduler::concurrency();
    QList<ProjectFolder> folders;
    const QUuid mainID = QUuid::createUuid();
    for (int i = 0; i < 20; ++i) {
        folders.append(folder(QStringLiteral("f%1").arg(i), i == 0 ? mainID : QUuid::createUuid()));
        FakeGit::Folder answer;
        // Delays fall from 60 ms for folder 0 to 3 ms for folder 19, so answers collected in order
        // of completion would come out wrong.
        answer.delayMilliseconds = 60 - 3 * i; // later folders finish first
        // Even numbers are repositories with index sizes from 0 to 18,000; odd ones have no Git
        // folder. Folder 18 is the largest although it is nearly last in the list.
        if (i % 2 == 0) {
            answer.inspection = GitInspection::repository(snapshot(i));
            answer.gitFolder = QStringLiteral("/git/%1").arg(i);
            answer.indexSize = i * 1000; // later repositories are larger
        }
        git.folders.insert(folders.last().path, answer);
    }

    const QList<ProjectGit::FolderInspection> result = inspect(git, folders, mainID);
    ASSERT_EQ(result.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(result[i].folder, folders[i]);
        EXPECT_EQ(result[i].isMain, i == 0);
        EXPECT_EQ(result[i].inspection.isRepository(), i % 2 == 0);
        EXPECT_EQ(result[i].gitFolder, i % 2 == 0 ? QStringLiteral("/git/%1").arg(i) : QString());
    }
    EXPECT_EQ(git.gitFolderQueries, 20) << "every folder's working copy is known before any inspection";
    EXPECT_LE(git.mostAtOnce, GitRunScheduler::concurrency());
    // Some overlap is required too, or a purely serial run would pass; min() allows for a
    // scheduler that runs one at a time.
    EXPECT_GE(git.mostAtOnce, std::min(2, GitRunScheduler::concurrency()));
    // The largest repository starts in the first round, the smallest never before it.
    const QStringList started = git.inspectionsStarted;
    ASSERT_EQ(started.size(), 20);
    // A position below the concurrency means the folder was among the first handed out. Folder 2,
    // compared next, has an index of 2,000 against 18,000.
    EXPECT_LT(started.indexOf(folders[18].path), GitRunScheduler::concurrency());
    EXPECT_LT(started.indexOf(folders[18].path), started.indexOf(folders[2].path));
    // However the pool's threads wake for the runs handed to them, every time.
    for (int round = 0; round < 8; ++round) {
        // A new fake starts with an empty list of starts. It takes over the two settings one by
        // one because its mutex and atomics cannot be copied.
        FakeGit again;
        again.firstRound = git.firstRound;
        again.folders = git.folders;
        inspect(again, folders, mainID);
        EXPECT_LT(again.inspectionsStarted.indexOf(folders[18].path), GitRunScheduler::concurrency()) << round;
    }

    EXPECT_TRUE(inspect(git, {}, mainID).isEmpty());
    EXPECT_EQ(inspectCombined(git, {}, mainID), GitInspection::notARepository());
}

TEST(ProjectGitTest, OneFolderAloneIsReturnedUnchanged)
{
    FakeGit git;
    const ProjectFolder extra = folder(QStringLiteral("api"));
    FakeGit::Folder answer;
    answer.inspection = GitInspection::repository(snapshot(0, {renamed}));
    git.folders.insert(extra.path, answer);
    // The random id matches no folder, so the single folder is not the main one, and yet its paths
    // stay without a prefix.
    const GitInspection alone = inspectCombined(git, {extra}, QUuid::createUuid());
    ASSERT_TRUE(alone.isRepository());
    EXPECT_EQ(alone.snapshot()->changedFiles, QList<GitChangedFile>{renamed});
    EXPECT_EQ(git.gitFolderQueries, 0) << "nothing to fold";

    // Beside a main folder that is no repository, its paths carry its name.
    const ProjectFolder main = folder(QStringLiteral("main"));
    // The same folder now has a second one beside it, which is enough to turn "new.txt" into
    // "api/new.txt".
    const GitInspection beside = inspectCombined(git, {main, extra}, main.id);
    ASSERT_TRUE(beside.isRepository());
    EXPECT_EQ(beside.snapshot()->changedFiles.value(0).path, QStringLiteral("api/new.txt"));
}

TEST(ProjectGitTest, CombineChoosesWhichAnswerSpeaksForTheProject)
{
    const GitInspection healthy = GitInspection::repository(snapshot(1));
    const GitInspection timedOut = GitInspection::failed(GitInspectionError::timedOut());
    const GitInspection broken = GitInspection::failed(GitInspectionError::failed(QStringLiteral("fatal: x")));
    const GitInspection none = GitInspection::notARepository();

    // The main folder's failure is the whole answer; the healthy extra folder must not hide it.
    EXPECT_EQ(ProjectGit::combine({entry(QStringLiteral("m"), true, timedOut), entry(QStringLiteral("a"), false, healthy)}),
              timedOut);
    // In the other direction, an extra folder's failure does not replace the main folder's plain
    // "not a repository".
    EXPECT_EQ(ProjectGit::combine({entry(QStringLiteral("m"), true, none), entry(QStringLiteral("a"), false, broken)}),
              none);
    // Neither entry is the main folder and neither is a repository: the failure is reported, not
    // the missing repository.
    EXPECT_EQ(ProjectGit::combine({entry(QStringLiteral("a"), false, broken), entry(QStringLiteral("b"), false, none)}),
              broken);
    EXPECT_EQ(ProjectGit::combine({}), none);
}

TEST(ProjectGitTest, CombineFoldsEveryRepositoryOnce)
{
    // main and api share a commit date of 100 and web has 200, which decides the last commit
    // below. Their ahead counts are 2, 3 and 0.
    GitSnapshot main = snapshot(2, {renamed}, GitCommitSummary{QStringLiteral("m1"), QStringLiteral("main"), at(100)});
    main.upstream = QStringLiteral("origin/main");
    main.remotes = {GitRemote{QStringLiteral("origin"), QStringLiteral("https://github.com/me/main")}};
    GitSnapshot api = snapshot(3, {renamed}, GitCommitSummary{QStringLiteral("a1"), QStringLiteral("api"), at(100)});
    api.branch = QStringLiteral("develop");
    api.remotes = {GitRemote{QStringLiteral("origin"), QStringLiteral("https://github.com/me/api")}};
    GitSnapshot web = snapshot(0, {}, GitCommitSummary{QStringLiteral("w1"), QStringLiteral("web"), at(200)});

    // api stands before main, so the branch, upstream and remotes expected below must come from
    // the entry marked as main, not from the first one.
    const GitInspection combined = ProjectGit::combine({
        entry(QStringLiteral("api"), false, GitInspection::repository(api), QStringLiteral("/r/api/.git")),
        entry(QStringLiteral("main"), true, GitInspection::repository(main), QStringLiteral("/r/main/.git")),
        // A second folder of the main working copy, and a folder that is no repository.
        entry(QStringLiteral("docs"), false, GitInspection::repository(main), QStringLiteral("/r/main/.git")),
        entry(QStringLiteral("notes"), false, GitInspection::notARepository()),
        entry(QStringLiteral("web"), false, GitInspection::repository(web), QStringLiteral("/r/web/.git")),
    });
    ASSERT_TRUE(combined.isRepository());
    const GitSnapshot &result = *combined.snapshot();
    EXPECT_EQ(result.branch, QStringLiteral("main"));
    EXPECT_EQ(result.upstream, QStringLiteral("origin/main"));
    EXPECT_EQ(result.remotes, main.remotes);
    // 2 + 3 + 0; counting docs, which has main's Git folder, would give 7. The staged count is
    // likewise 1 + 1 + 0.
    EXPECT_EQ(result.ahead, 5);
    EXPECT_EQ(result.stagedCount, 2);
    // The main folder's files come first and keep their paths, though api was listed earlier;
    // api's rename carries the prefix on both of its paths.
    EXPECT_EQ(result.changedFiles,
              (QList<GitChangedFile>{renamed,
                                     {QStringLiteral("api/new.txt"),
                                      GitChangedFile::Renamed{QChar(u'R'), QChar(u'.'), QStringLiteral("api/old.txt")}}}));
    EXPECT_EQ(result.lastCommit->shortHash, QStringLiteral("w1"));

    // On equal dates the primary's last commit stays.
    const GitInspection tie = ProjectGit::combine({entry(QStringLiteral("api"), false, GitInspection::repository(api)),
                                                   entry(QStringLiteral("main"), true, GitInspection::repository(main))});
    // Both commits are dated 100 and api is listed first, so neither the date nor the position
    // explains the choice of m1.
    EXPECT_EQ(tie.snapshot()->lastCommit->shortHash, QStringLiteral("m1"));
}

TEST(ProjectGitTest, MergedSortsNewestFirstAndDropsRepeats)
{
    const GitCommit a = commit(QStringLiteral("a"), 1000), b = commit(QStringLiteral("b"), 900),
                    c = commit(QStringLiteral("c"), 1100), d = commit(QStringLiteral("d"), 1000);
    // The limit applies after sorting: c (1100) comes from the second list and pushes out b (900).
    EXPECT_EQ(ProjectGit::merged({{a, b}, {c}}, 2), (QList<GitCommit>{c, a}));
    EXPECT_EQ(ProjectGit::merged({{a, b}, {c}}, 0), QList<GitCommit>());
    // a and d are equally old and stay in the order in which the lists bring them; the second a
    // and b are dropped by their hash.
    EXPECT_EQ(ProjectGit::merged({{a, b}, {d, a, b}}, 10), (QList<GitCommit>{a, d, b}));
}

TEST(ProjectGitTest, GroupHistoryOfSeveralFolders)
{
    FakeGit git;
    // The four values fill inspection, commits, dates and gitFolder in the order of declaration.
    // /one and /two name the same Git folder and hold the same history.
    git.folders.insert(QStringLiteral("/one"), {GitInspection::notARepository(), QList<GitCommit>{commit(QStringLiteral("a"), 10)},
                                                 QList<QDateTime>{at(10), at(30)}, QStringLiteral("/shared/.git")});
    git.folders.insert(QStringLiteral("/two"), {GitInspection::notARepository(), QList<GitCommit>{commit(QStringLiteral("a"), 10)},
                                                 QList<QDateTime>{at(10), at(30)}, QStringLiteral("/shared/.git")});
    git.folders.insert(QStringLiteral("/three"), {GitInspection::notARepository(), QList<GitCommit>{commit(QStringLiteral("b"), 20)},
                                                   QList<QDateTime>{at(20), at(20)}, QStringLiteral("/other/.git")});
    FakeGit::Folder failing;
    // The two histories fail with different error types, a GitHistoryError and a ProcessRunError,
    // and the second is compared below.
    failing.commits = unexpected(GitHistoryError::failed(QStringLiteral("fatal")));
    failing.dates = unexpected(ProcessRunError::timedOut());
    git.folders.insert(QStringLiteral("/bad"), failing);

    // /bad fails, but the other folders still give an answer, and commit a appears once though two
    // folders report it.
    EXPECT_EQ(recentCommits(git, {QStringLiteral("/one"), QStringLiteral("/bad"), QStringLiteral("/two"), QStringLiteral("/three")}, 10)
                  .valueOr(QList<GitCommit>()),
              (QList<GitCommit>{commit(QStringLiteral("b"), 20), commit(QStringLiteral("a"), 10)}));
    // Dates carry no hash, so repeats cannot be told apart by value: the two equal dates of /three
    // must both stay, while the dates shared by /one and /two count once through their Git folder.
    EXPECT_EQ(commitDates(git, {QStringLiteral("/one"), QStringLiteral("/bad"), QStringLiteral("/two"), QStringLiteral("/three")}, at(0))
                  .valueOr(QList<QDateTime>()),
              (QList<QDateTime>{at(30), at(20), at(20), at(10)}));

    // With no folder left that succeeded, the failure itself is returned, not an empty list.
    EXPECT_FALSE(recentCommits(git, {QStringLiteral("/bad")}, 10));
    EXPECT_EQ(commitDates(git, {QStringLiteral("/bad")}, at(0)).error(), GitHistoryFailure(ProcessRunError::timedOut()));
    // The fallback is deliberately not empty: a failure would yield it and differ from the
    // expected empty list, so this proves a success.
    EXPECT_EQ(recentCommits(git, {}, 10).valueOr(QList<GitCommit>{commit(QStringLiteral("a"), 1)}), QList<GitCommit>());
    EXPECT_EQ(commitDates(git, {}, at(0)).valueOr(QList<QDateTime>{at(1)}), QList<QDateTime>());
}

TEST(ProjectGitTest, TwoFoldersOfOneRealWorkingCopyCountOnce)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("app/main.c"), "int main;\n");
    repository.commitAll(QStringLiteral("first"), 1700000000);
    repository.commitAll(QStringLiteral("second"), 1700000100);
    repository.write(QStringLiteral("app/changed.c"), "x\n");
    TempGitRepository other;
    other.commitAll(QStringLiteral("elsewhere"), 1700000050);
    other.write(QStringLiteral("todo.txt"), "x\n");

    auto runner = std::make_shared<RecordingRunner>();
    const GitInspector git(runner, QStringLiteral("/usr/bin/git"), 30);
    const ProjectFolder main{QUuid::createUuid(), QStringLiteral("project"), repository.path(), {}, {}, {}};
    const ProjectFolder app{QUuid::createUuid(), QStringLiteral("app"), repository.dir().filePath(QStringLiteral("app")), {}, {}, {}};
    const ProjectFolder tools{QUuid::createUuid(), QStringLiteral("tools"), other.path(), {}, {}, {}};

    // main and app lie in one working copy, app being a subfolder of it, while tools is a
    // repository of its own.
    const GitInspection combined = inspectCombined(git, {main, app, tools}, main.id);
    ASSERT_TRUE(combined.isRepository());
    // One untracked file in each repository; counting app separately would report changed.c a
    // second time.
    EXPECT_EQ(combined.snapshot()->untrackedCount, 2);
    EXPECT_EQ(combined.snapshot()->changedFiles,
              (QList<GitChangedFile>{{QStringLiteral("app/changed.c"), GitChangedFile::Untracked{}},
                                     {QStringLiteral("tools/todo.txt"), GitChangedFile::Untracked{}}}));
    // The two folders of one working copy were folded before anything ran: one status each.
    QStringList statusFolders;
    for (const RecordingRunner::Call &call : runner->calls()) {
        if (call.arguments.contains(QStringLiteral("status")))
            statusFolders << call.workingFolder;
    }
    // Inspections may run at once, so the order of the recorded runs is not fixed and both lists
    // are sorted before comparing.
    statusFolders.sort();
    QStringList expectedFolders{repository.path(), other.path()};
    expectedFolders.sort();
    // Three folders lead to two status runs, and the shared working copy is read from the main
    // folder, not from app.
    EXPECT_EQ(statusFolders, expectedFolders);

    const QStringList paths{main.path, app.path, tools.path};
    const auto commits = recentCommits(git, paths, 10);
    ASSERT_TRUE(commits);
    QStringList subjects;
    for (const GitCommit &c : *commits)
        subjects << c.subject;
    // The other repository's commit is dated between the two of the project, so the lists have to
    // be interleaved and not just joined.
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("second"), QStringLiteral("elsewhere"), QStringLiteral("first")}));
    // The start date lies before all commits. Three dates for three commits show that the history
    // shared by main and app was counted once.
    EXPECT_EQ(commitDates(git, paths, at(1600000000)).valueOr(QList<QDateTime>()),
              (QList<QDateTime>{at(1700000100), at(1700000050), at(1700000000)}));
}
