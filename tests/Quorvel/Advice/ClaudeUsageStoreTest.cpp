#include "Quorvel/Advice/ClaudeUsageStore.h"

#include "UsageClaudeStandIn.h"
#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The tables give their times in seconds after this instant, and an expected reading carries it as
// the time of its check.
const QDateTime usageTestStart = QDateTime::fromString(QStringLiteral("2026-03-02T09:00:00Z"), Qt::ISODate);

// A store over the stand-in `claude` and a clock the test sets; it counts the checks it
// starts.
struct UsageStoreFixture {
    std::shared_ptr<UsageClaudeStandIn> claude = std::make_shared<UsageClaudeStandIn>();
    QDateTime now = usageTestStart;
    // `claude` and `now` have to be declared above the store, whose initializer uses both. The
    // clock captures `this`, so a fixture must stay where it was built and not be copied or moved.
    ClaudeUsageStore store {claude->cli(claude), nullptr, [this] { return now; }};
    int checks = 0;

    UsageStoreFixture()
    {
        // The signal comes when a check begins and again when it ends; asking isChecking counts
        // only the beginning.
        QObject::connect(&store, &ClaudeUsageStore::isCheckingChanged, &store, [this] {
            if (store.isChecking())
                ++checks;
        });
    }

    // A time-out here records a failure but leaves only this function, so the calling test goes
    // on.
    void finishCheck() { ASSERT_TRUE(waitUntil([&] { return !store.isChecking(); })); }
    // Refreshes `seconds` after the start and lets a check it starts end; whether it started one.
    bool refreshAt(int seconds, bool force)
    {
        now = usageTestStart.addSecs(seconds);
        // If the refresh starts nothing, isChecking is already false, finishCheck has nothing to
        // wait for and the count stays as it was.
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
    // One store goes through the rows in order, so each result depends on the last check started
    // above it. With the clock back at 100 the last check, at 370, lies 270 s ahead, which still
    // counts as too soon. The forced check at 100 becomes the new mark: 399 is 299 s after it and
    // 400 is 300 s after it.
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
    // Forced and 600 s later, this request passes the 300 s rule on both counts, so only the
    // running check can turn it away. No event loop runs between the two calls, so the first check
    // cannot have ended yet.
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
    // The loop takes over the timer, so this reference is used only while `loop` is alive.
    ManualDebounceTimer &sleep = *owned;
    auto loop = fixture.store.keepFresh(std::move(owned));
    EXPECT_EQ(fixture.checks, 1); // at once
    EXPECT_FALSE(sleep.isActive()); // the sleep begins after the check
    fixture.finishCheck();
    ASSERT_TRUE(waitUntil([&] { return sleep.isActive(); }));
    EXPECT_EQ(sleep.delay(), std::chrono::seconds(300));

    // The clock moves before the timer fires, because the turn asks the store's clock whether 300
    // s have passed. The count is read right after fire(), so the turn has to start its check
    // within that call.
    fixture.now = usageTestStart.addSecs(300);
    sleep.fire();
    EXPECT_EQ(fixture.checks, 2);
    fixture.finishCheck();
    ASSERT_TRUE(waitUntil([&] { return sleep.isActive(); }));

    // A check that another caller started a minute before the turn skips it; the loop
    // sleeps again.
    fixture.now = usageTestStart.addSecs(540);
    // Only 240 s have passed since the check at 300, so this one has to be forced.
    fixture.store.refresh(true, fixture.now);
    fixture.finishCheck();
    fixture.now = usageTestStart.addSecs(600);
    sleep.fire();
    // The turn at 600 comes 60 s after the check at 540, so the third check is still the forced
    // one.
    EXPECT_EQ(fixture.checks, 3);
    ASSERT_TRUE(waitUntil([&] { return sleep.isActive(); }));
    // One sleep followed the first check, one the second and one the skipped turn.
    EXPECT_EQ(sleep.starts(), 3);

    // Leaving during a check: the check ends and is stored, and no turn follows.
    fixture.now = usageTestStart.addSecs(900);
    // 360 s after the check at 540, so this turn does start a check, the fourth.
    sleep.fire();
    EXPECT_TRUE(fixture.store.isChecking());
    loop.reset();
    fixture.finishCheck();
    EXPECT_EQ(fixture.store.problem(), ClaudeCLIError::notInstalled());
    // Gives a further turn the chance to show itself before the count is read: the checks at 0,
    // 300, 540 and 900 make four.
    runEventLoop(50);
    EXPECT_EQ(fixture.checks, 4);
}

namespace {

using UsageFailure = ClaudeCLIError::Kind;
// One check's outcome: a reading of 42 % and 80 % on the max plan, or a failure.
using UsageStep = std::optional<UsageFailure>;
// An empty step stands for success, so `if (step)` in checkUsageStoreWith is true only for a
// failure.
constexpr UsageStep usageReading = std::nullopt;

// The second window has no reset time, so the line leaves `resets_at` out and the store has to
// report std::nullopt for it.
const QByteArray usageStoreReading = usageResponseLine(UsageWindow {42, QStringLiteral("2026-03-02T12:00:00Z")},
                                                       UsageWindow {80, {}}, QStringLiteral("max"));

// Forcing the refresh lets several steps run at one clock time; unforced, the 300 s rule would
// drop all but the first. A reading after "not installed" works because answerOutput also sets
// `installed` again.
void checkUsageStoreWith(UsageStoreFixture &fixture, UsageStep step)
{
    if (step)
        failUsageChecks(*fixture.claude, *step);
    else
        fixture.claude->answerOutput(usageStoreReading);
    fixture.store.refresh(true, fixture.now);
    fixture.finishCheck();
}

} // namespace

TEST(ClaudeUsageStore, OutcomesKeepOrClearTheReadingAndDecideWhetherTheCardShows)
{
    struct Case {
        const char *name;
        std::vector<UsageStep> steps;
        bool hasUsage;
        std::optional<UsageFailure> problem;
        bool shown;
    };
    // A time-out, an unreadable answer and a plain failure keep an earlier reading and show the
    // card even without one. Not installed and no limits drop the reading and hide the card, as
    // does a store that has checked nothing.
    const Case cases[] = {
        {"nothing checked yet", {}, false, std::nullopt, false},
        {"a reading", {usageReading}, true, std::nullopt, true},
        {"not installed", {UsageFailure::notInstalled}, false, UsageFailure::notInstalled, false},
        {"no limits", {UsageFailure::noLimits}, false, UsageFailure::noLimits, false},
        {"a time-out before any reading", {UsageFailure::timedOut}, false, UsageFailure::timedOut, true},
        {"an unreadable answer", {UsageFailure::unreadableAnswer}, false, UsageFailure::unreadableAnswer, true},
        {"a failure", {UsageFailure::failed}, false, UsageFailure::failed, true},
        {"a time-out keeps the numbers", {usageReading, UsageFailure::timedOut}, true, UsageFailure::timedOut, true},
        {"an unreadable answer keeps them", {usageReading, UsageFailure::unreadableAnswer}, true,
         UsageFailure::unreadableAnswer, true},
        {"a failure keeps them", {usageReading, UsageFailure::failed}, true, UsageFailure::failed, true},
        {"not installed clears them", {usageReading, UsageFailure::notInstalled}, false, UsageFailure::notInstalled,
         false},
        {"no limits clears them", {usageReading, UsageFailure::noLimits}, false, UsageFailure::noLimits, false},
        {"a reading clears the problem", {usageReading, UsageFailure::timedOut, usageReading}, true, std::nullopt,
         true},
        {"a time-out after no limits", {UsageFailure::noLimits, UsageFailure::timedOut}, false,
         UsageFailure::timedOut, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UsageStoreFixture fixture;
        for (const UsageStep &step : c.steps)
            checkUsageStoreWith(fixture, step);
        // Has to stop the test on a mismatch, since the reading is dereferenced below.
        ASSERT_EQ(fixture.store.usage().has_value(), c.hasUsage);
        if (c.hasUsage) {
            const ClaudeUsage expected {ClaudeUsage::Limit {42, QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC)},
                                        ClaudeUsage::Limit {80, std::nullopt}, QStringLiteral("max"), usageTestStart};
            EXPECT_EQ(*fixture.store.usage(), expected);
        }
        EXPECT_EQ(fixture.store.problem().has_value(), c.problem.has_value());
        // Only the kind is compared here, because the table holds no failure text; the text is
        // checked after the loop.
        if (c.problem && fixture.store.problem()) {
            EXPECT_EQ(fixture.store.problem()->kind, *c.problem);
        }
        EXPECT_EQ(fixture.store.isShown(), c.shown);
        EXPECT_FALSE(fixture.store.isChecking());
    }
    UsageStoreFixture failing;
    checkUsageStoreWith(failing, UsageFailure::failed);
    EXPECT_EQ(failing.store.problem(), ClaudeCLIError::failed(QStringLiteral("Rate limited")));
}

TEST(ClaudeUsageStore, SignalsOnlyRealChanges)
{
    struct Step {
        const char *name;
        int atSeconds;
        UsageStep outcome;
        int usageSignals;
        int problemSignals;
    };
    // The rows build on each other. The time of the check is part of a reading, so the same 42 %
    // and 80 % read at 60 instead of 0 count as a change. "Not installed" follows a good reading,
    // so it both drops the reading and sets a problem; "no limits" then finds no reading left to
    // drop and changes only the problem.
    const Step steps[] = {
        {"first reading", 0, usageReading, 1, 0},
        {"the same reading at the same time", 0, usageReading, 0, 0},
        {"the same figures checked later", 60, usageReading, 1, 0},
        {"a time-out keeps the reading", 60, UsageFailure::timedOut, 0, 1},
        {"the same time-out again", 60, UsageFailure::timedOut, 0, 0},
        {"another failure", 60, UsageFailure::failed, 0, 1},
        {"a reading equal to the kept one ends the problem", 60, usageReading, 0, 1},
        {"not installed", 60, UsageFailure::notInstalled, 1, 1},
        {"not installed again", 60, UsageFailure::notInstalled, 0, 0},
        {"no limits", 60, UsageFailure::noLimits, 0, 1},
    };
    UsageStoreFixture fixture;
    QSignalSpy usage(&fixture.store, &ClaudeUsageStore::usageChanged);
    QSignalSpy problem(&fixture.store, &ClaudeUsageStore::problemChanged);
    QSignalSpy checking(&fixture.store, &ClaudeUsageStore::isCheckingChanged);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Emptied for each row, so the counts below belong to that row alone.
        usage.clear();
        problem.clear();
        checking.clear();
        fixture.now = usageTestStart.addSecs(step.atSeconds);
        checkUsageStoreWith(fixture, step.outcome);
        EXPECT_EQ(usage.count(), step.usageSignals);
        EXPECT_EQ(problem.count(), step.problemSignals);
        EXPECT_EQ(checking.count(), 2); // on, then off
    }
    // A refresh that starts nothing says nothing.
    checking.clear();
    // The clock still stands at the time of the last check, so the 300 s rule turns this request
    // away.
    fixture.store.refresh(false, fixture.now);
    EXPECT_EQ(checking.count(), 0);
}
