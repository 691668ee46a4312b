/*
 * Checks what FolderLocator says about a project folder, given its stored path and an optional
 * bookmark: available, moved, missing, not a directory or unreadable. The tests work on real
 * folders in a TempDir. The bookmark is made while the folder is still in place, then the disk is
 * changed, and check is called with the old path to see whether the bookmark leads to the right
 * answer.
 */
#include "QuorvelCore/Library/FolderLocator.h"

#include "QuorvelCore/Files/Trash.h"

#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;
using quorvel::test::TempDir;

namespace {

// Creates the parent of the destination first, because a rename does not make missing folders.
// Returns false if the rename fails.
bool move(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QDir().rename(from, to);
}

} // namespace

TEST(FolderLocator, AnswersForWhatIsAtThePath)
{
    TempDir dir;
    const QString folder = dir.mkdir("app");
    const auto bookmark = FolderLocator::makeBookmark(folder);
    ASSERT_TRUE(bookmark);
    const FolderLocator locator;

    EXPECT_EQ(locator.check(folder, bookmark), FolderAvailability::available());
    EXPECT_EQ(locator.check(folder, std::nullopt), FolderAvailability::available());

    // A file at the path is not a folder, whatever the bookmark says.
    const QString file = dir.write("file.txt", "x");
    EXPECT_EQ(locator.check(file, bookmark), FolderAvailability::notADirectory());

    // A link to a folder counts as the folder.
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_EQ(locator.check(link, std::nullopt), FolderAvailability::available());

    // Nothing at the path and no usable bookmark means missing, and bytes that are no bookmark do
    // no further harm. An empty path is missing too, even though the bookmark passed with it
    // belongs to a folder that still exists.
    EXPECT_EQ(locator.check(dir.filePath("nothing"), std::nullopt), FolderAvailability::missing());
    EXPECT_EQ(locator.check(dir.filePath("nothing"), QByteArray("not a bookmark")), FolderAvailability::missing());
    EXPECT_EQ(locator.check(QString(), bookmark), FolderAvailability::missing());
    EXPECT_FALSE(FolderLocator::makeBookmark(dir.filePath("nothing")));
    // A moved folder counts as usable, since its new path is known.
    EXPECT_TRUE(FolderAvailability::moved("/x").isUsable());
}

TEST(FolderLocator, AFolderThatCannotBeOpenedIsThereWithTheSystemsReason)
{
    TempDir dir;
    const QString locked = dir.mkdir("locked");
    const QString behindLocked = dir.mkdir("closed/app");
    // The bookmark has to be made before the modes change, while the folder behind closed can
    // still be reached.
    const auto bookmark = FolderLocator::makeBookmark(behindLocked);
    for (const QString &path : {locked, dir.filePath("closed")})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // Root is not held back by mode bits, so the checks run in a child process without privileges,
    // which first needs the tree handed over to its user.
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));
    const FolderAvailability denied = FolderAvailability::unreadable("Permission denied");
    // Each case is one bit of the child's status: a folder of mode 000, and a folder
    // inside one (not missing, and no bookmark search looks elsewhere).
    EXPECT_EQ(test::runUnprivileged([&] {
                  // The status is 0 when both answers match, 1 or 2 when the first or second is
                  // wrong, and 3 when both are.
                  const FolderLocator locator;
                  return (locator.check(locked, std::nullopt) == denied ? 0 : 1)
                       | (locator.check(behindLocked, bookmark) == denied ? 0 : 2);
              }),
              0);
    // Without their permissions back, an ordinary user could not list these folders in order to
    // delete them.
    for (const QString &path : {locked, dir.filePath("closed")})
        ::chmod(QFile::encodeName(path).constData(), 0755);
    EXPECT_FALSE(denied.isUsable());
    EXPECT_EQ(denied.reason(), "Permission denied");
}

TEST(FolderLocator, FollowsAMovedFolderThroughItsBookmark)
{
    // Covers a rename in place, moves one and two levels down, a move to a sibling of the old
    // parent, and moves one and two levels up. The last row goes into node_modules, where the
    // search must not find the folder.
    const struct {
        const char *from;
        const char *to;
    } moves[] = {
        {"work/app", "work/app-renamed"},
        {"work/app", "work/archive/app"},
        {"work/app", "work/archive/2024/app"},
        {"work/app", "other/app"},
        {"work/inner/app", "work/app"},
        {"work/a/b/app", "work/app"},
        {"work/app", "work/b/node_modules/app"},
    };
    for (const auto &m : moves) {
        TempDir dir;
        dir.mkdir("work/b");
        // Together with work/b this gives the search other folders to pass over before it reaches
        // the right one.
        dir.mkdir("work/.hidden/deep");
        const QString old = dir.mkdir(m.from);
        dir.write(QString(m.from) + "/file.txt", "content");
        const auto bookmark = FolderLocator::makeBookmark(old);
        ASSERT_TRUE(move(old, dir.filePath(m.to))) << m.to;
        const FolderAvailability answer = FolderLocator().check(old, bookmark);
        if (QString(m.to).contains("node_modules"))
            EXPECT_EQ(answer, FolderAvailability::missing()) << m.to;
        else
            EXPECT_EQ(answer, FolderAvailability::moved(dir.filePath(m.to))) << m.from << " -> " << m.to;
    }
}

TEST(FolderLocator, TrashedOrDeletedFolderIsMissing)
{
    TempDir dir;
    // With the data home set to the temporary folder, Trash/files below it is the trash for this
    // test.
    const EnvironmentGuard dataHome("XDG_DATA_HOME", dir.path());
    const QString folder = dir.mkdir("app");
    const auto bookmark = FolderLocator::makeBookmark(folder);

    // The trash lies within the search's reach, so only the trash rule makes this missing.
    const QString trashed = dir.filePath("Trash/files/app");
    ASSERT_TRUE(move(folder, trashed));
    EXPECT_TRUE(Trash::isInTrash(trashed));
    EXPECT_EQ(FolderLocator().check(folder, bookmark), FolderAvailability::missing());

    // Put back, then deleted.
    ASSERT_TRUE(move(trashed, folder));
    // The same bookmark is good again once the folder is back, so an earlier answer of missing is
    // not final.
    EXPECT_EQ(FolderLocator().check(folder, bookmark), FolderAvailability::available());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A new folder can be given the inode number that the deleted one freed. The old bookmark must
    // still not lead to it.
    dir.mkdir("newcomer");
    EXPECT_EQ(FolderLocator().check(folder, bookmark), FolderAvailability::missing());
}
