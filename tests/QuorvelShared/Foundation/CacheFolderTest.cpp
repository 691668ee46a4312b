/*
 * Checks that privateCacheFolder makes a folder under XDG_CACHE_HOME that its owner alone can
 * enter, and that it refuses names and existing entries it can't use. The steps build on one
 * another: the folder is first created, then loosened and tightened again, and finally surrounded
 * by unsuitable neighbours in the same parent.
 */
#include "QuorvelShared/Foundation/CacheFolder.h"

#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

TEST(CacheFolder, MadePrivateOrRefused)
{
    TempDir dir;
    // Neither "cache" nor "deeper" exists yet, so the call has to create the parents too.
    EnvironmentGuard environment("XDG_CACHE_HOME", dir.filePath("cache/deeper"));
    const QString expected = dir.filePath("cache/deeper/Pictures");

    const auto made = privateCacheFolder("Pictures");
    ASSERT_TRUE(made) << made.error().toStdString();
    EXPECT_EQ(*made, expected);
    struct stat status {};
    // lstat doesn't follow links, so this looks at the entry itself. The mask 07777 takes in the
    // set-id and sticky bits, which must be off as well.
    ASSERT_EQ(::lstat(QFile::encodeName(expected).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath("cache")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u) << "missing parents are private too";

    // An existing folder of ours that is too open is tightened.
    ::chmod(QFile::encodeName(expected).constData(), 0755);
    ASSERT_TRUE(privateCacheFolder("Pictures"));
    ::lstat(QFile::encodeName(expected).constData(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    struct Case {
        const char *name;
        const char *why;
    };
    dir.mkdir("elsewhere");
    // The link leads to a real folder, so the refusal can't be put down to a missing target.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("elsewhere")).constData(),
                        QFile::encodeName(dir.filePath("cache/deeper/Link")).constData()), 0);
    dir.write("cache/deeper/File", "x");
    dir.mkdir("cache/deeper/Foreign");
    // Giving a folder away takes root. For other users this hands it to themselves and changes
    // nothing, which is why the check for a foreign owner below runs as root.
    ASSERT_EQ(::chown(QFile::encodeName(dir.filePath("cache/deeper/Foreign")).constData(),
                      ::geteuid() == 0 ? 65534 : ::geteuid(), -1), 0);
    // The name must be a single path component: an empty one, ".." or one with a slash would name
    // a place other than a direct child of the cache folder.
    const Case refused[] = {
        {"Link", "a symbolic link"},
        {"File", "isn’t a folder"},
        {"", "isn’t a folder name"},
        {"..", "isn’t a folder name"},
        {"a/b", "isn’t a folder name"},
    };
    for (const Case &c : refused) {
        const auto result = privateCacheFolder(QString::fromUtf8(c.name));
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().contains(QString::fromUtf8(c.why))) << result.error().toStdString();
    }
    if (::geteuid() == 0) {
        const auto result = privateCacheFolder("Foreign");
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().contains("another user"));
    }
}
