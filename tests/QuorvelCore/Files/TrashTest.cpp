/*
 * Exercises recognising paths inside the Trash, moving a file in, putting it back, and failing
 * when no record can be written. XDG_DATA_HOME decides which Trash is meant, so each test sets it,
 * through an EnvironmentGuard, before the first call. An item in files and its .trashinfo record
 * in info are expected to come and go together.
 */
#include "QuorvelCore/Files/Trash.h"

#include "support/ChildProcess.h"
#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;
using quorvel::test::TempDir;

TEST(Trash, Locations)
{
    const EnvironmentGuard dataHome("XDG_DATA_HOME", QStringLiteral("/home/u/.data"));
    const QString uid = QString::number(::getuid());
    // The files folder itself doesn't count, only what lies below it. The last case starts inside,
    // but its .. parts lead out to /home/u/.data/x.
    const struct {
        QString path;
        bool inTrash;
    } cases[] = {
        {"/home/u/.data/Trash/files/app", true},
        {"/home/u/.data/Trash/files/app/sub", true},
        {"/home/u/.data/Trash/files", false},
        {"/home/u/.data/Trash/info/app", false},
        {"/media/disk/.Trash-" + uid + "/files/app", true},
        {"/media/disk/.Trash/" + uid + "/files/app", true},
        {"/media/disk/.Trash-99999999/files/app", false},
        {"/media/disk/.Trashes/501/app", false},
        {"/home/u/Trash/files/app", false},
        {"/home/u/.data/Trash/files/../../x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trash::isInTrash(c.path), c.inTrash) << qPrintable(c.path);
}

TEST(Trash, MovesInAndBackOutWithoutReplacing)
{
    TempDir dir;
    EnvironmentGuard environment;
    environment.set("HOME", dir.path());
    environment.set("XDG_DATA_HOME", dir.filePath("share"));
    const QString original = dir.write("notes/a.txt", "first");

    const Expected<QString, QString> trashed = Trash::moveToTrash(original);
    ASSERT_TRUE(trashed) << trashed.error().toStdString();
    EXPECT_TRUE(trashed->startsWith(dir.filePath("share/Trash/files/")));
    EXPECT_TRUE(Trash::isInTrash(*trashed));
    EXPECT_FALSE(QFile::exists(original));
    // The record is named after the item's name in the Trash, not its old name, as the two can
    // differ when a name is taken.
    const QString info = dir.filePath("share/Trash/info/") + QFileInfo(*trashed).fileName() + ".trashinfo";
    EXPECT_TRUE(QFile::exists(info));

    // Something new at the old place stays; the trashed item stays in the Trash.
    dir.write("notes/a.txt", "newer");
    EXPECT_FALSE(Trash::restore(*trashed, original));
    EXPECT_EQ(dir.read("notes/a.txt"), "newer");
    EXPECT_TRUE(QFile::exists(*trashed));

    // With the newer file gone the same call succeeds, so the refusal above came from the occupied
    // place alone.
    ASSERT_TRUE(QFile::remove(original));
    ASSERT_TRUE(Trash::restore(*trashed, original));
    EXPECT_EQ(dir.read("notes/a.txt"), "first");
    EXPECT_FALSE(QFile::exists(info));
    EXPECT_FALSE(Trash::moveToTrash(dir.filePath("missing")));
}

TEST(Trash, ATrashThatCannotTakeTheItemsRecordFailsAtOnce)
{
    // The record of a trashed item cannot be made: the Trash's info is a file, or the
    // record's name is longer than a name may be. The move fails with the system's reason
    // and the item stays where it was.
    TempDir dir;
    EnvironmentGuard environment;
    environment.set("HOME", dir.path());
    environment.set("XDG_DATA_HOME", dir.filePath("share"));
    dir.write("share/Trash/info", "not a folder");
    const QString blocked = dir.write("notes/a.txt", "kept");
    dir.write("other/share/Trash/files/.keep", "");
    // The item's own name, 250 characters, fits the usual limit of 255 bytes, but with .trashinfo
    // it grows to 260.
    const QString longName = dir.write("notes/" + QString(250, u'n'), "kept too");
    const struct {
        QString path;
        QString dataHome;
    } cases[] = {{blocked, dir.filePath("share")}, {longName, dir.filePath("other/share")}};
    for (const auto &c : cases) {
        environment.set("XDG_DATA_HOME", c.dataHome);
        // The lambda turns a refused move into 0, the status wanted here. The child's limit lets a
        // move that never returns fail the test instead of hanging it.
        const int status = test::runInChildWithin([&] { return Trash::moveToTrash(c.path) ? 1 : 0; }, 10);
        EXPECT_EQ(status, 0) << qPrintable(c.path);
        EXPECT_TRUE(QFile::exists(c.path));
    }
}
