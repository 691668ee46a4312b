/*
 * Compares GitWorkingCopy::find with the answers of the real git program on temporary
 * repositories. One test walks the root, nested folders and a linked worktree, and expects the
 * same folders that rev-parse prints. The other covers paths that give no working copy and a
 * repository without commits.
 */
#include "QuorvelCore/Git/GitWorkingCopy.h"

#include "support/TempGitRepository.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;
using quorvel::test::TempGitRepository;

namespace {

// What Git itself says about the folder: its own Git folder and the shared one.
std::pair<QString, QString> gitFolders(const TempGitRepository &repository, const QString &folder)
{
    const QStringList lines =
        QString::fromUtf8(repository.git({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
                                          QStringLiteral("--absolute-git-dir"), QStringLiteral("--git-common-dir")},
                                         folder))
            .split(u'\n', Qt::SkipEmptyParts);
    // value() gives an empty string for a line that rev-parse did not print, so a short answer
    // shows up as a failed comparison and not as an out-of-range access.
    return {lines.value(0), lines.value(1)};
}

} // namespace

TEST(GitWorkingCopyTest, FindsTheGitFolderAsGitDoes)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("app/src/main.c"), "int x;\n");
    repository.commitAll(QStringLiteral("first"));
    repository.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                    repository.dir().filePath(QStringLiteral("linked")), QStringLiteral("-b"), QStringLiteral("side")});
    // A ".git" that is no Git folder is passed over, as Git passes over it.
    repository.dir().mkdir(QStringLiteral("app/.git"));

    for (const QString &folder : {QString(), QStringLiteral("app"), QStringLiteral("app/src"), QStringLiteral("linked")}) {
        const std::optional<GitWorkingCopy> copy = GitWorkingCopy::find(repository.dir().filePath(folder));
        ASSERT_TRUE(copy) << qPrintable(folder);
        // In the linked worktree the two differ: its own folder lies under .git/worktrees of the
        // main one, while the common folder is the main .git itself.
        const auto [own, common] = gitFolders(repository, folder);
        EXPECT_EQ(copy->gitFolder, own) << qPrintable(folder);
        EXPECT_EQ(copy->commonGitFolder, common) << qPrintable(folder);
        EXPECT_TRUE(copy->hasCommits) << qPrintable(folder);
    }
    // The commit put a file into the index, so its size is above zero; the unborn repository below
    // is expected to give 0.
    EXPECT_GT(GitWorkingCopy::find(repository.path())->indexSize, 0);
    EXPECT_NE(GitWorkingCopy::find(repository.path())->gitFolder,
              GitWorkingCopy::find(repository.dir().filePath(QStringLiteral("linked")))->gitFolder);
}

TEST(GitWorkingCopyTest, NoWorkingCopyOrNoCommitYet)
{
    TempDir plain;
    EXPECT_EQ(GitWorkingCopy::find(plain.path()), std::nullopt);
    EXPECT_EQ(GitWorkingCopy::find(plain.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(GitWorkingCopy::find(QStringLiteral("relative")), std::nullopt);

    TempGitRepository unborn;
    const std::optional<GitWorkingCopy> copy = GitWorkingCopy::find(unborn.path());
    // An unborn branch is still a working copy; the ASSERT stops here because the next lines
    // dereference the optional.
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->hasCommits);
    EXPECT_EQ(copy->indexSize, 0);
}
