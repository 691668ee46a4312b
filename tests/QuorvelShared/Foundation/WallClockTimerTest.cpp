#include "QuorvelShared/Foundation/WallClockTimer.h"

#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(WallClockTimer, RingsAtItsInstantAndALaterStartReplacesIt)
{
    test::TempDir folder;
    WallClockTimer timer(folder.write(QStringLiteral("localtime"), "UTC"));
    int rang = 0;
    int changes = 0;
    timer.setActions([&] { ++rang; }, [&] { ++changes; });
    const QDateTime start = timer.now();
    timer.startAt(start.addMSecs(150));
    timer.startAt(start.addMSecs(300));
    test::runEventLoop(200);
    EXPECT_EQ(rang, 0);
    ASSERT_TRUE(test::waitUntil([&] { return rang == 1; }, 5000));
    EXPECT_GE(timer.now(), start.addMSecs(300));
    // An instant already past rings at once; a stopped alarm never.
    timer.startAt(start);
    EXPECT_TRUE(test::waitUntil([&] { return rang == 2; }, 5000));
    timer.startAt(timer.now().addMSecs(50));
    timer.stop();
    test::runEventLoop(200);
    EXPECT_EQ(rang, 2);
    EXPECT_EQ(changes, 0);
}

TEST(WallClockTimer, AReplacedZoneFileIsAClockChange)
{
    test::TempDir folder;
    const QString zone = folder.write(QStringLiteral("localtime"), "Europe/Berlin");
    WallClockTimer timer(zone);
    int changes = 0;
    timer.setActions([] {}, [&] { ++changes; });
    // Replaced as a package or the desktop's settings replace it: a new file renamed over it.
    folder.write(QStringLiteral("localtime.new"), "Asia/Tokyo");
    ASSERT_TRUE(QFile::remove(zone));
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("localtime.new")), zone));
    ASSERT_TRUE(test::waitUntil([&] { return changes >= 1; }, 5000));
    // Still watched: the next replacement is seen too.
    const int seen = changes;
    folder.write(QStringLiteral("localtime"), "America/Santiago");
    EXPECT_TRUE(test::waitUntil([&] { return changes > seen; }, 5000));
}

} // namespace
} // namespace quorvel
