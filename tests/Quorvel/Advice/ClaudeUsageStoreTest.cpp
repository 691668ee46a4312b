#include "Quorvel/Advice/ClaudeUsageStore.h"

#include "UsageClaudeStandIn.h"
#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QDateTime usageTestStart = QDateTime::fromString(QStringLiteral("2026-03-02T09:00:00Z"), Qt::ISODate);

// A store over the stand-in `claude` and a clock the test sets; it counts the checks it
// starts.
struct UsageStoreFixture {
    std::shared_ptr<UsageClaudeStandIn> claude = std::make_shared<UsageClaudeStandIn>();
    QDateTime now = usageTestStart;
    ClaudeUsageStore store {claude->cli(claude), nullptr, [this] { return now; }};
    int checks = 0;

    UsageStoreFixture()
    {
        QObject::connect(&store, &ClaudeUsageStore::isCheckingChanged, &store, [this] {
            if (store.isChecking())
                ++checks;
        });
    }

    void finishCheck() { ASSERT_TRUE(waitUntil([&] { return !store.isChecking(); })); }
    // Refreshes `seconds` after the start and lets a check it starts end; whether it started one.
    bool refreshAt(int seconds, bool force)
    {
        now = usageTestStart.addSecs(seconds);
        const int before = checks;
        store.refresh(force, now);
        finishCheck();
        return checks > before;
    }
};

} // namespace

TEST(ClaudeUsageStore, RefreshesAtMostOncePer300SecondsUnlessForced)
{
    struct Step {
        int atSeconds;
        bool force;
        bool starts;
    };
    const Step steps[] = {
        {0, false, true},     // nothing read yet
        {60, false, false},   // Today opened again a minute later
        {70, true, true},     // the refresh button
        {369, false, false},  // 299 s after the button's check
        {370, false, true},   // 300 s after it
        {100, false, false},  // the clock set back: wait until 300 s past the last try again
        {100, true, true},    // the button still checks
        {399, false, false},
        {400, false, true},
    };
    UsageStoreFixture fixture;
    fixture.claude->installed = false; // every check fails: a failure never shortens the wait
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.atSeconds << (step.force ? " forced" : ""));
        EXPECT_EQ(fixture.refreshAt(step.atSeconds, step.force), step.starts);
    }
}

TEST(ClaudeUsageStore, NeverRunsTwoChecksAtOnce)
{
    UsageStoreFixture fixture;
    const QFuture<void> first = fixture.store.refresh(false, fixture.now);
    EXPECT_TRUE(fixture.store.isChecking());
    const QFuture<void> second = fixture.store.refresh(true, fixture.now.addSecs(600));
    EXPECT_TRUE(second.isFinished());
    fixture.finishCheck();
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(fixture.checks, 1);
}

TEST(ClaudeUsageStore, KeepFreshChecksThenSleeps300SecondsUntilItIsDestroyed)
{
    UsageStoreFixture fixture;
    fixture.claude->installed = false;
    auto owned = std::make_unique<ManualDebounceTimer>();
    ManualDebounceTimer &sleep = *owned;
    auto loop = fixture.store.keepFresh(std::move(owned));
    EXPECT_EQ(fixture.checks, 1); // at once
    EXPECT_FALSE(sleep.isActive()); // the sleep begins after the check
    fixture.finishCheck();
    ASSERT_TRUE(waitUntil([&] { return sleep.isActive(); }));
    EXPECT_EQ(sleep.delay(), std::chrono::seconds(300));

    fixture.now = usageTestStart.addSecs(300);
    sleep.fire();
    EXPECT_EQ(fixture.checks, 2);
    fixture.finishCheck();
    ASSERT_TRUE(waitUntil([&] { return sleep.isActive(); }));

    // A check that another caller started a minute before the turn skips it; the loop
    // sleeps again.
    fixture.now = usageTestStart.addSecs(540);
    fixture.store.refresh(true, fixture.now);
    fixture.finishCheck();
    fixture.now = usageTestStart.addSecs(600);
    sleep.fire();
    EXPECT_EQ(fixture.checks, 3);
    ASSERT_TRUE(waitUntil([&] { return sleep.isActive(); }));
    EXPECT_EQ(sleep.starts(), 3);

    // Leaving during a check: the check ends and is stored, and no turn follows.
    fixture.now = usageTestStart.addSecs(900);
    sleep.fire();
    EXPECT_TRUE(fixture.store.isChecking());
    loop.reset();
    fixture.finishCheck();
    EXPECT_EQ(fixture.store.problem(), ClaudeCLIError::notInstalled());
    runEventLoop(50);
    EXPECT_EQ(fixture.checks, 4);
}
