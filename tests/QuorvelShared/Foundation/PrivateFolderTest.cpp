/*
 * Checks that ensurePrivateFolder creates a folder with mode 0700 or narrows an existing one to
 * it, and that it refuses paths it must not touch. The tests look at the mode bits on the disk and
 * at the text of the error.
 */
#include "QuorvelShared/Foundation/PrivateFolder.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

// Does not follow links. A failed lstat gives 0, which differs from the modes expected below.
mode_t permissions(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST(PrivateFolder, IsMadeOrNarrowedToTheUserAlone)
{
    TempDir dir;
    const QString made = dir.filePath("made");
    ASSERT_TRUE(ensurePrivateFolder(made));
    EXPECT_EQ(permissions(made), 0700u);

    const QString open = dir.mkdir("open");
    // Set explicitly, since the mode a new folder gets depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    dir.write("open/kept.txt", "x");
    ASSERT_TRUE(ensurePrivateFolder(open));
    EXPECT_EQ(permissions(open), 0700u);
    EXPECT_EQ(dir.read("open/kept.txt"), "x");
    EXPECT_TRUE(ensurePrivateFolder(open)) << "a second call finds it ready";
}

TEST(PrivateFolder, RefusesWhatIsNotAFolderOfTheUsersOwn)
{
    TempDir dir;
    TempDir elsewhere;
    const QString target = elsewhere.mkdir("target");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(target, dir.filePath("link")));
    dir.write("file", "x");
    // A folder owned by someone else: handed to nobody when running as root, else one of the system's.
    QString foreign = QStringLiteral("/usr/share");
    if (::geteuid() == 0) {
        // Root owns the system's folder, so for root it would not be another user's.
        foreign = dir.mkdir("foreign");
        ASSERT_TRUE(test::handToUnprivilegedUser(foreign));
    }

    // Each reason has to appear somewhere in the error text. The inner folder is refused because
    // its parent is missing, so parents are not created along the way.
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {dir.filePath("link"), "symbolic link"},
        {dir.filePath("file"), "not a folder"},
        {foreign, "another user"},
        {dir.filePath("missing/inner"), "No such file"},
        {QStringLiteral("relative"), "absolute"},
    };
    for (const auto &c : cases) {
        const auto outcome = ensurePrivateFolder(c.path);
        ASSERT_FALSE(outcome) << qPrintable(c.path);
        EXPECT_TRUE(outcome.error().contains(QString::fromUtf8(c.reason))) << qPrintable(outcome.error());
    }
    // A chmod that followed the link would have turned 0755 into 0700.
    EXPECT_EQ(permissions(target), 0755u) << "nothing changes through the link";
}
