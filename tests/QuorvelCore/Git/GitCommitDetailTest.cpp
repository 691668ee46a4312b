/*
 * Tests how Git's output becomes a GitCommitDetail, at three levels. Parser tests hand fixed text
 * to GitCommitDetail::parse and GitFileDiff; real repositories run Git through GitInspector to
 * show that users' settings, odd names and conflicts don't upset the paths; scripted runners
 * return outputs of chosen sizes to test the cap of 400000 bytes. In the last two a
 * RecordingRunner sits between the inspector and Git, so the arguments and limits of a run can be
 * checked afterwards.
 */
#include "QuorvelCore/Git/GitInspector.h"

#include "GitTestRunner.h"
#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::RecordingRunner;
using quorvel::test::TempGitRepository;
using quorvel::test::bytes;
using quorvel::test::processResult;
using Change = GitCommitFile::Change;

namespace {

// Joins an inspector with the recorder that its commands pass through, so a test can ask which
// ones ran. The runner must stay declared first, since members are initialised in order of
// declaration and the inspector is built from it.
struct RealGit {
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    GitInspector inspector{runner, QStringLiteral("/usr/bin/git"), 30};
};

// Reduces diffs to path and kind of change; the overload for GitCommitFile gives the same type, so
// one expected list can be held against both the files and the diffs of a commit.
QList<std::pair<QString, Change>> pathsAndChanges(const QList<GitFileDiff> &diffs)
{
    QList<std::pair<QString, Change>> result;
    for (const GitFileDiff &diff : diffs)
        result.append({diff.path, diff.change});
    return result;
}

QList<std::pair<QString, Change>> pathsAndChanges(const QList<GitCommitFile> &files)
{
    QList<std::pair<QString, Change>> result;
    for (const GitCommitFile &file : files)
        result.append({file.path, file.change});
    return result;
}

// A chunk of a patch for one file, `size` bytes long without its final line feed.
QString chunk(const QString &path, qsizetype size)
{
    // The four header lines and the plus sign come first, then x fills the rest. The header is
    // never shortened: for the path third it takes 64 characters, so a size of 50 still gives 64,
    // because QString makes an empty string of a negative count.
    QString text = QStringLiteral("diff --git a/%1 b/%1\n--- a/%1\n+++ b/%1\n@@ -1 +1 @@\n+").arg(path);
    text += QString(size - text.size(), u'x');
    return text;
}

} // namespace

TEST(GitCommitDetailTest, ParsesNameStatus)
{
    struct Case {
        const char *name;
        QByteArray output;
        QString message;
        QList<std::pair<QString, Change>> files;
    };
    // Pieces are separated by zero bytes, the message first. An R or C entry has a score and two
    // paths, of which the second, new one counts; empty pieces and a line feed before a letter are
    // skipped. In the third case R100 has only one path, so that entry is dropped while a stays.
    // Copies are reported as renamed, type changes as modified.
    const QList<Case> cases{
        {"letters with pieces around them",
         bytes("  Subject\n\nBody\n\0\0\nM\0a.txt\0R100\0old.txt\0new.txt\0\0A\0b.txt\0"),
         QStringLiteral("Subject\n\nBody"),
         {{QStringLiteral("a.txt"), Change::modified}, {QStringLiteral("new.txt"), Change::renamed},
          {QStringLiteral("b.txt"), Change::added}}},
        {"copy, type change, delete",
         bytes("m\0C075\0src.c\0copy.c\0T\0link\0D\0gone\0"), QStringLiteral("m"),
         {{QStringLiteral("copy.c"), Change::renamed}, {QStringLiteral("link"), Change::modified},
          {QStringLiteral("gone"), Change::deleted}}},
        {"letter without its path", bytes("m\0M\0a\0R100\0old\0"), QStringLiteral("m"),
         {{QStringLiteral("a"), Change::modified}}},
        {"path kept as it stands", bytes("m\0M\0 spaced \0"), QStringLiteral("m"),
         {{QStringLiteral(" spaced "), Change::modified}}},
        {"empty", QByteArray(), QString(), {}},
    };
    for (const Case &c : cases) {
        const GitCommitDetail::NameStatus parsed = GitCommitDetail::parse(c.output);
        EXPECT_EQ(parsed.message, c.message) << c.name;
        EXPECT_EQ(pathsAndChanges(parsed.files), c.files) << c.name;
    }
}

TEST(GitCommitDetailTest, CutsAPatchIntoFiles)
{
    // Each piece has its path in a different place: +++ for x, --- for gone as its new side is
    // /dev/null, rename to or copy to where no content changed, and the diff --git line for a
    // binary. Git ends a --- or +++ name that contains a space with a tab, and quotes special
    // characters, so \303\274 stands for the two UTF-8 bytes of ü.
    const QString patch = QStringLiteral(
        " x | 1 +\n 2 files changed\n\n"
        "diff --git a/x b/x\nnew file mode 100644\n--- /dev/null\n+++ b/x\n@@ -0,0 +1 @@\n+++ b/not-a-path\n"
        "diff --git a/gone b/gone\ndeleted file mode 100644\n--- a/gone\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n"
        "diff --git a/old b/y\nsimilarity index 100%\nrename from old\nrename to y\n"
        "diff --git a/img.png b/img.png\nBinary files a/img.png and b/img.png differ\n"
        "diff --git a/name with space.txt b/name with space.txt\n--- a/name with space.txt\t\n"
        "+++ b/name with space.txt\t\n@@ -1 +1 @@\n"
        "diff --git \"a/tab\\there \\\"q\\\".txt\" \"b/tab\\there \\\"q\\\".txt\"\n"
        "--- \"a/tab\\there \\\"q\\\".txt\"\n+++ \"b/tab\\there \\\"q\\\".txt\"\n"
        "diff --git \"a/\\303\\274.bin\" \"b/\\303\\274.bin\"\nBinary files differ\n"
        "diff --git a/a.txt b/copy.txt\nsimilarity index 100%\ncopy from a.txt\ncopy to copy.txt\n\n");
    // The statistics ahead of the first diff line belong to no file and yield no entry, so x has
    // index 0.
    const QList<GitFileDiff> diffs = GitFileDiff::parse(patch, QStringLiteral("Staged"));
    EXPECT_EQ(pathsAndChanges(diffs),
              (QList<std::pair<QString, Change>>{{QStringLiteral("x"), Change::added},
                                                 {QStringLiteral("gone"), Change::deleted},
                                                 {QStringLiteral("y"), Change::renamed},
                                                 {QStringLiteral("img.png"), Change::modified},
                                                 {QStringLiteral("name with space.txt"), Change::modified},
                                                 {QStringLiteral("tab\there \"q\".txt"), Change::modified},
                                                 {QStringLiteral("ü.bin"), Change::modified},
                                                 {QStringLiteral("copy.txt"), Change::renamed}}));
    EXPECT_TRUE(diffs[0].patch.startsWith(QStringLiteral("diff --git a/x b/x\n")));
    // After the @@ line, +++ b/not-a-path is an added line whose text starts with ++, so it is
    // content and mustn't replace the path x. The line feed that ends a piece isn't part of the
    // patch.
    EXPECT_TRUE(diffs[0].patch.endsWith(QStringLiteral("+++ b/not-a-path")));
    EXPECT_EQ(diffs[3].patch, QStringLiteral("diff --git a/img.png b/img.png\nBinary files a/img.png and b/img.png differ"));
    EXPECT_EQ(diffs[0].id(), QStringLiteral("Staged|x"));
    EXPECT_EQ(GitFileDiff::parse(patch, std::nullopt)[0].id(), QStringLiteral("|x"));

    EXPECT_EQ(GitFileDiff::headerPath(QStringLiteral("diff --git a/img.png b/img.png")), QStringLiteral("img.png"));
    // With no second name to split at, all that follows diff --git is returned, the a/ included.
    EXPECT_EQ(GitFileDiff::headerPath(QStringLiteral("diff --git a/b")), QStringLiteral("a/b"));
    EXPECT_EQ(GitFileDiff::headerPath(QStringLiteral("diff --git odd")), QStringLiteral("odd"));
    // Never half a character: the same name twice is that name; two names give whole characters.
    EXPECT_EQ(GitFileDiff::headerPath(QStringLiteral("diff --git a/😀 b/😀")), QStringLiteral("😀"));
    // Spaces don't mark the end of a name. The line is split where both halves give the same name,
    // here a b c.
    EXPECT_EQ(GitFileDiff::headerPath(QStringLiteral("diff --git a/a b c b/a b c")), QStringLiteral("a b c"));
    // The two names differ in these lines, so no split gives equal halves and the result is only
    // an estimate. The checks therefore ask for a non-empty start of the first name, cut between
    // whole characters, and not for a given text.
    for (const QString &line : {QStringLiteral("diff --git a/😀 b/a"), QStringLiteral("diff --git a/😀😀😀 b/x"),
                                QStringLiteral("diff --git a/e\u0301e\u0301e\u0301 b/z")}) {
        const QString path = GitFileDiff::headerPath(line);
        // A 😀 takes two UTF-16 units. Half of one has no UTF-8 form, so the round trip would
        // change it and the comparison would fail.
        EXPECT_EQ(QString::fromUtf8(path.toUtf8()), path) << "a lone surrogate in " << qPrintable(line);
        EXPECT_TRUE(line.mid(13).startsWith(path) && !path.isEmpty()) << qPrintable(path);
        EXPECT_FALSE(path.endsWith(u'e')) << "an accent cut off its letter";
    }
    EXPECT_TRUE(GitFileDiff::parse(QStringLiteral("only statistics\n"), std::nullopt).isEmpty());
}

TEST(GitCommitDetailTest, CommitDetailOfARealCommit)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("keep.txt"), "line\n");
    repository.write(QStringLiteral("old name.txt"), "a file that is renamed and not changed at all\n");
    repository.write(QStringLiteral("gone.txt"), "bye\n");
    repository.commitAll(QStringLiteral("first"));
    // git mv leaves the content untouched, so Git finds the rename by full similarity and prints
    // no --- or +++ line for it; the new name's ä and space test the reading of paths.
    repository.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new näme.txt")});
    QFile::remove(repository.dir().filePath(QStringLiteral("gone.txt")));
    repository.write(QStringLiteral("keep.txt"), "line\nmore\n");
    repository.write(QStringLiteral("tab\tand \"quote\".txt"), "new\n");
    repository.write(QStringLiteral("image.bin"), bytes("\x89PNG\0\0\x01\x02"));
    const QString hash = repository.commitAll(QStringLiteral("Second commit\n\nWith a body."));

    RealGit git;
    const auto detail = git.inspector.commitDetail(repository.path(), hash);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->message, QStringLiteral("Second commit\n\nWith a body."));
    const QList<std::pair<QString, Change>> expected{{QStringLiteral("gone.txt"), Change::deleted},
                                                     {QStringLiteral("image.bin"), Change::added},
                                                     {QStringLiteral("keep.txt"), Change::modified},
                                                     {QStringLiteral("new näme.txt"), Change::renamed},
                                                     {QStringLiteral("tab\tand \"quote\".txt"), Change::added}};
    EXPECT_EQ(pathsAndChanges(detail->files), expected);
    // Every file of the list has its diff under the same path.
    EXPECT_EQ(pathsAndChanges(detail->diffs), expected);
    EXPECT_FALSE(detail->isTruncated);
    EXPECT_TRUE(detail->patch.contains(QStringLiteral("files changed")));

    // These options shield the output from the user's configuration: no external diff or text
    // conversion programs, no colours or signature lines that the parser would meet, fixed a/ and
    // b/ prefixes. A merge is compared with its first parent only.
    const QStringList common{QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"), QStringLiteral("--no-color"),
                             QStringLiteral("--no-show-signature"), QStringLiteral("--diff-merges=first-parent"),
                             QStringLiteral("--src-prefix=a/"), QStringLiteral("--dst-prefix=b/")};
    // The message, the names, the statistics and the patch, each from a run of its own.
    const QStringList quotePath{QStringLiteral("-c"), QStringLiteral("core.quotePath=false")};
    const QStringList end{hash, QStringLiteral("--")};
    // The name run prints only a zero byte where the message would be, which leaves the message
    // parsed from it empty; the real one comes from the -s run.
    QList<QStringList> expectedCommands{
        quotePath + QStringList{QStringLiteral("show"), QStringLiteral("-s"), QStringLiteral("--format=%B")} + common + end,
        quotePath
            + QStringList{QStringLiteral("show"), QStringLiteral("-z"), QStringLiteral("--name-status"),
                          QStringLiteral("--format=%x00")}
            + common + end,
        quotePath + QStringList{QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--stat")} + common + end,
        quotePath + QStringList{QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--patch")} + common + end};
    QList<QStringList> commands = git.runner->commands();
    // Sorting leaves the order of the runs open but still catches a missing, extra or repeated
    // one.
    std::sort(commands.begin(), commands.end());
    std::sort(expectedCommands.begin(), expectedCommands.end());
    EXPECT_EQ(commands, expectedCommands);
}

TEST(GitCommitDetailTest, CopiesFoundByTheUsersSettingKeepTheirNewPath)
{
    TempGitRepository repository;
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "line " + QByteArray::number(i) + '\n';
    repository.write(QStringLiteral("a.txt"), lines);
    repository.commitAll(QStringLiteral("first"));
    repository.write(QStringLiteral("copy.txt"), lines);
    // With copies as the setting, Git looks for sources only among files changed in the same
    // commit, so a.txt must change too; forty common lines keep the two alike enough.
    repository.write(QStringLiteral("a.txt"), lines + "one more\n");
    const QString hash = repository.commitAll(QStringLiteral("copied"));
    repository.git({QStringLiteral("config"), QStringLiteral("diff.renames"), QStringLiteral("copies")});

    RealGit git;
    const auto detail = git.inspector.commitDetail(repository.path(), hash);
    ASSERT_TRUE(detail);
    // Stops the test if Git found no copy, as the path checks below would then say nothing about
    // copies.
    ASSERT_TRUE(detail->patch.contains(QStringLiteral("\ncopy to copy.txt\n"))) << "git found the copy";
    const QList<std::pair<QString, Change>> expected{{QStringLiteral("a.txt"), Change::modified},
                                                     {QStringLiteral("copy.txt"), Change::renamed}};
    EXPECT_EQ(pathsAndChanges(detail->files), expected);
    EXPECT_EQ(pathsAndChanges(detail->diffs), expected);
}

TEST(GitCommitDetailTest, TheUsersDiffPrefixSettingsLeaveThePathsAlone)
{
    // Settings that change the "a/" and "b/" before the names Git prints.
    for (const char *setting : {"diff.noprefix", "diff.mnemonicPrefix"}) {
        TempGitRepository repository;
        repository.write(QStringLiteral("text.txt"), "one\n");
        // A binary has no --- or +++ lines, so its path can only come from the diff --git line,
        // where a missing or changed prefix would do the most harm.
        repository.write(QStringLiteral("image.bin"), bytes("\x89PNG\0\x01"));
        repository.commitAll(QStringLiteral("first"));
        repository.write(QStringLiteral("text.txt"), "two\n");
        repository.write(QStringLiteral("image.bin"), bytes("\x89PNG\0\x02"));
        const QString hash = repository.commitAll(QStringLiteral("second"));
        // Left uncommitted so that uncommittedChanges has something to show; image.bin is
        // unchanged, hence expected.mid(1) below, which drops it.
        repository.write(QStringLiteral("text.txt"), "three\n");
        repository.git({QStringLiteral("config"), QString::fromLatin1(setting), QStringLiteral("true")});

        RealGit git;
        const QList<std::pair<QString, Change>> expected{{QStringLiteral("image.bin"), Change::modified},
                                                         {QStringLiteral("text.txt"), Change::modified}};
        const auto detail = git.inspector.commitDetail(repository.path(), hash);
        ASSERT_TRUE(detail) << setting;
        EXPECT_EQ(pathsAndChanges(detail->diffs), expected) << setting;
        const auto changes = git.inspector.uncommittedChanges(repository.path());
        ASSERT_TRUE(changes) << setting;
        EXPECT_EQ(pathsAndChanges(changes->diffs), expected.mid(1)) << setting;
    }
}

TEST(GitCommitDetailTest, CommitDetailRefusesBadHashesAndReportsUnknownOnes)
{
    TempGitRepository repository;
    repository.commitAll(QStringLiteral("first"));
    RealGit git;
    // One digit short, and the right length but in capitals. Both are refused before any Git
    // command, as the empty list of calls shows.
    for (const QString &bad : {QString(39, u'a'), QString(40, u'A')}) {
        const auto detail = git.inspector.commitDetail(repository.path(), bad);
        ASSERT_FALSE(detail);
        EXPECT_EQ(detail.error(), GitHistoryFailure(GitHistoryError::invalidCommit()));
    }
    EXPECT_TRUE(git.runner->calls().isEmpty());

    // Well formed but absent, so Git itself has to fail, and the error is of the kind failed
    // rather than invalidCommit.
    const auto unknown = git.inspector.commitDetail(repository.path(), QString(40, u'a'));
    ASSERT_FALSE(unknown);
    ASSERT_TRUE(std::holds_alternative<GitHistoryError>(unknown.error()));
    EXPECT_EQ(std::get<GitHistoryError>(unknown.error()).kind, GitHistoryError::Kind::failed);
}

TEST(GitCommitDetailTest, CommitPatchIsCutAtTheCap)
{
    // Patch outputs around the cap, the last character of the longer one split by the cut.
    const QByteArray exact = "diff --git a/f b/f\n" + QByteArray(400000 - 19, 'x');
    // The header line is 19 bytes, so exact is 400000 bytes and over is 400001. Cutting over at
    // the cap leaves the first byte of ü alone, which decodes to U+FFFD, three bytes in UTF-8:
    // 399999 + 3 = 400002.
    const QByteArray over = "diff --git a/f b/f\n" + QByteArray(400000 - 19 - 1, 'x') + "\xC3\xBC";
    for (const auto &[output, truncated] : {std::pair{exact, false}, std::pair{over, true}}) {
        // Before C++20 a lambda can't capture a structured binding by name, so output is copied
        // into a capture of its own. contains compares whole arguments, so -s doesn't match
        // --stat.
        auto runner = std::make_shared<RecordingRunner>([output = output](const RecordingRunner::Call &call) {
            if (call.arguments.contains(QStringLiteral("-s")))
                return ProcessOutcome(processResult(0, bytes("msg\n")));
            if (call.arguments.contains(QStringLiteral("--name-status")))
                return ProcessOutcome(processResult(0, bytes("\0\0\nM\0f\0")));
            if (call.arguments.contains(QStringLiteral("--stat")))
                return ProcessOutcome(processResult(0));
            return ProcessOutcome(processResult(0, output));
        });
        const auto detail = GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).commitDetail(QStringLiteral("/r"), QString(40, u'1'));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->isTruncated, truncated);
        EXPECT_EQ(detail->patch.toUtf8().size(), truncated ? 400000 - 1 + 3 : 400000);
        EXPECT_EQ(detail->patch.endsWith(QChar::ReplacementCharacter), truncated);
        EXPECT_EQ(detail->message, QStringLiteral("msg"));
        for (const RecordingRunner::Call &call : runner->calls()) {
            if (call.arguments.contains(QStringLiteral("-s"))) {
                EXPECT_EQ(call.outputLimit, GitInspector::messageLimit);
            } else if (!call.arguments.contains(QStringLiteral("--name-status"))) {
                // One byte more than the cap is requested, so output that just fits can be told
                // from output that was cut.
                EXPECT_EQ(call.outputLimit, 400001) << qPrintable(call.arguments.join(u' '));
            }
        }
    }

    // A real file far over the cap: the run stops at the limit and the result says so.
    TempGitRepository repository;
    // Each b becomes the five bytes of a line, and left keeps 3000000 bytes, which is 600000 whole
    // lines. As the text is ASCII, the cut can't split a character and the size is exactly the
    // cap.
    repository.write(QStringLiteral("big.txt"), QByteArray(3000000, 'b').replace(QByteArray(1, 'b'), "line\n").left(3000000));
    const QString hash = repository.commitAll(QStringLiteral("big"));
    RealGit git;
    const auto detail = git.inspector.commitDetail(repository.path(), hash);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isTruncated);
    EXPECT_EQ(detail->patch.toUtf8().size(), 400000);
    EXPECT_EQ(pathsAndChanges(detail->files), (QList<std::pair<QString, Change>>{{QStringLiteral("big.txt"), Change::added}}));
    EXPECT_EQ(detail->diffs.size(), 1);
}

TEST(GitCommitDetailTest, UncommittedChangesOfARealWorkingTree)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a file.txt"), "one\n");
    repository.commitAll(QStringLiteral("first"));
    RealGit git;

    const auto clean = git.inspector.uncommittedChanges(repository.path());
    ASSERT_TRUE(clean);
    EXPECT_EQ(*clean, GitCommitDetail());

    repository.write(QStringLiteral("a file.txt"), "two\n");
    repository.git({QStringLiteral("add"), QStringLiteral("-A")});
    const auto staged = git.inspector.uncommittedChanges(repository.path());
    ASSERT_TRUE(staged);
    EXPECT_TRUE(staged->patch.startsWith(QStringLiteral("Staged\n\n"))) << qPrintable(staged->patch);
    // Uncommitted changes carry neither a message nor a file list; the paths are found in diffs.
    EXPECT_TRUE(staged->message.isEmpty());
    EXPECT_TRUE(staged->files.isEmpty());

    // Not added this time, so the index holds two and the working tree three: the same path now
    // appears in both groups, and only the group keeps the ids apart.
    repository.write(QStringLiteral("a file.txt"), "three\n");
    git.runner->clear();
    const auto both = git.inspector.uncommittedChanges(repository.path());
    ASSERT_TRUE(both);
    ASSERT_EQ(both->diffs.size(), 2);
    EXPECT_EQ(both->diffs[0].id(), QStringLiteral("Staged|a file.txt"));
    EXPECT_EQ(both->diffs[1].id(), QStringLiteral("Not staged|a file.txt"));
    EXPECT_TRUE(both->patch.contains(QStringLiteral("\nNot staged\n\n")));
    // The statistics and the patch of each group from runs of their own; no filter query, as
    // the repository's files show it has no filter of its own.
    const QStringList tail{QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"), QStringLiteral("--no-color"),
                           QStringLiteral("--src-prefix=a/"), QStringLiteral("--dst-prefix=b/"), QStringLiteral("--")};
    const QStringList cached{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("diff"),
                             QStringLiteral("--ignore-submodules=all"), QStringLiteral("--cached")};
    const QStringList worktree{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("diff"),
                               QStringLiteral("--ignore-submodules=all")};
    QList<QStringList> expected{cached + QStringList{QStringLiteral("--stat")} + tail,
                                cached + QStringList{QStringLiteral("--patch")} + tail,
                                worktree + QStringList{QStringLiteral("--stat")} + tail,
                                worktree + QStringList{QStringLiteral("--patch")} + tail};
    QList<QStringList> commands = git.runner->commands();
    ASSERT_EQ(commands.size(), 4);
    std::sort(commands.begin(), commands.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(commands, expected);

    // The filter's name is a=b. Git splits -c name=value at the first equals sign, so an override
    // for this name can't be passed that way, and the call is refused.
    repository.git({QStringLiteral("config"), QStringLiteral("filter.a=b.smudge"), QStringLiteral("cat")});
    const auto refused = git.inspector.uncommittedChanges(repository.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<GitHistoryError>(refused.error()).message(),
              QStringLiteral("Git couldn’t read the history. This repository’s own config has a filter Quorvel can’t "
                             "turn off, so Git wasn’t run."));
}

TEST(GitCommitDetailTest, AConflictedFileDuringAMergeIsADiffOfItsOwn)
{
    // Git shows a conflicted file as a combined diff ("diff --cc"), and lists it in the
    // staged changes as an unmerged path: neither may run into a neighbouring file's diff.
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "one\n");
    repository.write(QStringLiteral("m.txt"), "base\n");
    repository.write(QStringLiteral("z.txt"), "one\n");
    repository.commitAll(QStringLiteral("first"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    repository.write(QStringLiteral("m.txt"), "theirs\n");
    repository.commitAll(QStringLiteral("theirs"));
    // A lone dash returns to the branch left before, whatever its name is.
    repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-")});
    repository.write(QStringLiteral("m.txt"), "ours\n");
    repository.commitAll(QStringLiteral("ours"));
    repository.gitStatus({QStringLiteral("merge"), QStringLiteral("other")});
    // a.txt and z.txt sort on either side of m.txt and are changed both in the index and, below,
    // in the working tree, so in each group the conflicted file has neighbours it could run into.
    repository.write(QStringLiteral("a.txt"), "two\n");
    repository.write(QStringLiteral("z.txt"), "two\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt"), QStringLiteral("z.txt")});
    repository.write(QStringLiteral("a.txt"), "three\n");
    repository.write(QStringLiteral("z.txt"), "three\n");

    RealGit git;
    const auto changes = git.inspector.uncommittedChanges(repository.path());
    ASSERT_TRUE(changes);
    ASSERT_EQ(pathsAndChanges(changes->diffs),
              (QList<std::pair<QString, Change>>{{QStringLiteral("a.txt"), Change::modified},
                                                 {QStringLiteral("m.txt"), Change::modified},
                                                 {QStringLiteral("z.txt"), Change::modified},
                                                 {QStringLiteral("m.txt"), Change::modified},
                                                 {QStringLiteral("a.txt"), Change::modified},
                                                 {QStringLiteral("z.txt"), Change::modified}}));
    for (const GitFileDiff &diff : changes->diffs) {
        const QString other = diff.path == u"m.txt" ? QStringLiteral("a.txt") : QStringLiteral("m.txt");
        EXPECT_FALSE(diff.patch.contains(other)) << qPrintable(diff.id()) << "\n" << qPrintable(diff.patch);
    }
    // Git prints only this line for an unmerged path, with no diff --git line to open the piece.
    EXPECT_EQ(changes->diffs[1].patch, QStringLiteral("* Unmerged path m.txt"));
    EXPECT_TRUE(changes->diffs[3].patch.startsWith(QStringLiteral("diff --cc m.txt\n")));
    EXPECT_TRUE(changes->diffs[3].patch.contains(QStringLiteral("+<<<<<<<")));
}

TEST(GitCommitDetailTest, UncommittedDiffsShareTheCap)
{
    const QByteArray staged = chunk(QStringLiteral("first"), 300000).toUtf8() + '\n';
    const QByteArray unstaged = chunk(QStringLiteral("second"), 200000).toUtf8() + '\n'
        + chunk(QStringLiteral("third"), 50).toUtf8() + '\n';
    auto runner = std::make_shared<RecordingRunner>([&](const RecordingRunner::Call &call) {
        // git config exits with 1 when no key matches, so this stands for a repository without
        // filters. Statistics succeed with no output, which leaves the cap to the patches.
        if (call.arguments.contains(QStringLiteral("config")) || call.arguments.contains(QStringLiteral("--stat")))
            return ProcessOutcome(processResult(call.arguments.contains(QStringLiteral("config")) ? 1 : 0));
        return ProcessOutcome(processResult(0, call.arguments.contains(QStringLiteral("--cached")) ? staged : unstaged));
    });
    const auto changes = GitInspector(runner, QStringLiteral("/usr/bin/git"), 10).uncommittedChanges(QStringLiteral("/r"));
    ASSERT_TRUE(changes);
    EXPECT_TRUE(changes->isTruncated);
    EXPECT_EQ(changes->patch.toUtf8().size(), 400000);
    // The first diff takes 300000 of the 400000 bytes, the second the 100000 left of its 200000,
    // and the third has no entry at all, since nothing is left for it.
    ASSERT_EQ(changes->diffs.size(), 2);
    EXPECT_EQ(changes->diffs[0].patch.size(), 300000);
    EXPECT_EQ(changes->diffs[1].patch.size(), 100000);
    EXPECT_EQ(changes->diffs[1].group, QStringLiteral("Not staged"));
}

TEST(GitCommitDetailTest, StatisticsLargerThanTheCapLeaveThePerFileDiffs)
{
    // The statistics of some 20,000 changed files are larger than the cap on their own.
    QByteArray statistics;
    // Each line is 21 bytes plus the digits of its number, so the loop passes 560000 after about
    // 22,000 files, well over the cap.
    for (int i = 0; statistics.size() <= 560000; ++i)
        statistics += " src/file" + QByteArray::number(i) + ".txt | 2 +-\n";
    const QByteArray patch =
        (chunk(QStringLiteral("src/file0.txt"), 200) + u'\n' + chunk(QStringLiteral("src/file1.txt"), 200) + u'\n').toUtf8();
    auto runner = std::make_shared<RecordingRunner>([&](const RecordingRunner::Call &call) {
        if (call.arguments.contains(QStringLiteral("config")))
            return ProcessOutcome(processResult(1));
        if (call.arguments.contains(QStringLiteral("--name-status")))
            return ProcessOutcome(processResult(0, bytes("msg\0M\0src/file0.txt\0M\0src/file1.txt\0")));
        if (call.arguments.contains(QStringLiteral("--stat")))
            return ProcessOutcome(processResult(0, statistics.left(call.outputLimit.value_or(statistics.size()))));
        return ProcessOutcome(processResult(0, patch));
    });
    const GitInspector inspector(runner, QStringLiteral("/usr/bin/git"), 10);

    const auto commit = inspector.commitDetail(QStringLiteral("/r"), QString(40, u'1'));
    ASSERT_TRUE(commit);
    // Both diffs survive although the statistics fill the joined patch on their own, so the
    // per-file diffs mustn't be taken from that text.
    EXPECT_EQ(pathsAndChanges(commit->diffs),
              (QList<std::pair<QString, Change>>{{QStringLiteral("src/file0.txt"), Change::modified},
                                                 {QStringLiteral("src/file1.txt"), Change::modified}}));
    EXPECT_TRUE(commit->isTruncated);
    EXPECT_LE(commit->patch.toUtf8().size(), 400000);

    const auto changes = inspector.uncommittedChanges(QStringLiteral("/r"));
    ASSERT_TRUE(changes);
    // The script gives the same two-file patch with and without --cached, so there are two diffs
    // per group and index 2 is the first unstaged one.
    ASSERT_EQ(changes->diffs.size(), 4);
    EXPECT_EQ(changes->diffs[2].id(), QStringLiteral("Not staged|src/file0.txt"));
    EXPECT_TRUE(changes->isTruncated);
    EXPECT_LE(changes->patch.toUtf8().size(), 400000);
}
