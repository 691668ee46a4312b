/*
 * Builds small folder trees in temporary directories and checks which repositories the finder
 * returns and which folders it reports as unlisted. The trees consist of bare `.git` folders,
 * files and links, so no Git command takes part. Results are compared as ordered lists, which
 * makes the finder's sort order part of what is checked. The last test takes permissions away and
 * runs the search as an unprivileged user.
 */
#include "QuorvelCore/Git/RepositoryFinder.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

// Cuts off the folder's path and the slash after it: with `/tmp/ab` (7 characters), `/tmp/ab/b/c`
// becomes `b/c`. Each path must start with dir.path() exactly, so a leftover `/./` from the start
// of the search would show up in the names.
QStringList relative(const TempDir &dir, const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(path.mid(dir.path().size() + 1));
    return names;
}

} // namespace

TEST(RepositoryFinder, FindsRepositoriesTwoLevelsDown)
{
    TempDir dir;
    // `b/c/d` and `a/inner` lie inside another repository and `q/r/s` is three levels down, so
    // they are not expected. `Build/x` is left out while `BUILD/x` is found, which fixes the
    // skipped names as case-sensitive.
    for (const char *repository : {"a", "b/c", "b/c/d", "q/r/s", "a/inner", "node_modules/x", "Build/x", "BUILD/x",
                                   "MyTool.app", "Thing.xcodeproj", ".hidden/x", "B"}) {
        dir.mkdir(QString(repository) + "/.git");
    }
    // A `.git` file, as a linked worktree has, counts like a folder, even though its target does
    // not exist here.
    dir.write("wt/.git", "gitdir: /elsewhere/.git/worktrees/wt\n");
    dir.write("plain.txt", "x");

    TempDir elsewhere;
    elsewhere.mkdir("linked/.git");
    // `link` leads to a folder that holds a repository, yet it is missing from the expected list:
    // linked folders are not followed.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("linked"), dir.filePath("link")));
    // A ".git" link to an existing folder counts; a broken one does not.
    dir.mkdir("viaLink");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("linked/.git"), dir.filePath("viaLink/.git")));
    dir.mkdir("broken");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone"), dir.filePath("broken/.git")));

    const auto found = RepositoryFinder::search(dir.path() + "/./");
    // Upper-case names sort before lower-case ones, so the order goes by character code, not by
    // locale.
    EXPECT_EQ(relative(dir, found.repositories),
              QStringList({"B", "BUILD/x", "a", "b/c", "viaLink", "wt"}));
    EXPECT_TRUE(found.unlistedFolders.isEmpty());
    EXPECT_EQ(RepositoryFinder::repositories(dir.path()), found.repositories);

    // A repository is never searched, nor is a folder that is not there.
    EXPECT_TRUE(RepositoryFinder::repositories(dir.filePath("a")).isEmpty());
    EXPECT_TRUE(RepositoryFinder::repositories(dir.filePath("wt")).isEmpty());
    EXPECT_TRUE(RepositoryFinder::isRepository(dir.filePath("wt")));
    EXPECT_FALSE(RepositoryFinder::isRepository(dir.filePath("broken")));
    EXPECT_EQ(RepositoryFinder::skipped().size(), 18);
}

TEST(RepositoryFinder, ReportsFoldersItCouldNotList)
{
    TempDir dir;
    const auto missing = RepositoryFinder::search(dir.filePath("gone"));
    EXPECT_TRUE(missing.repositories.isEmpty());
    // A start that does not exist is reported, which sets it apart from a folder that merely holds
    // no repositories.
    EXPECT_EQ(missing.unlistedFolders, QStringList{dir.filePath("gone")});

    const auto file = RepositoryFinder::search(dir.write("file", "x"));
    EXPECT_EQ(file.unlistedFolders, QStringList{dir.filePath("file")});
}

TEST(RepositoryFinder, FoldersItCannotExamineAreReportedNotDropped)
{
    // A repository two levels down that cannot be entered, beside one that can; a folder
    // that can be listed but not searched, holding a repository; a folder that cannot be
    // opened at all.
    TempDir dir;
    dir.mkdir("group/locked/.git");
    dir.mkdir("group/open/.git");
    dir.mkdir("docs/repo/.git");
    dir.mkdir("sealed/repo/.git");
    for (const auto &[folder, mode] : {std::pair{"group/locked", 0}, std::pair{"docs", 0644}, std::pair{"sealed", 0}})
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(folder)).constData(), mode_t(mode)), 0);
    // Permission bits do not hold back root, so the modes above matter only once an ordinary user
    // runs the search.
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));

    // The folder that blocked the search is named, not what may lie in it: `docs` stands here,
    // `docs/repo` does not. `group` could be read and is therefore absent.
    const RepositoryFinder::Result expected{
        {dir.filePath("group/open")},
        {dir.filePath("docs"), dir.filePath("group/locked"), dir.filePath("sealed")}};
    EXPECT_EQ(test::runUnprivileged([&] { return RepositoryFinder::search(dir.path()) == expected ? 0 : 1; }), 0);
    // The start itself cannot be looked into.
    EXPECT_EQ(test::runUnprivileged([&] {
                  return RepositoryFinder::search(dir.filePath("sealed"))
                          == RepositoryFinder::Result{{}, {dir.filePath("sealed")}}
                      ? 0
                      : 1;
              }),
              0);
}
