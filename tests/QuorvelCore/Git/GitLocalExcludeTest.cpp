/*
 * Checks how GitLocalExclude keeps QUORVEL.md and CLAUDE.local.md out of Git through the
 * repository's own info/exclude file. The first tests take the steps one by one: escaping a path
 * into patterns, working out the new text, and judging Git's answer about where the file lies.
 * Later ones run the whole path with real Git through GitInspector, or call addPatterns directly
 * on links, folders and large files. Throughout, what was in the file before must stay byte for
 * byte, and nothing is written when the patterns are already there or a check fails.
 */
#include "QuorvelCore/Git/GitLocalExclude.h"

#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "support/TempDir.h"
#include "support/TempGitRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorvel {
namespace {

using test::TempDir;
using test::TempGitRepository;
using Outcome = GitLocalExclude::Outcome;
using ExcludeError = GitLocalExclude::ExcludeError;

// The line expected above added patterns. It is for human readers: whether a pattern is present is
// decided by the pattern's own line, so a partly filled file gets a second header.
const QString header = QStringLiteral("# Quorvel: kept on this computer only");

// Makes a new inspector that runs real Git. Because nothing is shared between two calls, a second
// run can learn that the work is done only from the file itself.
GitInspector inspector()
{
    return GitInspector(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);
}

// Tells whether a file was replaced: a new file moved over the old one normally brings another
// inode number.
ino_t inodeOf(const QString &path)
{
    // Zeroed first, so a failed stat gives 0 and not a random number.
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

TEST(GitLocalExcludeTest, EscapesPatternCharactersAndAFinalSpace)
{
    // Git drops spaces at the end of a pattern unless a backslash protects them, and protecting
    // the last one also keeps those before it: of the two spaces after a, only the second is
    // escaped. Slashes stay as they are, because they separate folders.
    const struct {
        const char *text;
        const char *escaped;
    } cases[] = {
        {"a ", "a\\ "},
        {"!x", "\\!x"},
        {"a  ", "a \\ "},
        {"my [web] #1/QUORVEL.md", "my \\[web\\] \\#1/QUORVEL.md"},
        {"*?\\", "\\*\\?\\\\"},
        {"plain/ü", "plain/ü"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GitLocalExclude::escape(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;

    // The leading slash ties a pattern to the top of the repository, so files of the same name in
    // other folders are not ignored. A prefix has to bring its own final slash, as in apps/web/.
    EXPECT_EQ(GitLocalExclude::patterns({}), (QStringList{QStringLiteral("/QUORVEL.md"), QStringLiteral("/CLAUDE.local.md")}));
    EXPECT_EQ(GitLocalExclude::patterns(QStringLiteral("apps/web/")),
              (QStringList{QStringLiteral("/apps/web/QUORVEL.md"), QStringLiteral("/apps/web/CLAUDE.local.md")}));
}

TEST(GitLocalExcludeTest, AddingAppendsOnlyMissingPatternsUnderAHeader)
{
    const QStringList patterns = GitLocalExclude::patterns({});
    const QString block = header + QStringLiteral("\n/QUORVEL.md\n/CLAUDE.local.md\n");
    // A result of nullopt means that there is nothing to write. Lines are compared without the
    // white space around them, which is why CR LF endings still match, but a pattern without its
    // leading slash or behind a # is a different line. Text ending in CR LF gets one more line
    // feed before the block, and Git skips the empty line this makes.
    const struct {
        const char *name;
        QString text;
        std::optional<QString> result;
    } cases[] = {
        {"empty file", QString(), block},
        {"no final line feed", QStringLiteral("*.o"), QStringLiteral("*.o\n") + block},
        {"final line feed", QStringLiteral("*.o\n"), QStringLiteral("*.o\n") + block},
        {"CR LF ending counts as no line feed", QStringLiteral("*.o\r\n"), QStringLiteral("*.o\r\n\n") + block},
        {"one present, spaces around it", QStringLiteral(" \t/QUORVEL.md  \n"),
         QStringLiteral(" \t/QUORVEL.md  \n") + header + QStringLiteral("\n/CLAUDE.local.md\n")},
        {"unanchored and commented lines do not count", QStringLiteral("QUORVEL.md\n# /CLAUDE.local.md\n"),
         QStringLiteral("QUORVEL.md\n# /CLAUDE.local.md\n") + block},
        {"both present with CR LF endings", QStringLiteral("/QUORVEL.md\r\n/CLAUDE.local.md \r\n"), std::nullopt},
        {"a lone CR or LS splits no line for Git", QStringLiteral("/QUORVEL.md\r/CLAUDE.local.md\u2028x"),
         QStringLiteral("/QUORVEL.md\r/CLAUDE.local.md\u2028x\n") + block},
        {"earlier block complete", block, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GitLocalExclude::adding(patterns, c.text), c.result) << c.name;

    // A folder whose name holds a line or paragraph separator gets its block once.
    for (const QString &prefix : {QStringLiteral("a\u2028b/"), QStringLiteral("c\u2029d/")}) {
        // Here the separator is part of the patterns. If the text were split at it, the pattern
        // would never be found again and each run would append another block.
        const QStringList named = GitLocalExclude::patterns(prefix);
        const std::optional<QString> first = GitLocalExclude::adding(named, QString());
        ASSERT_TRUE(first);
        // Feeds the first result back in, as a second run on the same folder would.
        EXPECT_EQ(GitLocalExclude::adding(named, *first), std::nullopt) << qPrintable(prefix);
    }
}

TEST(GitLocalExcludeTest, GitAnswersAreCheckedBeforeAnythingIsWritten)
{
    const auto answer = [](int exitCode, const QByteArray &out, const QByteArray &err = {}) {
        return ProcessOutcome(ProcessResult{exitCode, out, err, false});
    };
    // Wraps the detail in the outer error type, which can also hold a ProcessRunError for runs
    // that never finished.
    const auto gitFailed = [](const QString &message) {
        return GitLocalExclude::Error(ExcludeError::gitFailed(message));
    };
    // Used for answers that come with exit code 0 but do not have the expected shape.
    const QString notUnderstood = QStringLiteral("Its answer wasn’t understood.");
    const QByteArray longLine(400, 'e');
    // A good answer is exactly two lines, each with its line feed: the absolute path of the
    // exclude file and the folder's prefix, which is empty at the top of the repository. Without
    // the last line feed, sub/ could be the start of a longer name. A path that is not UTF-8 could
    // not be turned into text and back without naming another file. None of these answers may lead
    // to a write.
    const struct {
        const char *name;
        ProcessOutcome revParse;
        Expected<Outcome, GitLocalExclude::Error> expected;
    } cases[] = {
        {"not a repository", answer(128, {}, "fatal: not a git repository (or any of the parent directories): .git\n"),
         Outcome::notARepository},
        {"empty error", answer(128, {}), unexpected(gitFailed(QStringLiteral("Exit code 128.")))},
        {"first non-empty error line", answer(1, {}, "\n\nerror: one\nerror: two\n"),
         unexpected(gitFailed(QStringLiteral("error: one")))},
        {"long error line", answer(1, {}, longLine), unexpected(gitFailed(QString(300, QLatin1Char('e'))))},
        {"relative path", answer(0, "x/.git/info/exclude\n\n"), unexpected(gitFailed(notUnderstood))},
        {"one line", answer(0, "/r/.git/info/exclude\n"), unexpected(gitFailed(notUnderstood))},
        {"three lines", answer(0, "/r/.git/info/exclude\nsub/\nmore\n"), unexpected(gitFailed(notUnderstood))},
        {"no final line feed", answer(0, "/r/.git/info/exclude\nsub/"), unexpected(gitFailed(notUnderstood))},
        {"path that is not UTF-8", answer(0, "/r/caf\xe9/.git/info/exclude\n\n"), unexpected(gitFailed(notUnderstood))},
        {"control character in the prefix", answer(0, "/r/.git/info/exclude\na\rb/\n"),
         unexpected(gitFailed(notUnderstood))},
        {"launch failure passes through", ProcessOutcome(unexpected(ProcessRunError::launchFailed(QStringLiteral("x")))),
         unexpected(GitLocalExclude::Error(ProcessRunError::launchFailed(QStringLiteral("x"))))},
        {"time-out passes through", ProcessOutcome(unexpected(ProcessRunError::timedOut())),
         unexpected(GitLocalExclude::Error(ProcessRunError::timedOut()))},
    };
    // Passes the prepared answer straight in, so no Git runs here.
    for (const auto &c : cases)
        EXPECT_TRUE(GitLocalExclude::keepOut(c.revParse) == c.expected) << c.name;

    EXPECT_EQ(GitLocalExclude::message(gitFailed(QStringLiteral("Exit code 128."))),
              QStringLiteral("Git couldn’t find the repository’s settings folder. Exit code 128."));
}

TEST(GitLocalExcludeTest, RealGitIgnoresBothFilesAfterwardsAndASecondRunWritesNothing)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("README.md"), "readme");
    repository.commitAll(QStringLiteral("first"));
    // Removes the whole info folder, so the run has to create the folder as well as the file.
    ASSERT_TRUE(QDir(repository.dir().filePath(QStringLiteral(".git/info"))).removeRecursively());
    // Both files exist and are untracked, so without the patterns the status below would list
    // them.
    repository.write(QStringLiteral("QUORVEL.md"), "# Project\n");
    repository.write(QStringLiteral("CLAUDE.local.md"), "notes\n");

    const auto first = inspector().keepStatusFileOutOfGit(repository.path());
    ASSERT_TRUE(first.hasValue()) << qPrintable(GitLocalExclude::message(first.error()));
    EXPECT_EQ(*first, Outcome::excluded);
    const QString excludeFile = repository.dir().filePath(QStringLiteral(".git/info/exclude"));
    EXPECT_EQ(repository.dir().read(QStringLiteral(".git/info/exclude")),
              (header + QStringLiteral("\n/QUORVEL.md\n/CLAUDE.local.md\n")).toUtf8());

    // Two views of the same result: the status no longer mentions the files, and check-ignore
    // names both as ignored.
    EXPECT_EQ(repository.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QByteArray());
    EXPECT_EQ(repository.git({QStringLiteral("check-ignore"), QStringLiteral("QUORVEL.md"), QStringLiteral("CLAUDE.local.md")}),
              QByteArray("QUORVEL.md\nCLAUDE.local.md\n"));

    // Taken after the first run. Equal contents would not show a needless rewrite, but a changed
    // inode does.
    const ino_t inode = inodeOf(excludeFile);
    const auto second = inspector().keepStatusFileOutOfGit(repository.path());
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(*second, Outcome::excluded);
    EXPECT_EQ(inodeOf(excludeFile), inode) << "the file was rewritten";
}

TEST(GitLocalExcludeTest, SubfolderWithPatternCharactersIgnoresOnlyItsOwnFiles)
{
    TempGitRepository repository;
    // Unescaped, [web] would stand for one letter, w, e or b, so the pattern would match a folder
    // named "my w #1" and miss this one.
    const QString sub = QStringLiteral("my [web] #1");
    repository.write(sub + QStringLiteral("/QUORVEL.md"), "sub\n");
    repository.write(QStringLiteral("QUORVEL.md"), "top\n");

    const auto outcome = inspector().keepStatusFileOutOfGit(repository.dir().filePath(sub));
    ASSERT_TRUE(outcome.hasValue()) << qPrintable(GitLocalExclude::message(outcome.error()));
    // Only the end is compared, because the file may already hold text from when the repository
    // was created.
    EXPECT_TRUE(repository.dir().read(QStringLiteral(".git/info/exclude"))
                    .endsWith("/my \\[web\\] \\#1/QUORVEL.md\n/my \\[web\\] \\#1/CLAUDE.local.md\n"));

    QByteArray ignored;
    repository.gitStatus({QStringLiteral("check-ignore"), QStringLiteral("--no-index"), sub + QStringLiteral("/QUORVEL.md"),
                          QStringLiteral("QUORVEL.md")},
                         &ignored);
    // Git is asked about both files and must name just the one in the subfolder; the file of the
    // same name at the top shows that the pattern is anchored.
    EXPECT_EQ(ignored, (sub + QStringLiteral("/QUORVEL.md\n")).toUtf8());
    // With -uall Git lists untracked files one by one instead of naming their folder, so a file in
    // the subfolder that was not ignored would appear with its own path.
    EXPECT_EQ(repository.git({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uall")}),
              QByteArray("?? QUORVEL.md\n"));
}

TEST(GitLocalExcludeTest, FolderOutsideAnyRepositoryIsLeftAlone)
{
    TempDir dir;
    const auto outcome = inspector().keepStatusFileOutOfGit(dir.path());
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(*outcome, Outcome::notARepository);
    // Hidden and system entries are asked for by name, since by default isEmpty would overlook
    // something like a new .git folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(GitLocalExcludeTest, LinksAreRefusedAndNothingIsWrittenThroughThem)
{
    TempDir elsewhere;
    // The file that both links lead to. Its text is read again at the end to show that neither
    // attempt changed it.
    const QString target = elsewhere.write(QStringLiteral("target"), "kept\n");
    const QStringList patterns = GitLocalExclude::patterns({});
    const GitLocalExclude::Error symbolicLink = ExcludeError::symbolicLink();

    TempDir fileLink;
    fileLink.mkdir(QStringLiteral("info"));
    // First case: the exclude file itself is the link.
    ASSERT_TRUE(QFile::link(target, fileLink.filePath(QStringLiteral("info/exclude"))));
    const auto throughFile = GitLocalExclude::addPatterns(patterns, fileLink.filePath(QStringLiteral("info/exclude")));
    ASSERT_FALSE(throughFile.hasValue());
    EXPECT_EQ(throughFile.error(), symbolicLink);

    TempDir folderLink;
    // Second case: the info folder is the link, while info/target is an ordinary file behind it.
    // Looking at the last part of the path alone would not notice this.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folderLink.filePath(QStringLiteral("info"))));
    const auto throughFolder = GitLocalExclude::addPatterns(patterns, folderLink.filePath(QStringLiteral("info/target")));
    ASSERT_FALSE(throughFolder.hasValue());
    EXPECT_EQ(throughFolder.error(), symbolicLink);

    EXPECT_EQ(elsewhere.read(QStringLiteral("target")), QByteArray("kept\n"));
    // Lists hidden entries too, so a temporary file left next to the target would also be found.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("target")});
    EXPECT_EQ(GitLocalExclude::message(symbolicLink),
              QStringLiteral("The repository’s info/exclude file is a symbolic link, so Quorvel doesn’t write it."));
}

TEST(GitLocalExcludeTest, SizeLimitUnreadableFilesAndForeignBytes)
{
    TempDir dir;
    const QStringList patterns = GitLocalExclude::patterns({});
    const QByteArray block = (header + QStringLiteral("\n/QUORVEL.md\n/CLAUDE.local.md\n")).toUtf8();

    // The largest size accepted. The limit applies to the file as it was found, not to the result:
    // 999999 bytes plus the 67 of the block come to 1000066 and are still written.
    QByteArray largest(999999, 'x');
    // Ends the text with a line feed, so the block follows directly and the expected contents are
    // a plain sum.
    largest[largest.size() - 1] = '\n';
    const QString accepted = dir.write(QStringLiteral("accepted"), largest);
    ASSERT_TRUE(GitLocalExclude::addPatterns(patterns, accepted).hasValue());
    EXPECT_EQ(dir.read(QStringLiteral("accepted")), largest + block);

    // One byte more than the accepted file, which is enough to be refused. The size is read again
    // afterwards to show that nothing was added.
    const QString tooLarge = dir.write(QStringLiteral("too-large"), QByteArray(1000000, '\n'));
    const auto refused = GitLocalExclude::addPatterns(patterns, tooLarge);
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error(), GitLocalExclude::Error(ExcludeError::unreadable()));
    EXPECT_EQ(dir.read(QStringLiteral("too-large")).size(), 1000000);

    // A folder at the file's path gives the same error as a file that is too large.
    const QString folder = dir.mkdir(QStringLiteral("a-folder"));
    const auto notAFile = GitLocalExclude::addPatterns(patterns, folder);
    ASSERT_FALSE(notAFile.hasValue());
    EXPECT_EQ(notAFile.error(), GitLocalExclude::Error(ExcludeError::unreadable()));

    // Bytes that are not UTF-8 stay exactly as they were; only the block is added.
    const QByteArray latin1("caf\xe9\n/build", 10);
    const QString foreign = dir.write(QStringLiteral("foreign"), latin1);
    ASSERT_TRUE(GitLocalExclude::addPatterns(patterns, foreign).hasValue());
    // The byte \xe9 is not valid UTF-8 here, and decoding and encoding the file again would
    // replace it. The old contents have no final line feed, so one is added before the block.
    EXPECT_EQ(dir.read(QStringLiteral("foreign")), latin1 + '\n' + block);
}

} // namespace
} // namespace quorvel
