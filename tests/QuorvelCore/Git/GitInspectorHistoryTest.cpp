/*
 * Runs the inspector against real repositories in temporary folders and checks both what it
 * reports and which Git commands it started. Each test builds a history with the repository
 * helper, calls the inspector through a recording runner and then compares results, and often the
 * recorded arguments, with what the history implies. The runner keeps adding to its record, so
 * tests clear it before a call whose commands they want to see alone. Git must be installed at the
 * fixed path used below.
 */
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Git/GitRunScheduler.h"

#include "GitTestRunner.h"
#include "support/EnvironmentGuard.h"
#include "support/TempGitRepository.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;
using quorvel::test::RecordingRunner;
using quorvel::test::TempDir;
using quorvel::test::TempGitRepository;

namespace {

// The runner is declared first because members are initialised in order and the inspector is built
// from it. Sharing it lets a test read the recorded commands after the inspector has used them.
struct RealGit {
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    GitInspector inspector{runner, QStringLiteral("/usr/bin/git"), 30};
};

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Unwraps a result that must have failed with a history error and not with a failure to run the
// process. An unexpected success is recorded as a test failure and answered with a default value,
// so `error()` is not read from a result that has none.
template<typename T>
GitHistoryError historyError(const GitHistoryResult<T> &result)
{
    EXPECT_FALSE(result);
    if (result)
        return {};
    EXPECT_TRUE(std::holds_alternative<GitHistoryError>(result.error()));
    return std::get<GitHistoryError>(result.error());
}

} // namespace

TEST(GitInspectorHistoryTest, InspectsARealProjectInASubfolderOfItsRepository)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("app/main.c"), "int main;\n");
    const QString head = repository.commitAll(QStringLiteral("first commit"), 1700000000);
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                    QStringLiteral("https://github.com/me/app.git")});
    // Left uncommitted, so it is the one change the inspection should find.
    repository.write(QStringLiteral("app/new file.txt"), "x\n");

    RealGit git;
    const GitInspection inspection = git.inspector.inspect(repository.dir().filePath(QStringLiteral("app")));
    ASSERT_TRUE(inspection.isRepository());
    const GitSnapshot &snapshot = *inspection.snapshot();
    EXPECT_EQ(snapshot.branch, QStringLiteral("main"));
    EXPECT_EQ(snapshot.headCommit, head);
    // The path counts from the top of the repository, although the inspection was started in the
    // subfolder. The space in the name must come through unquoted.
    EXPECT_EQ(snapshot.changedFiles,
              (QList<GitChangedFile>{{QStringLiteral("app/new file.txt"), GitChangedFile::Untracked{}}}));
    ASSERT_TRUE(snapshot.lastCommit);
    // Git picks the length of the abbreviated hash, so only the beginning is compared.
    EXPECT_TRUE(head.startsWith(snapshot.lastCommit->shortHash));
    EXPECT_EQ(snapshot.lastCommit->subject, QStringLiteral("first commit"));
    EXPECT_EQ(snapshot.lastCommit->date, at(1700000000));
    // Owner and name are taken from the remote's address, without its .git ending.
    EXPECT_EQ(snapshot.suggestedGitHubRepository(), GitHubRepository::make(QStringLiteral("me"), QStringLiteral("app")));
}

TEST(GitInspectorHistoryTest, InspectsFoldersThatAreNoRepositoryOrHaveNoCommits)
{
    RealGit git;
    TempDir plain;
    EXPECT_EQ(git.inspector.inspect(plain.path()), GitInspection::notARepository());

    // A folder that does not exist is a failure with Git's own message, unlike an existing folder
    // outside a repository, which is an ordinary answer.
    const GitInspection missing = git.inspector.inspect(plain.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(missing.isFailed());
    EXPECT_TRUE(missing.error()->detail.startsWith(QStringLiteral("fatal: cannot change to"))) << qPrintable(missing.error()->detail);

    TempGitRepository empty;
    // Drops the runs of the two inspections above, so that the list checked below belongs to this
    // one alone.
    git.runner->clear();
    const GitInspection unborn = git.inspector.inspect(empty.path());
    ASSERT_TRUE(unborn.isRepository());
    EXPECT_EQ(unborn.snapshot()->headCommit, std::nullopt);
    EXPECT_EQ(unborn.snapshot()->lastCommit, std::nullopt);
    // No run for a last commit appears, since a branch without commits has none to show.
    EXPECT_EQ(git.runner->subcommands(), (QStringList{QStringLiteral("remote"), QStringLiteral("status")}))
        << "status and remotes only: the repository's files show it has no filter of its own";
}

// An inspection that starts the last commit's run with the status (as the working copy's
// files allow) and asks Git nothing about filters reads what the runs one after another read.
TEST(GitInspectorHistoryTest, FewerRunsReadWhatTheRunsOneAfterAnotherRead)
{
    using File = GitChangedFile;
    // The lambdas in the table capture this by reference, so it has to outlive them.
    const QString text = QStringLiteral("f.txt");
    // `prepare` brings a fresh repository into the state named, and `check` looks at the snapshot
    // itself, since two inspections that agree could both be wrong.
    struct Case {
        const char *name;
        std::function<void(TempGitRepository &)> prepare;
        std::function<void(const GitSnapshot &)> check;
    };
    const QList<Case> cases{
        {"unborn branch", [](TempGitRepository &) {},
         [](const GitSnapshot &s) {
             EXPECT_EQ(s.branch, QStringLiteral("main"));
             EXPECT_EQ(s.lastCommit, std::nullopt);
         }},
        {"no upstream",
         [&](TempGitRepository &r) {
             r.write(text, "a\n");
             r.commitAll(QStringLiteral("one"));
         },
         [](const GitSnapshot &s) {
             EXPECT_EQ(s.upstream, std::nullopt);
             ASSERT_TRUE(s.lastCommit);
             EXPECT_EQ(s.lastCommit->subject, QStringLiteral("one"));
         }},
        {"detached HEAD",
         [&](TempGitRepository &r) {
             r.write(text, "a\n");
             r.commitAll(QStringLiteral("one"));
             r.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
         },
         [](const GitSnapshot &s) {
             EXPECT_EQ(s.branch, std::nullopt);
             EXPECT_TRUE(s.lastCommit);
         }},
        {"branch only in packed refs",
         [&](TempGitRepository &r) {
             r.write(text, "a\n");
             r.commitAll(QStringLiteral("one"));
             // Packing moves the branch out of its own file under refs/heads. A lookup that knew
             // only that file would take the branch for one without commits.
             r.git({QStringLiteral("pack-refs"), QStringLiteral("--all")});
         },
         [](const GitSnapshot &s) { EXPECT_TRUE(s.lastCommit); }},
        {"ahead and behind",
         [&](TempGitRepository &r) {
             r.write(text, "a\n");
             r.commitAll(QStringLiteral("one"));
             // `up` marks the first commit. Then main gains "mine" and `up` gains "theirs", so
             // each side has one commit the other lacks: one ahead, one behind.
             r.git({QStringLiteral("branch"), QStringLiteral("up")});
             r.write(text, "b\n");
             r.commitAll(QStringLiteral("mine"));
             r.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("up")});
             r.write(QStringLiteral("g.txt"), "c\n");
             r.commitAll(QStringLiteral("theirs"));
             r.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
             // The upstream is a local branch, so its name carries no remote in front.
             r.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("--set-upstream-to=up")});
         },
         [](const GitSnapshot &s) {
             EXPECT_EQ(s.upstream, QStringLiteral("up"));
             EXPECT_EQ(s.ahead, 1);
             EXPECT_EQ(s.behind, 1);
         }},
        {"untracked, staged and unmerged files",
         [&](TempGitRepository &r) {
             r.write(text, "a\n");
             r.commitAll(QStringLiteral("one"));
             r.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
             r.write(text, "side\n");
             r.commitAll(QStringLiteral("side"));
             r.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
             r.write(text, "main\n");
             r.commitAll(QStringLiteral("main"));
             // The merge is meant to stop: both branches rewrote the same line, which leaves f.txt
             // unmerged in the index.
             EXPECT_NE(r.gitStatus({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("side")}), 0);
             r.write(QStringLiteral("staged.txt"), "s\n");
             // Adds this file by name, because adding everything would also mark the conflict as
             // resolved.
             r.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
             r.write(QStringLiteral("loose.txt"), "u\n");
         },
         [&](const GitSnapshot &s) {
             // The entries come in Git's order of tracked, unmerged, then untracked, not by name.
             // `A` says the file was added to the index, and the dot that the working copy does
             // not differ from it.
             EXPECT_EQ(s.changedFiles,
                       (QList<File>{{QStringLiteral("staged.txt"), File::Tracked{u'A', u'.'}}, {text, File::Conflicted{}},
                                    {QStringLiteral("loose.txt"), File::Untracked{}}}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepository repository;
        c.prepare(repository);
        RealGit git;
        // The reference result: the same inspection as a chain of runs handed out by `next()`. The
        // lambda holds its own shared pointer, and `result()` is read only after `runAll` has
        // returned.
        std::shared_ptr<GitInspectionRuns> apart = git.inspector.inspectionRuns(repository.path(), std::nullopt);
        GitRunScheduler::runAll({GitRunScheduler::Job{[apart] { return apart->next(); }, 0}});
        // Forgets the runs of the reference, so the check for `config` at the end sees only those
        // of `inspect`.
        git.runner->clear();
        const GitInspection inspection = git.inspector.inspect(repository.path());
        EXPECT_EQ(inspection, apart->result());
        // `snapshot()` is dereferenced next, so a failed inspection has to end the test here.
        ASSERT_TRUE(inspection.isRepository());
        c.check(*inspection.snapshot());
        EXPECT_FALSE(git.runner->subcommands().contains(QStringLiteral("config")));
    }
}

TEST(GitInspectorHistoryTest, FiltersOfTheRepositoryAreSwitchedOffOrRefused)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a\n");
    repository.commitAll(QStringLiteral("first"));

    // A filter of the user's global configuration is the user's own: no override.
    TempDir home;
    // This filter lives in a file of its own, outside the repository, and counts only while the
    // variable set below points Git to it.
    const QString global = home.write(QStringLiteral("gitconfig"), "[filter \"g\"]\n\tclean = cat\n");
    RealGit git;
    {
        const EnvironmentGuard environment("GIT_CONFIG_GLOBAL", global);
        EXPECT_TRUE(git.inspector.inspect(repository.path()).isRepository());
        // `status` as the very first argument shows that no `-c` override was put in front of it.
        EXPECT_EQ(git.runner->command(QStringLiteral("status")).value(0), QStringLiteral("status"));

        repository.git({QStringLiteral("config"), QStringLiteral("filter.Tool.clean"), QStringLiteral("cat")});
        git.runner->clear();
        EXPECT_TRUE(git.inspector.inspect(repository.path()).isRepository());
        // An empty value given with `-c` overrides the repository's command for this run without
        // touching its config. The filter's name keeps its capital letter, since Git tells case
        // apart in that part of a key. Only the start is compared; further overrides follow.
        EXPECT_EQ(git.runner->command(QStringLiteral("status")).mid(0, 3),
                  (QStringList{QStringLiteral("-c"), QStringLiteral("filter.Tool.clean="), QStringLiteral("-c")}));
    }

    // Git splits a `-c` argument at its first equals sign, so an override for this filter would be
    // read as the key `filter.x` with another value. The filter cannot be switched off that way,
    // and the inspection has to refuse.
    repository.git({QStringLiteral("config"), QStringLiteral("filter.x=y.clean"), QStringLiteral("cat")});
    git.runner->clear();
    const GitInspection refused = git.inspector.inspect(repository.path());
    ASSERT_TRUE(refused.isFailed());
    EXPECT_EQ(refused.error()->message(),
              QStringLiteral("Git couldn’t read this repository. This repository’s own config has a filter Quorvel "
                             "can’t turn off, so Git wasn’t run."));
    // One call in all: the inspection ended before it started `status`, which could have run the
    // filter.
    EXPECT_EQ(git.runner->calls().size(), 1);
}

TEST(GitInspectorHistoryTest, RecentCommits)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a\n");
    repository.commitAll(QStringLiteral("one"));
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
    const QString side = repository.commitAll(QStringLiteral("side"));
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    const QString two = repository.commitAll(QStringLiteral("two"));

    RealGit git;
    // By default only the history of HEAD is listed, which is "two" and "one"; the commit on the
    // other branch cannot be reached from it.
    const auto current = git.inspector.recentCommits(repository.path(), 10);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->size(), 2);
    EXPECT_EQ(current->value(0).hash, two);

    const auto all = git.inspector.recentCommits(repository.path(), 10, true);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3);
    EXPECT_EQ(all->value(0).hash, two);
    EXPECT_EQ(all->value(1).hash, side);
    // An `--exclude` applies only to the `--all` that comes after it, so the order matters: behind
    // it, stash and notes would be listed as commits. `--no-show-signature` keeps a user's setting
    // from mixing signature text into the records.
    EXPECT_EQ(git.runner->commands().last(),
              (QStringList{QStringLiteral("log"), QStringLiteral("-z"), QStringLiteral("--no-show-signature"),
                           QStringLiteral("--date-order"), QStringLiteral("--decorate=full"),
                           QStringLiteral("--max-count=10"),
                           QStringLiteral("--format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s"),
                           QStringLiteral("--exclude=refs/stash"), QStringLiteral("--exclude=refs/notes/*"),
                           QStringLiteral("--all"), QStringLiteral("--")}));

    // A count below one is raised to one. Passed on as it is, a negative number would mean no
    // limit to Git.
    const auto one = git.inspector.recentCommits(repository.path(), -3);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1);
    // Index 5 is the place of the count in the argument list above.
    EXPECT_EQ(git.runner->commands().last().value(5), QStringLiteral("--max-count=1"));

    TempGitRepository unborn;
    // A branch without commits is a success with an empty list. The fallbacks are not empty, so an
    // error would show up as a mismatch.
    EXPECT_EQ(git.inspector.recentCommits(unborn.path(), 5).valueOr(QList<GitCommit>{GitCommit{}}), QList<GitCommit>());
    EXPECT_EQ(git.inspector.commitDates(unborn.path(), at(0)).valueOr(QList<QDateTime>{at(1)}), QList<QDateTime>());

    TempDir plain;
    const GitHistoryError error = historyError(git.inspector.recentCommits(plain.path(), 5));
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("Git couldn’t read the history. fatal: not a git repository")))
        << qPrintable(error.message());
    // The part taken from Git's message is bounded, however much Git prints.
    EXPECT_LE(error.detail.size(), 300);

    // With no program at that path the process never starts, which is reported as the other kind
    // of error, not as a history error.
    const GitInspector missing(git.runner, QStringLiteral("/nonexistent/git"), 30);
    const auto launch = missing.recentCommits(repository.path(), 5);
    ASSERT_FALSE(launch);
    ASSERT_TRUE(std::holds_alternative<ProcessRunError>(launch.error()));
    EXPECT_EQ(std::get<ProcessRunError>(launch.error()).kind, ProcessRunError::Kind::launchFailed);
}

TEST(GitInspectorHistoryTest, CommitDatesFilterAuthorDatesBySince)
{
    TempGitRepository repository;
    repository.commitAll(QStringLiteral("old"), 1690000000);
    repository.commitAll(QStringLiteral("exact"), 1700000000);
    // Committed after `since`, written before it.
    repository.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                    QStringLiteral("-m"), QStringLiteral("backdated"), QStringLiteral("--date=@1600000000 +0000")});
    // Newer than both limits used below, so it is expected in both answers.
    repository.commitAll(QStringLiteral("new"), 1700000500);

    RealGit git;
    // The limit is 900 ms past a full second. Git is given the second rounded down, which still
    // lets "exact" through, and the finer comparison afterwards drops it. "backdated" passes Git's
    // test as well, because `--since` looks at the commit time, and is dropped for its author
    // date.
    const auto dates = git.inspector.commitDates(repository.path(), QDateTime::fromMSecsSinceEpoch(1700000000900, Qt::UTC));
    ASSERT_TRUE(dates);
    EXPECT_EQ(git.runner->commands().last().value(3), QStringLiteral("--since=@1700000000"));
    EXPECT_EQ(*dates, (QList<QDateTime>{at(1700000500)}));

    // With the limit at the full second, "exact" is in: a date equal to `since` counts. The newest
    // comes first.
    const auto fromExact = git.inspector.commitDates(repository.path(), at(1700000000));
    ASSERT_TRUE(fromExact);
    EXPECT_EQ(*fromExact, (QList<QDateTime>{at(1700000500), at(1700000000)}));
}

TEST(GitInspectorHistoryTest, LatestVersionTag)
{
    TempGitRepository repository;
    RealGit git;
    repository.commitAll(QStringLiteral("first"), 1700000000);
    EXPECT_EQ(git.inspector.latestVersionTag(repository.path()), std::nullopt);

    repository.git({QStringLiteral("tag"), QStringLiteral("v1.2.0")});
    // Numbers are compared as numbers: 1.10.0 is above 1.2.0, though sorting as text would put it
    // below. "nightly" holds no version and is passed over.
    repository.git({QStringLiteral("tag"), QStringLiteral("v1.10.0")});
    repository.git({QStringLiteral("tag"), QStringLiteral("nightly")});
    const std::optional<ProjectVersion> version = git.inspector.latestVersionTag(repository.path());
    ASSERT_TRUE(version);
    EXPECT_EQ(version->number, QStringLiteral("1.10.0"));
    // The source keeps the tag's full name with its v, while the number goes without. The date is
    // the commit's, since a plain `git tag` stores none of its own.
    EXPECT_EQ(version->source, (ProjectVersion::Source{ProjectVersion::GitTag{QStringLiteral("v1.10.0"), at(1700000000)}}));

    // A release candidate sorts below its release, a pre-release of a later version above both.
    TempGitRepository releases;
    releases.commitAll(QStringLiteral("first"), 1700000000);
    releases.git({QStringLiteral("tag"), QStringLiteral("v1.0.0-rc1")});
    releases.git({QStringLiteral("tag"), QStringLiteral("v1.0.0")});
    EXPECT_EQ(git.inspector.latestVersionTag(releases.path()).value_or(ProjectVersion{}).number, QStringLiteral("1.0.0"));
    releases.git({QStringLiteral("tag"), QStringLiteral("v1.1.0-beta")});
    EXPECT_EQ(git.inspector.latestVersionTag(releases.path()).value_or(ProjectVersion{}).number,
              QStringLiteral("1.1.0-beta"));

    TempDir plain;
    // Outside a repository the answer is the same as for one without version tags; the caller gets
    // no error.
    EXPECT_EQ(git.inspector.latestVersionTag(plain.path()), std::nullopt);
}

TEST(GitInspectorHistoryTest, CommittedTextReadsTheProjectsOwnFileBelowTheRepositoryTop)
{
    TempGitRepository repository;
    // The same file name exists at the top and in app, so a path taken from the wrong folder would
    // return the wrong text.
    repository.write(QStringLiteral("QUORVEL.md"), "top of the repository\n");
    repository.write(QStringLiteral("app/QUORVEL.md"), "the app, a week ago\n");
    repository.commitAll(QStringLiteral("first"), 1700000000);
    repository.write(QStringLiteral("app/QUORVEL.md"), "the app, today\n");
    repository.commitAll(QStringLiteral("second"), 1700600000);

    RealGit git;
    const QString app = repository.dir().filePath(QStringLiteral("app"));
    // The moment lies between the two commits, so the text of the first is due, not the newer one
    // that is also in the working copy.
    EXPECT_EQ(git.inspector.committedText(app, QStringLiteral("QUORVEL.md"), at(1700300000)),
              QStringLiteral("the app, a week ago\n"));
    // One second before the first commit there is no version of the file yet.
    EXPECT_EQ(git.inspector.committedText(app, QStringLiteral("QUORVEL.md"), at(1699999999)), std::nullopt);
    EXPECT_EQ(git.inspector.committedText(repository.path(), QStringLiteral("QUORVEL.md"), at(1700700000)),
              QStringLiteral("top of the repository\n"));

    // Sizes and binary content.
    QByteArray withNul(10000, 'x');
    // A NUL this far in does not make the file binary, while one at offset 2 does: only the
    // beginning of a file is searched for it.
    withNul[9000] = '\0';
    // One million bytes is the largest size returned; a single byte more and there is no text at
    // all, not a shortened one.
    repository.write(QStringLiteral("exact.txt"), QByteArray(1000000, 'e'));
    repository.write(QStringLiteral("over.txt"), QByteArray(1000001, 'o'));
    repository.write(QStringLiteral("late-nul.txt"), withNul);
    repository.write(QStringLiteral("early-nul.bin"), QByteArray("ab\0cd", 5));
    repository.commitAll(QStringLiteral("files"), 1700700000);
    // Later than every commit here, so the newest version of each file is read.
    const QDateTime later = at(1800000000);
    EXPECT_EQ(git.inspector.committedText(repository.path(), QStringLiteral("exact.txt"), later).value_or(QString()).size(),
              1000000);
    EXPECT_EQ(git.inspector.committedText(repository.path(), QStringLiteral("over.txt"), later), std::nullopt);
    EXPECT_EQ(git.inspector.committedText(repository.path(), QStringLiteral("late-nul.txt"), later),
              QString::fromLatin1(withNul));
    EXPECT_EQ(git.inspector.committedText(repository.path(), QStringLiteral("early-nul.bin"), later), std::nullopt);
    // The run may return one byte more than the largest size accepted, which is how a file that is
    // too long can be told from one that just fits.
    EXPECT_EQ(git.runner->calls().last().outputLimit, 1000001);
}
