/*
 * Checks against real files in a temporary folder that the write and move functions either do the
 * whole job or leave what was there as it was. Each test sets up its own folder, makes its calls
 * and then reads contents, mode bits or the kind of entry back from the disk. Where the system
 * itself has to refuse something, the call goes through a helper that returns a status, and the
 * test expects 0 for the right outcome.
 */
#include "QuorvelShared/Foundation/FileWrite.h"

#include "support/ChildProcess.h"
#include "support/FailingSystemCalls.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// Asks with lstat, so a link would show its own mode and not its target's. The mask drops the file
// type and keeps the permission bits, so the result compares directly with values such as 0640.
mode_t modeOf(const QString &path)
{
    struct stat item {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &item), 0);
    return item.st_mode & 07777;
}

} // namespace

TEST(FileWrite, WritesNewAndReplacesOldFiles)
{
    const test::TempDir dir;
    const QString path = dir.filePath("file.txt");
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    EXPECT_EQ(dir.read("file.txt"), "first");
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the new file must have 0666 & ~022, which is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(path), 0666 & ~mask);

    ASSERT_TRUE(writeFileAtomically(path, QByteArray()));
    EXPECT_EQ(dir.read("file.txt"), QByteArray());
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(writeFileAtomically(dir.filePath("absent/file.txt"), "x"));
}

TEST(FileWrite, KeepsTheOldFilesPermissions)
{
    const test::TempDir dir;
    // Under the common mask of 022 a fresh file would get 0644, which is none of these modes, so a
    // replacement that took the default mode would fail in each round.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(0604)}) {
        const QString path = dir.write("kept", "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(writeFileAtomically(path, "new")) << std::oct << mode;
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(dir.read("kept"), "new");
        ::chmod(QFile::encodeName(path).constData(), 0644);
    }
}

TEST(FileWrite, LeavesAReadOnlyFileAlone)
{
    const test::TempDir dir;
    const QString path = dir.write("locked", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Root may write whatever the mode bits say, so the write runs as another user. That user is
    // given the folder first, so that the refusal comes from the file's own 0444 and not from a
    // folder it cannot write in.
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));
    EXPECT_EQ(test::runUnprivileged([&] { return writeFileAtomically(path, "new") ? 1 : 0; }), 0);
    EXPECT_EQ(dir.read("locked"), "old");
    EXPECT_EQ(modeOf(path), mode_t(0444));
}

TEST(FileWrite, AWriteCutShortLeavesTheOldFile)
{
    // A file size limit cuts the write short, as a full disk would, for root too.
    const test::TempDir dir;
    const QString path = dir.write("kept", "old");
    const int status = test::runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
        // process. The hard limit is lowered too and could not be raised again without privilege,
        // which is why this happens in a child and not in the test process.
        const rlimit limit{4, 4};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        // 100 bytes cannot fit under the limit of 4, so success here is the wrong outcome and
        // gives 1.
        return writeFileAtomically(path, QByteArray(100, 'x')) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("kept"), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept"});
}

TEST(FileWrite, RefusesToWriteThroughALink)
{
    const test::TempDir dir;
    dir.write("target.txt", "target");
    const QString link = dir.filePath("link.txt");
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(writeFileAtomically(link, "changed"));
    EXPECT_EQ(dir.read("target.txt"), "target");
    // Reading the target is not enough: a rename over the link would leave the target as it was
    // but put a regular file in the link's place. lstat shows that the link itself is still there.
    struct stat item {};
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &item), 0);
    EXPECT_TRUE(S_ISLNK(item.st_mode));
    EXPECT_FALSE(writeFileAtomically(dir.mkdir("folder"), "x"));
}

TEST(FileWrite, MovesAsideWithoutReplacing)
{
    const test::TempDir dir;
    const QString from = dir.write("library.json", "current");
    const QString taken = dir.write("library.old.json", "older");
    const auto refused = moveAsideWithoutReplacing(from, taken);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().isEmpty());
    EXPECT_EQ(dir.read("library.json"), "current");
    EXPECT_EQ(dir.read("library.old.json"), "older");

    ASSERT_TRUE(moveAsideWithoutReplacing(from, dir.filePath("library.aside.json")));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(dir.read("library.aside.json"), "current");
    // The source went away with the move before, so there is nothing left to move.
    EXPECT_FALSE(moveAsideWithoutReplacing(from, dir.filePath("again.json")));
}

TEST(FileWrite, MovesAsideOnFileSystemsWithoutHardLinks)
{
    // As on FAT: renaming without replacing is not supported, nor are hard links.
    const test::TempDir dir;
    const QString from = dir.write("library.json", "current");
    ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0640), 0);
    const QString taken = dir.write("taken.json", "older");
    // Both link calls are made to fail because the C library may use either one for link().
    const int status = test::runWithFailingSystemCalls(
        {{SYS_renameat2, EINVAL}, {SYS_link, EPERM}, {SYS_linkat, EPERM}}, [&] {
            const QByteArray probe = QFile::encodeName(dir.filePath("probe"));
            // Shows that the failures are in force before anything is concluded from them.
            // Otherwise a status of 0 could come from an ordinary rename or link.
            if (::link(QFile::encodeName(from).constData(), probe.constData()) == 0 || errno != EPERM)
                return 3; // the file system is not as it should seem
            if (moveAsideWithoutReplacing(from, taken))
                return 1;
            if (!moveAsideWithoutReplacing(from, dir.filePath("aside.json")))
                return 2;
            return 0;
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("taken.json"), "older");
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(dir.read("aside.json"), "current");
    // A way round that copies into a new file would lose the mode unless it sets it again.
    EXPECT_EQ(modeOf(dir.filePath("aside.json")), mode_t(0640));
}

TEST(FileWrite, NewFilesAndWritesThatMustFindTheFileUnchanged)
{
    const test::TempDir dir;
    const QString path = dir.filePath("copy.json");
    ASSERT_TRUE(writeNewFile(path, "first"));
    const auto again = writeNewFile(path, "second");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, FileWriteError::Kind::exists);
    EXPECT_EQ(dir.read("copy.json"), "first");

    const std::optional<FileStamp> stamp = fileStamp(path);
    ASSERT_TRUE(stamp);
    // "first" and "other" are both five bytes long, so the size alone cannot give the change away.
    dir.write("copy.json", "other");
    const auto refused = replaceFileIfUnchanged(path, "mine", *stamp);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FileWriteError::Kind::changed);
    EXPECT_EQ(dir.read("copy.json"), "other");
    // A stamp taken from the file as it is now lets the same write through.
    EXPECT_TRUE(replaceFileIfUnchanged(path, "mine", *fileStamp(path)));
    EXPECT_EQ(dir.read("copy.json"), "mine");
}
