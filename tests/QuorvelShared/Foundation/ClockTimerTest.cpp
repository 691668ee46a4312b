/*
 * Checks a one-shot timer that runs its action from the event loop, so time has to pass in QTest's
 * waits for anything to happen. Delays are measured with bootClockSeconds and bounded from below;
 * the upper limit is a generous 10 seconds, so a slow machine doesn't fail. Restarting, stopping
 * and destroying must each leave no trace of the earlier start.
 */
#include "QuorvelShared/Foundation/ClockTimer.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace std::chrono_literals;

TEST(BootClockTimer, RunsOutOnceAfterItsDelay)
{
    BootClockTimer timer;
    int runs = 0;
    double ranAt = 0;
    timer.setAction([&] {
        ++runs;
        ranAt = bootClockSeconds();
    });
    const double startedAt = bootClockSeconds();
    timer.start(50ms);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10000));
    EXPECT_GE(ranAt - startedAt, 0.050);
    EXPECT_FALSE(timer.isActive());
    // Three times the delay, long enough for a repeating timer to give itself away.
    QTest::qWait(150);
    EXPECT_EQ(runs, 1);

    // It can be started again after running out, a zero delay included.
    timer.start(0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, 10000));
}

TEST(BootClockTimer, ARestartCountsTheDelayFromTheRestart)
{
    BootClockTimer timer;
    int runs = 0;
    double ranAt = 0;
    timer.setAction([&] {
        ++runs;
        ranAt = bootClockSeconds();
    });
    timer.start(40ms);
    // Restarted 25 ms into a delay of 40 ms. If the first deadline survived, the action would run
    // about 15 ms after the restart, well short of the 120 ms required.
    QTest::qWait(25);
    const double restartedAt = bootClockSeconds();
    timer.start(120ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10000));
    EXPECT_GE(ranAt - restartedAt, 0.120);
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
}

TEST(BootClockTimer, StoppingOrDestroyingCancelsIt)
{
    // Declared before the timers, whose actions refer to it, so it outlives them.
    int runs = 0;
    BootClockTimer stopped;
    stopped.setAction([&] { ++runs; });
    stopped.start(20ms);
    stopped.stop();
    EXPECT_FALSE(stopped.isActive());

    auto destroyed = std::make_unique<BootClockTimer>();
    destroyed->setAction([&] { ++runs; });
    destroyed->start(20ms);
    destroyed.reset();

    // Run out while the loop is busy, then stopped before the loop sees it: the waiting
    // notification must not run the action.
    BootClockTimer late;
    late.setAction([&] { ++runs; });
    late.start(1ms);
    // Sleeping blocks the thread without handling events, unlike qWait, so the 1 ms delay ends
    // unnoticed.
    QThread::msleep(30);
    late.stop();

    // Longer than any of the three delays, so an action that wasn't cancelled would show up in the
    // count.
    QTest::qWait(120);
    EXPECT_EQ(runs, 0);
}
