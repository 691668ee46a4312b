/*
 * Checks the order, the kinds and the control flow of FolderWalk::walk, which calls back once for
 * each entry it meets and lets the returned step decide how to go on. The helper turns a walk into
 * a list of strings, so a whole visit can be compared at once. Permissions are tested in a child
 * process without root's rights, since root can list a folder whatever its mode.
 */
#include "QuorvelCore/Analysis/FolderWalk.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// "relative kind" per visited entry, in visiting order.
QStringList visited(const QString &root, const std::function<FolderWalk::Step(const FolderWalk::Entry &)> &step)
{
    QStringList result;
    const QByteArray base = QFile::encodeName(root);
    // The root is passed with a trailing slash, and the check of entry.path below expects exactly
    // one slash between root and relative path.
    FolderWalk::walk(base + '/', [&](const FolderWalk::Entry &entry) {
        const char *kind = entry.kind == FolderWalk::Kind::folder ? "folder"
            : entry.kind == FolderWalk::Kind::link                ? "link"
                                                                  : "other";
        EXPECT_EQ(entry.path, base + '/' + entry.relative);
        EXPECT_TRUE(entry.relative.endsWith(entry.name));
        result.append(QString::fromUtf8(entry.relative) + u' ' + QLatin1String(kind));
        // The entry is recorded before the step is asked for, so an entry that answers
        // skipContents or stop is still in the list.
        return step(entry);
    });
    return result;
}

} // namespace

TEST(FolderWalkTest, FoldersComeBeforeTheirContentsInCodePointOrder)
{
    test::TempDir dir;
    dir.write(QStringLiteral("b.txt"), "b");
    dir.write(QStringLiteral("a/z.txt"), "z");
    dir.write(QStringLiteral("a/inner/deep.txt"), "d");
    dir.write(QStringLiteral("\u00E9.txt"), "e");
    dir.write(QStringLiteral("B.txt"), "B");
    dir.mkdir(QStringLiteral("empty"));
    // The target "a" is relative to the folder that holds the link. The link is reported as a
    // link, and nothing of "a" appears a second time beneath it.
    ASSERT_EQ(::symlink("a", QFile::encodeName(dir.filePath(QStringLiteral("link-to-a"))).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);

    // Capitals sort before small letters, so B.txt comes before a, and U+00E9 comes after every
    // ASCII name. The order holds within each folder: a/z.txt still comes before b.txt.
    const auto all = [](const FolderWalk::Entry &) { return FolderWalk::Step::next; };
    EXPECT_EQ(visited(dir.path(), all),
        (QStringList {"B.txt other", "a folder", "a/inner folder", "a/inner/deep.txt other", "a/z.txt other",
            "b.txt other", "empty folder", "link-to-a link", "pipe other", QStringLiteral("\u00E9.txt other")}));

    // A folder skipped is not entered; stop ends the walk at once.
    EXPECT_EQ(visited(dir.path(),
                  [](const FolderWalk::Entry &entry) {
                      return entry.name == "a" ? FolderWalk::Step::skipContents : FolderWalk::Step::next;
                  }),
        (QStringList {"B.txt other", "a folder", "b.txt other", "empty folder", "link-to-a link", "pipe other",
            QStringLiteral("\u00E9.txt other")}));
    EXPECT_EQ(visited(dir.path(),
                  [](const FolderWalk::Entry &entry) {
                      // Stopping inside "a" ends the outer level too: neither a/inner/deep.txt nor
                      // b.txt follows.
                      return entry.name == "inner" ? FolderWalk::Step::stop : FolderWalk::Step::next;
                  }),
        (QStringList {"B.txt other", "a folder", "a/inner folder"}));
}

TEST(FolderWalkTest, FoldersThatCannotBeListedArePassedOver)
{
    test::TempDir dir;
    dir.write(QStringLiteral("open/x.txt"), "x");
    dir.write(QStringLiteral("shut/y.txt"), "y");
    // Mode 0 takes away the right to list the folder; its entry in the parent stays visible.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("shut"))).constData(), 0), 0);
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray root = QFile::encodeName(dir.path());
    // Counted in a child without root's privileges: the shut folder shows, its contents do not.
    EXPECT_EQ(test::runUnprivileged([&] {
        // The three entries are open, open/x.txt and shut. The 100 marks a walk that returned
        // false, so the expected 3 also shows that a shut folder inside the tree does not fail the
        // walk.
        int count = 0;
        const bool listed = FolderWalk::walk(root, [&](const FolderWalk::Entry &) {
            ++count;
            return FolderWalk::Step::next;
        });
        return listed ? count : 100;
    }),
        3);
    // A root that cannot be opened, or an empty path, returns false, which tells it apart from a
    // folder without entries.
    EXPECT_FALSE(FolderWalk::walk(root + "/missing", [](const FolderWalk::Entry &) { return FolderWalk::Step::next; }));
    EXPECT_FALSE(FolderWalk::walk(QByteArray(), [](const FolderWalk::Entry &) { return FolderWalk::Step::next; }));
}

TEST(FolderWalkTest, DeepTreesAreWalkedWhole)
{
    test::TempDir dir;
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("d/");
    dir.write(deep + QStringLiteral("leaf.txt"), "x");
    int entries = 0;
    QByteArray last;
    EXPECT_TRUE(FolderWalk::walk(QFile::encodeName(dir.path()), [&](const FolderWalk::Entry &entry) {
        ++entries;
        last = entry.relative;
        return FolderWalk::Step::next;
    }));
    // 300 nested folders and one file. The leaf is visited last, as each folder comes before its
    // contents.
    EXPECT_EQ(entries, 301);
    EXPECT_EQ(last, QFile::encodeName(deep + QStringLiteral("leaf.txt")));
}
