/*
 * Checks how GitInspector builds its Git command lines, decides whether Git has to be asked at
 * all, and turns output, exit codes and launch errors into values. A RecordingRunner takes the
 * place of the process runner: given a Script's responder it returns canned answers, and with no
 * responder the tests depend on what real Git says about temporary folders. After a call the tests
 * read back the recorded runs, so the number, order and arguments of the runs are part of what is
 * checked. Two runs may overlap inside one inspection, so their recorded order is not fixed and
 * needs sorting before a comparison.
 */
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Git/GitRunScheduler.h"

#include "GitTestRunner.h"
#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"
#include "support/TempGitRepository.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <functional>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;
using quorvel::test::RecordingRunner;
using quorvel::test::bytes;
using quorvel::test::processResult;

namespace {

// The space in the path shows that the folder travels as one argument and is not split. It has to
// be absolute, because the inspector does not hand other folders to Git.
const QString folder = QStringLiteral("/work/my project");
// The five arguments expected in front of a subcommand or its filter overrides. Script::responder
// skips them by count, and a later test reads the argument at index 5, so a longer or shorter list
// means changing those places too.
const QStringList prefix{QStringLiteral("--no-optional-locks"), QStringLiteral("-c"),
                         QStringLiteral("core.fsmonitor=false"), QStringLiteral("-C"), folder};
// Shared by the test that reads it as Git's error output and the one that finds it again at the
// end of the inspection's message.
const QString refusal =
    QStringLiteral("This repository’s own config has a filter Quorvel can’t turn off, so Git wasn’t run.");

// Lets the expected command lines be written as plain literals; they are read as UTF-8.
QStringList args(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *item : list)
        result << QString::fromUtf8(item);
    return result;
}

// The block expected for one filter name: the three commands set to nothing and required set to
// false. The order of the four pairs matters, since the tests compare whole argument lists.
QStringList overrides(const QString &name)
{
    return {QStringLiteral("-c"), QStringLiteral("filter.%1.clean=").arg(name),
            QStringLiteral("-c"), QStringLiteral("filter.%1.smudge=").arg(name),
            QStringLiteral("-c"), QStringLiteral("filter.%1.process=").arg(name),
            QStringLiteral("-c"), QStringLiteral("filter.%1.required=false").arg(name)};
}

// Answers by subcommand; the filter query is "config".
struct Script {
    // Keyed by subcommand. A subcommand without an entry succeeds with no output, so a test
    // without a "config" entry describes a repository that sets no filters.
    QHash<QString, ProcessOutcome> answers;

    RecordingRunner::Responder responder() const
    {
        // The answers are copied into the closure, so the responder outlives the temporary Script
        // it is usually made from.
        return [answers = answers](const RecordingRunner::Call &call) -> ProcessOutcome {
            // Skips the five leading arguments, whose folder is free text. Override pairs such as
            // -c filter.lfs.clean= may still come before the subcommand; they match no key, so the
            // search moves on to "status" or "diff".
            for (const QString &argument : call.arguments.mid(5)) {
                const auto found = answers.constFind(argument);
                if (!argument.startsWith(u'-') && found != answers.constEnd())
                    return *found;
            }
            return processResult(0);
        };
    }
};

// The length is given because the text holds NULs, at which a plain conversion would stop: 13 + 40
// characters and a NUL, then 18 and a NUL, make 73. The object id in it is what makes an
// inspection go on to read the last commit.
const QByteArray statusWithHead("# branch.oid 1111111111111111111111111111111111111111\0# branch.head main\0", 73);

} // namespace

TEST(GitInspectorTest, InvocationAddsFilterOverridesOnlyForStatusAndDiff)
{
    // Two keys of the same filter, lfs, which must lead to a single block of overrides in the
    // status run below.
    auto runner = std::make_shared<RecordingRunner>(
        Script{{{QStringLiteral("config"),
                 processResult(0, bytes("local\0filter.lfs.clean\ngit-lfs clean\0local\0filter.lfs.smudge\nx\0"))}}}
            .responder());
    const GitInspector inspector(runner, QStringLiteral("/usr/bin/git"), 10);

    // A log ignores a given filter list and runs no query.
    ASSERT_TRUE(inspector.git(folder, args({"log", "-1"}), QStringList{QStringLiteral("-c"), QStringLiteral("x=y")}));
    // A diff with an empty list runs no query either.
    ASSERT_TRUE(inspector.git(folder, args({"diff", "--stat"}), QStringList()));
    // A status without a list reads the overrides first.
    ASSERT_TRUE(inspector.git(folder, args({"status", "--porcelain=v2"})));

    const QList<RecordingRunner::Call> calls = runner->calls();
    // One run for the log, one for the diff, and two for the status, which needs the filter query
    // first.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].arguments, prefix + args({"log", "-1"}));
    // The submodule option goes directly after the subcommand, ahead of the caller's own
    // arguments.
    EXPECT_EQ(calls[1].arguments, prefix + args({"diff", "--ignore-submodules=all", "--stat"}));
    EXPECT_EQ(calls[2].arguments,
              prefix + args({"config", "-z", "--show-scope", "--includes", "--get-regexp", "^filter\\."}));
    // Overrides are options of git itself, so they must stand before "status"; after it Git would
    // read -c as an option of the subcommand.
    EXPECT_EQ(calls[3].arguments, prefix + overrides(QStringLiteral("lfs"))
                                      + args({"status", "--ignore-submodules=all", "--porcelain=v2"}));
    for (const RecordingRunner::Call &call : calls) {
        EXPECT_EQ(call.executable, QStringLiteral("/usr/bin/git"));
        EXPECT_EQ(call.timeout, 10);
        EXPECT_EQ(call.environment, GitInspector::environment());
    }
}

TEST(GitInspectorTest, InvocationRefusesAFilterItCannotSwitchOff)
{
    // Git splits a -c argument at its first equals sign, so filter.x=y.clean= would set filter.x
    // and leave the real filter on. No override can be written for such a name.
    auto runner = std::make_shared<RecordingRunner>(
        Script{{{QStringLiteral("config"), processResult(0, bytes("local\0filter.x=y.clean\ncat\0"))}}}
            .responder());
    const GitInspector inspector(runner, QStringLiteral("/usr/bin/git"), 10);

    const ProcessOutcome outcome = inspector.git(folder, args({"status"}));
    // The refusal arrives as a finished run with exit code 128 and a message on standard error,
    // not as a launch error, so callers handle it like a failure reported by Git.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 128);
    EXPECT_EQ(outcome->standardOutput, QByteArray());
    EXPECT_EQ(QString::fromUtf8(outcome->standardError), refusal);
    EXPECT_EQ(runner->calls().size(), 1) << "git itself never runs";

    // The same refusal must pass through inspect and end up as the detail of its error message.
    const GitInspection inspection = inspector.inspect(folder);
    ASSERT_TRUE(inspection.isFailed());
    EXPECT_EQ(inspection.error()->message(), QStringLiteral("Git couldn’t read this repository. ") + refusal);
}

TEST(GitInspectorTest, FilterOverridesFromConfigList)
{
    // The list is a run of NUL-ended pieces in pairs: a scope, then a key with its value after a
    // line feed. An empty expected list means there is nothing to override, while nullopt means
    // that Git must not be run.
    struct Case {
        const char *name;
        QByteArray list;
        std::optional<QStringList> expected;
    };
    // The name is what lies between the first and the last dot, so filter.a.b.clean gives a.b,
    // while filter.tool and filter..clean give no name. Names keep the order in which they first
    // appear: b, a, b gives b and then a. One name with an equals sign spoils the whole list, even
    // when the filter before it could be switched off.
    const QList<Case> cases{
        {"none", QByteArray(), QStringList()},
        {"one name for two keys", bytes("local\0filter.tool.clean\na\0local\0filter.tool.smudge\nb\0"),
         overrides(QStringLiteral("tool"))},
        {"other scopes get none", bytes("global\0filter.g.clean\nx\0system\0filter.s.clean\nx\0command\0filter.c.clean\nx\0"),
         QStringList()},
        {"worktree counts, order of first mention",
         bytes("worktree\0filter.b.clean\nx\0local\0filter.a.smudge\nx\0local\0filter.b.process\nx\0"),
         overrides(QStringLiteral("b")) + overrides(QStringLiteral("a"))},
        {"case of the prefix ignored, of the name kept", bytes("local\0FILTER.Tool.clean\nx\0"),
         overrides(QStringLiteral("Tool"))},
        {"dotted name", bytes("local\0filter.a.b.clean\nx\0"), overrides(QStringLiteral("a.b"))},
        {"no variable, empty name", bytes("local\0filter.tool\nx\0local\0filter..clean\nx\0"), QStringList()},
        {"key without a value line", bytes("local\0filter.k.clean\0"), overrides(QStringLiteral("k"))},
        {"equals sign refuses everything", bytes("local\0filter.ok.clean\nx\0local\0filter.x=y.clean\nx\0"),
         std::nullopt},
        {"odd last piece", bytes("local\0filter.k.clean\nx\0local"), overrides(QStringLiteral("k"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitInspector::filterOverrides(c.list), c.expected) << c.name;
}

// Git is asked for a repository's filters unless its files show plainly that it sets none;
// either way the overrides are what Git's own answer gives.
TEST(GitInspectorTest, FilterOverridesOfRealRepositoriesAskGitUnlessPlainlyNone)
{
    // Each case pairs the expected overrides with whether a run was needed, so both a needless
    // query and a skipped one show up.
    struct Case {
        const char *name;
        std::function<QString(test::TempGitRepository &)> prepare; // the folder to read
        QStringList expected;
        bool asksGit;
    };
    // Appends, so that what the repository's config already holds stays valid. The file is closed
    // when the lambda returns, which puts the text on disk before the inspector reads it.
    const auto config = [](test::TempGitRepository &repository, const QByteArray &text) {
        QFile file(repository.path() + QStringLiteral("/.git/config"));
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write(text);
    };
    // The last four cases are ones where a quick look at the config could mislead: section names
    // ignore case in Git, an include moves the filter to another file, a subfolder has no .git of
    // its own, and a broken HEAD leaves it to Git whether this is a repository.
    const QList<Case> cases{
        {"no filter", [](auto &r) { return r.path(); }, {}, false},
        {"a filter",
         [](auto &r) {
             r.git({QStringLiteral("config"), QStringLiteral("filter.tool.clean"), QStringLiteral("cat")});
             return r.path();
         },
         overrides(QStringLiteral("tool")), true},
        {"a filter in capitals",
         [&](auto &r) {
             config(r, "[FILTER \"Big\"]\n\tsmudge = cat\n");
             return r.path();
         },
         overrides(QStringLiteral("Big")), true},
        {"an included file",
         [&](auto &r) {
             r.write(QStringLiteral("extra.config"), "[filter \"inc\"]\n\tclean = cat\n");
             config(r, "[include]\n\tpath = " + r.path().toUtf8() + "/extra.config\n");
             return r.path();
         },
         overrides(QStringLiteral("inc")), true},
        {"a folder below the top",
         [](auto &r) {
             r.write(QStringLiteral("sub/a"), "a");
             return r.path() + QStringLiteral("/sub");
         },
         {}, true},
        {"a HEAD Git would not take",
         [](auto &r) {
             r.write(QStringLiteral(".git/HEAD"), "nonsense\n");
             return r.path();
         },
         {}, true},
    };
    for (const Case &c : cases) {
        test::TempGitRepository repository;
        // Hides the constant of the same name; here it is a real path, which may lie below the top
        // of the repository.
        const QString folder = c.prepare(repository);
        auto runner = std::make_shared<RecordingRunner>();
        const auto found = GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).filterOverrides(folder);
        // Two layers are checked: first that the query itself worked, then that the names could be
        // overridden. git config --get-regexp exits with 1 when no key matches, and that has to
        // count as an empty list.
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found.value(), std::optional(c.expected)) << c.name;
        EXPECT_EQ(runner->calls().size(), c.asksGit ? 1 : 0) << c.name;
    }
}

// The latest version tag comes from Git unless the repository's files show it has no tag.
TEST(GitInspectorTest, LatestVersionTagOfRealRepositoriesAsksGitUnlessThereIsNoTag)
{
    // Only the presence of a version is compared, not its value.
    struct Case {
        const char *name;
        QStringList setUp; // git commands after a first commit
        bool found;
        bool asksGit;
    };
    // A packed tag has no file of its own under refs/tags, so packed-refs has to be looked at as
    // well. That file alone proves nothing, though: with just a branch packed, Git is still not
    // asked. The tag release/v1.2.0 leads to a question, yet it does not count as a version.
    const QList<Case> cases{
        {"no tag", {}, false, false},
        {"a tag of its own", {QStringLiteral("tag v1.2.0")}, true, true},
        {"a packed tag", {QStringLiteral("tag v1.2.0"), QStringLiteral("pack-refs --all")}, true, true},
        {"a tag in a folder", {QStringLiteral("tag release/v1.2.0")}, false, true},
        {"packed refs without a tag", {QStringLiteral("branch side"), QStringLiteral("pack-refs --all")}, false, false},
    };
    for (const Case &c : cases) {
        test::TempGitRepository repository;
        repository.write(QStringLiteral("a.txt"), "a\n");
        repository.commitAll(QStringLiteral("one"));
        // The commands are split at spaces, so no single argument in the table may contain one.
        for (const QString &command : c.setUp)
            repository.git(command.split(u' '));
        auto runner = std::make_shared<RecordingRunner>();
        const auto version = GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).latestVersionTag(repository.path());
        EXPECT_EQ(version.has_value(), c.found) << c.name;
        EXPECT_EQ(runner->calls().size(), c.asksGit ? 1 : 0) << c.name;
    }
}

TEST(GitInspectorTest, ClassifiesFailures)
{
    const QString longLine(350, u'x');
    struct Case {
        const char *name;
        int exitCode;
        QByteArray error;
        GitInspection expected;
    };
    // The wording is tested in a fixed order and without regard to case. In the second case "not a
    // git repository" wins although the ownership message stands on an earlier line. If no known
    // wording fits, the first line that is more than white space becomes the detail, cut to 300
    // characters: 350 in, 300 out. With no such line the exit code takes its place.
    const QList<Case> cases{
        {"not a repository", 128, "fatal: Not a git repository (or any of the parent directories): .git\n",
         GitInspection::notARepository()},
        {"earlier test wins", 128, "fatal: detected dubious ownership\nnot a git repository\n",
         GitInspection::notARepository()},
        {"dubious ownership", 128, "fatal: detected dubious ownership in repository at '/x'\n",
         GitInspection::failed(GitInspectionError::unsafeRepository())},
        {"tools missing", 1, "xcrun: error: invalid active developer path", GitInspection::failed(GitInspectionError::gitUnavailable())},
        {"first non-empty line", 128, "\n  \nfatal: bad object\nmore\n",
         GitInspection::failed(GitInspectionError::failed(QStringLiteral("fatal: bad object")))},
        {"no message", 1, "", GitInspection::failed(GitInspectionError::failed(QStringLiteral("Exit code 1.")))},
        {"long line", 1, longLine.toUtf8(), GitInspection::failed(GitInspectionError::failed(longLine.left(300)))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitInspector::classifyFailure(processResult(c.exitCode, {}, c.error)), c.expected) << c.name;
}

// These texts are shown to users, so they are compared in full, typographic quotes and apostrophes
// included. The detail is appended as given: "fatal: y" keeps its line feed here.
TEST(GitInspectorTest, ErrorTexts)
{
    EXPECT_EQ(GitInspectionError::failed(QStringLiteral("fatal: x")).message(),
              QStringLiteral("Git couldn’t read this repository. fatal: x"));
    EXPECT_EQ(GitInspectionError::gitUnavailable().message(), QStringLiteral("Git isn’t available on this computer."));
    EXPECT_EQ(GitInspectionError::gitUnavailable().recoverySuggestion(),
              QStringLiteral("Install Git with your package manager (for example: sudo apt install git), then try again."));
    EXPECT_EQ(GitInspectionError::unsafeRepository().recoverySuggestion(),
              QStringLiteral("If you trust this folder, mark it safe with “git config --global --add safe.directory "
                             "<path>” in a terminal, then refresh."));
    EXPECT_EQ(GitInspectionError::timedOut().message(),
              QStringLiteral("Git took too long to report this repository’s status."));
    EXPECT_EQ(GitHistoryError::invalidCommit().message(), QStringLiteral("That commit couldn’t be found."));
    EXPECT_EQ(GitHistoryError::failed(QStringLiteral("fatal: y\n")).message(),
              QStringLiteral("Git couldn’t read the history. fatal: y\n"));
}

TEST(GitInspectorTest, InspectionRunsFailuresIntoValues)
{
    // The status run times out, or git cannot start.
    for (const auto &[error, expected] :
         {std::pair{ProcessRunError::timedOut(), GitInspectionError::timedOut()},
          std::pair{ProcessRunError::launchFailed(QStringLiteral("No such file")), GitInspectionError::gitUnavailable()}}) {
        // Only the status run fails. The filter query gets the default empty success, so the error
        // can come from nowhere else.
        auto runner = std::make_shared<RecordingRunner>(
            Script{{{QStringLiteral("status"), ProcessOutcome(unexpected(error))}}}.responder());
        EXPECT_EQ(GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).inspect(folder), GitInspection::failed(expected));
    }

    // The log prints a time that is not a number, the remote listing fails: still a repository.
    auto runner = std::make_shared<RecordingRunner>(
        Script{{{QStringLiteral("status"), processResult(0, statusWithHead)},
                {QStringLiteral("log"), processResult(0, bytes("abc1234\0soon\0subject\n"))},
                {QStringLiteral("remote"), processResult(128, {}, "fatal: no")}}}
            .responder());
    const GitInspection inspection = GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).inspect(folder);
    ASSERT_TRUE(inspection.isRepository());
    EXPECT_EQ(inspection.snapshot()->lastCommit, std::nullopt);
    EXPECT_TRUE(inspection.snapshot()->remotes.isEmpty());
    // The filter query first, the status and the remotes at once, the last commit once the
    // status has shown one.
    QList<QStringList> commands = runner->commands();
    ASSERT_EQ(commands.size(), 4);
    // The status and the remotes run side by side and may be recorded in either order. Sorting
    // just these two puts "remote" before "status" and leaves the first and last positions as
    // recorded, so the filter query and the log are still checked for their place.
    std::sort(commands.begin() + 1, commands.begin() + 3);
    EXPECT_EQ(commands,
              (QList<QStringList>{args({"config", "-z", "--show-scope", "--includes", "--get-regexp", "^filter\\."}),
                                  args({"remote", "-v"}),
                                  args({"status", "--ignore-submodules=all", "--porcelain=v2", "--branch", "-z",
                                        "--untracked-files=normal"}),
                                  args({"log", "-1", "--no-show-signature", "--format=%h%x00%ct%x00%s"})}));
}

TEST(GitInspectorTest, LastCommitKeepsTwoHundredCharactersAndTheSubjectsNuls)
{
    const QString subject = QString(250, u's');
    struct Case {
        QByteArray log;
        std::optional<GitCommitSummary> expected;
    };
    const QList<Case> cases{
        {bytes("abc1234\0" "1700000000\0") + subject.toUtf8() + "\n",
         GitCommitSummary{QStringLiteral("abc1234"), subject.left(200), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}},
        {bytes("abc1234\0" "1700000000.5\0a\0b"),
         GitCommitSummary{QStringLiteral("abc1234"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                          QDateTime::fromMSecsSinceEpoch(1700000000500, Qt::UTC)}},
        {bytes("abc1234\0" "1700000000"), std::nullopt},
        {bytes("abc1234\0" "nan\0x"), std::nullopt},
    };
    for (const Case &c : cases) {
        // The status has to show a commit, or the inspection would not run the log at all.
        auto runner = std::make_shared<RecordingRunner>(Script{{{QStringLiteral("status"), processResult(0, statusWithHead)},
                                                                {QStringLiteral("log"), processResult(0, c.log)}}}
                                                             .responder());
        const GitInspection inspection = GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).inspect(folder);
        ASSERT_TRUE(inspection.isRepository());
        EXPECT_EQ(inspection.snapshot()->lastCommit, c.expected) << c.log.constData();
    }

    // A run cut at its cap, and so ended by a signal, keeps the whole characters before the
    // cut: an "e" whose combining accent was cut in two goes with it.
    ProcessResult cut = processResult(128 + SIGPIPE, bytes("abc1234\0" "1700000000\0" "ab" "e\xCC"));
    // The exit code is not zero, so this flag is what marks the output as cut short. Of the
    // subject "abe" and half an accent, "ab" is left, since the accent belongs to the e.
    cut.outputLimitReached = true;
    EXPECT_EQ(GitInspector::lastCommit(cut),
              (GitCommitSummary{QStringLiteral("abc1234"), QStringLiteral("ab"),
                                QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}));
}

TEST(GitInspectorTest, EnvironmentIsExactlyTheGivenVariables)
{
    // Declared outside the block so that the checks run after the guard is gone: the result must
    // hold its own values and not look them up later.
    ProcessEnvironment environment;
    {
        EnvironmentGuard guard;
        guard.unset("DEVELOPER_DIR");
        guard.set("GIT_CONFIG_GLOBAL", "/tmp/some-config");
        environment = GitInspector::environment();
    }

    EXPECT_EQ(environment.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
    EXPECT_EQ(environment.value(QStringLiteral("LC_ALL")), QStringLiteral("C"));
    EXPECT_EQ(environment.value(QStringLiteral("GIT_TERMINAL_PROMPT")), QStringLiteral("0"));
    EXPECT_EQ(environment.value(QStringLiteral("GIT_OPTIONAL_LOCKS")), QStringLiteral("0"));
    EXPECT_EQ(environment.value(QStringLiteral("GIT_CONFIG_GLOBAL")), QStringLiteral("/tmp/some-config"));
    EXPECT_FALSE(environment.contains(QStringLiteral("DEVELOPER_DIR")));
    // HOME and XDG_CONFIG_HOME may be present but are not required, as they depend on the machine
    // the test runs on. A variable outside this list that finds its way to Git fails the loop
    // below.
    QStringList allowed{QStringLiteral("PATH"), QStringLiteral("LC_ALL"), QStringLiteral("GIT_TERMINAL_PROMPT"),
                        QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                        QStringLiteral("GIT_CONFIG_GLOBAL")};
    for (const QString &name : environment.keys())
        EXPECT_TRUE(allowed.contains(name)) << qPrintable(name);
}

TEST(GitInspectorTest, FolderThatIsNoAbsolutePathIsNeverHandedToGit)
{
    // An empty script answers each run with success, so the failures below must come from the
    // inspector's own check of the path.
    auto runner = std::make_shared<RecordingRunner>(Script{}.responder());
    const GitInspector inspector(runner, QStringLiteral("/usr/bin/git"), 10);
    for (const QString &folder : {QString(), QStringLiteral("relative/path")}) {
        const GitInspection inspection = inspector.inspect(folder);
        ASSERT_TRUE(inspection.isFailed());
        // The kind matters: a bad path is a failure and must not be reported as a folder without a
        // repository.
        EXPECT_EQ(inspection.error()->kind, GitInspectionError::Kind::failed);
        EXPECT_FALSE(inspector.recentCommits(folder, 5));
    }
    // Index 5 is the first argument after the fixed prefix. value() gives an empty string for a
    // shorter list, so such a call fails the comparison instead of stopping the test.
    for (const RecordingRunner::Call &call : runner->calls())
        EXPECT_EQ(call.arguments.value(5), QStringLiteral("config")) << "only the filter query may run";
}

TEST(GitInspectorTest, GitStartsInTheFolderItReads)
{
    test::TempDir dir;
    // With no responder the answers reflect the real folder, which holds no repository.
    auto runner = std::make_shared<RecordingRunner>();
    const GitInspector inspector(runner, QStringLiteral("/usr/bin/git"), 10);
    EXPECT_EQ(inspector.inspect(dir.path()), GitInspection::notARepository());
    ASSERT_FALSE(runner->calls().isEmpty());
    for (const RecordingRunner::Call &call : runner->calls())
        EXPECT_EQ(call.workingFolder, dir.path());

    // A folder that is not there is Git's to report, not a failure to start Git.
    runner->clear();
    const GitInspection missing = inspector.inspect(dir.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(missing.isFailed());
    EXPECT_EQ(missing.error()->kind, GitInspectionError::Kind::failed);
    EXPECT_TRUE(missing.error()->message().contains(u"cannot change to")) << qPrintable(missing.error()->message());
    // A process cannot start in a folder that does not exist, and a launch error would be reported
    // as Git not being available. Starting in "/" lets Git run, fail on its -C argument and name
    // the real cause.
    for (const RecordingRunner::Call &call : runner->calls())
        EXPECT_EQ(call.workingFolder, QStringLiteral("/"));
}

TEST(GitInspectorTest, RunsThatDoNotWaitForEachOtherRunAtOnce)
{
    // After the filter query, the status and the remotes are asked for at the same time.
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    auto runner = std::make_shared<RecordingRunner>([&](const RecordingRunner::Call &call) {
        const int now = ++running;
        // Raises the maximum without losing a higher value set by another thread. With now at 2
        // and seen at 1 it stores 2; if the exchange fails, seen is reloaded and the loop ends
        // once it is no lower than now.
        for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
        }
        // Give the other run time to start, then answer.
        for (int i = 0; i < 200 && mostAtOnce < 2; ++i)
            QThread::msleep(5);
        --running;
        return ProcessOutcome(processResult(0, call.arguments.contains(QStringLiteral("status")) ? statusWithHead
                                                                                                : QByteArray()));
    });
    EXPECT_TRUE(GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).inspect(folder).isRepository());
    // If the scheduler allows just one run at a time, the most that can be seen is 1.
    EXPECT_EQ(mostAtOnce, std::min(2, GitRunScheduler::concurrency()));
}

TEST(GitInspectorTest, WorkingTreeStatusReadsTheStatusAloneAsTheInspectionDoes)
{
    const QString relative = QStringLiteral("relative/path");
    // One case for each way a status can end: a repository, no repository, a time-out, a filter
    // that cannot be switched off, and a path that is not absolute.
    const QList<std::pair<QString, QHash<QString, ProcessOutcome>>> cases{
        {folder, {{QStringLiteral("status"), processResult(0, statusWithHead)}}},
        {folder, {{QStringLiteral("status"), processResult(128, {}, "fatal: not a git repository")}}},
        {folder, {{QStringLiteral("status"), ProcessOutcome(unexpected(ProcessRunError::timedOut()))}}},
        {folder, {{QStringLiteral("config"), processResult(0, bytes("local\0filter.x=y.clean\ncat\0"))}}},
        {relative, {}},
    };
    for (const auto &[where, answers] : cases) {
        auto runner = std::make_shared<RecordingRunner>(Script{answers}.responder());
        const GitInspector inspector(runner, QStringLiteral("/usr/bin/git"), 10);
        const GitInspection inspected = inspector.inspect(where);
        // Drops the runs of the full inspection, which include the remotes, so that the loop below
        // sees those of workingTreeStatus alone.
        runner->clear();
        // The whole values can be compared because the script answers the log and the remotes with
        // nothing: the full inspection finds no last commit and no remotes either.
        EXPECT_EQ(inspector.workingTreeStatus(where), inspected) << qPrintable(answers.keys().join(u' '));
        for (const QStringList &command : runner->commands())
            EXPECT_TRUE(command.first() == QStringLiteral("config") || command.first() == QStringLiteral("status"))
                << qPrintable(command.join(u' '));
    }
}
