/*
 * Tests SmartScheduleLoop in three parts: the rule for when today's list is done, the cycle that
 * rescans projects and then plans, and the sleep between cycles. The rule is called directly with
 * a function that gives each task's state. The cycle tests build a loop over a real state but swap
 * its scan and planning steps for recorders, so a test reads from two lists what a cycle did. Time
 * comes in as arguments or through replaced clocks and a hand-fired timer, so five minutes or an
 * hour pass without waiting.
 */
#include "AppStateFixture.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/SmartScheduleLoop.h"
#include "QuorvelCore/Advice/SmartSchedule.h"

#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QPromise>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;

namespace {

using ClaudeAdvice::ScheduleItem;

TEST(SmartScheduleLoop, TodayIsDoneOnlyWhenNoTodayItemIsOpen)
{
    // Task texts name their state; the week is never looked at.
    const auto state = [](const ScheduleItem &item) {
        return item.task == u"open"   ? ScheduleTaskState::open
               : item.task == u"done" ? ScheduleTaskState::done
                                      : ScheduleTaskState::gone;
    };
    const auto plan = [](const QStringList &today, const QStringList &week) {
        ClaudeAdvice::Plan made;
        for (const QString &task : today)
            made.today.append({std::nullopt, QStringLiteral("P"), task, true, {}, {}});
        for (const QString &task : week)
            made.week.append({std::nullopt, QStringLiteral("P"), task, true, {}, {}});
        return made;
    };
    struct Row {
        QStringList today;
        QStringList week;
        bool done;
    };
    // An empty today is not done, even with a finished week task. In the third row "done" and
    // "gone" both count as not open, and the open week task is ignored; in the fourth a single
    // open task among others is enough for false.
    const Row rows[] = {
        {{}, {}, false},
        {{}, {"done"}, false},
        {{"done", "gone"}, {"open"}, true},
        {{"done", "open", "gone"}, {}, false},
        {{"open"}, {}, false},
    };
    EXPECT_FALSE(SmartScheduleLoop::todayIsDone(nullptr, state)) << "no plan";
    for (const Row &row : rows) {
        const ClaudeAdvice::Plan made = plan(row.today, row.week);
        EXPECT_EQ(SmartScheduleLoop::todayIsDone(&made, state), row.done) << row.today.join(',').toStdString();
    }
}

// A state with automatic planning on, projects A, B and a C whose folder is gone, and a
// loop whose scans and planning calls are recorded.
struct RecordedLoop {
    AppStateFixture fixture;
    AppState *state = nullptr;
    std::unique_ptr<SmartScheduleLoop> loop;
    QStringList scans;
    QList<std::pair<bool, QDateTime>> plans;
    QUuid a, b, c;

    RecordedLoop()
    {
        state = &fixture.make();
        const auto add = [&](const QString &name) {
            const QUuid id = fixture.library->addProject(fixture.data.mkdir(name)).projectID;
            fixture.library->updateProject(id, [&](Project &p) { p.name = name; });
            return id;
        };
        a = add(QStringLiteral("A"));
        b = add(QStringLiteral("B"));
        c = add(QStringLiteral("C"));
        // The folder goes only after the project was added, so the library has to look at the disk
        // again before it knows C is unusable.
        QDir(fixture.data.filePath("C")).removeRecursively();
        fixture.library->refreshFolderAvailability(c);
        setAutomatic(true);
        loop = std::make_unique<SmartScheduleLoop>(*state);
        // Both recorders answer with a finished future, so a cycle never waits on them. Nothing is
        // really scanned either, which leaves every planned task without a known state.
        loop->setScan([this](const Project &project) {
            scans.append(project.name);
            return QtFuture::makeReadyFuture();
        });
        loop->setPlanIfDue([this](bool todayIsDone, const QDateTime &now) {
            plans.append({todayIsDone, now});
            return QtFuture::makeReadyFuture();
        });
    }

    void setAutomatic(bool on)
    {
        // Reads the whole layout and changes one field, so the other layout settings survive the
        // write.
        PageLayout layout = state->pageLayout();
        layout.smartScheduleAutomatic = on;
        state->setPageLayout(layout);
    }
    void plan(const std::optional<QUuid> &id, const QString &name, const QString &task, bool today)
    {
        state->advice().addToSchedule({id, name, task, true, {}, {}}, today);
    }
};

TEST(SmartScheduleLoop, ACycleRescansTodaysProjectsAtMostEveryFiveMinutesThenPlans)
{
    RecordedLoop recorded;
    // Two tasks of B, then A, C (folder gone), a project by name only, and one nobody has.
    recorded.plan(recorded.b, "B", "b1", true);
    // The id decides here, not the name: "renamed" still leads to project A.
    recorded.plan(recorded.a, "renamed", "a1", true);
    recorded.plan(recorded.b, "B", "b2", true);
    recorded.plan(recorded.c, "C", "c1", true);
    recorded.plan(std::nullopt, "A", "a2", true);
    // Neither an unknown id nor the week's entry below may add a scan to the expected A and B.
    recorded.plan(QUuid::createUuid(), "B", "x", true);
    recorded.plan(std::nullopt, "B", "week only", false);
    const QDateTime t0(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    SmartScheduleLoop &loop = *recorded.loop;

    // The first argument is the wall time handed to planning; the second is the clock in seconds
    // that rescans are measured on.
    ASSERT_TRUE(finish(loop.runCycle(t0, 1000)));
    EXPECT_EQ(recorded.scans, (QStringList {"A", "B"})) << "each usable project once, in library order";
    ASSERT_EQ(recorded.plans.size(), 1);
    EXPECT_EQ(recorded.plans.last(), std::pair(false, t0)) << "unscanned tasks count as open";
    EXPECT_EQ(loop.lastRescan(), 1000.0);

    // Off: nothing at all; on again, the rescan time is where it was.
    recorded.setAutomatic(false);
    // A cycle while off must not move the rescan time: had it become 1060, the cycle at 1300 would
    // be only 240 s later and would not scan.
    ASSERT_TRUE(finish(loop.runCycle(t0.addSecs(60), 1060)));
    EXPECT_EQ(recorded.plans.size(), 1);
    recorded.setAutomatic(true);
    // 1299.5 - 1000 = 299.5 s, so the scan is skipped, yet planning still runs.
    ASSERT_TRUE(finish(loop.runCycle(t0.addSecs(120), 1299.5)));
    EXPECT_EQ(recorded.scans.size(), 2) << "less than 300 s since the last rescan";
    ASSERT_EQ(recorded.plans.size(), 2);
    EXPECT_EQ(recorded.plans.last().second, t0.addSecs(120));

    // 1300 - 1000 is exactly 300 s, which already counts as due.
    ASSERT_TRUE(finish(loop.runCycle(t0.addSecs(180), 1300)));
    EXPECT_EQ(recorded.scans, (QStringList {"A", "B", "A", "B"}));
    EXPECT_EQ(loop.lastRescan(), 1300.0);
    EXPECT_EQ(recorded.plans.size(), 3);
}

TEST(SmartScheduleLoop, SleepsAMinuteOnTheBootClockAfterEachCycleEnds)
{
    RecordedLoop recorded;
    recorded.plan(recorded.a, "A", "a1", true);
    SmartScheduleLoop &loop = *recorded.loop;
    // The loop takes ownership below; the raw pointer stays usable only while the loop keeps this
    // timer.
    auto *timer = new test::ManualDebounceTimer;
    loop.setSleepTimer(std::unique_ptr<DebounceTimer>(timer));
    QDateTime wall(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    double boot = 5000;
    loop.setClocks([&] { return wall; }, [&] { return boot; });
    // An unfinished promise keeps the first cycle inside its planning step. The planning function
    // captures the pointer by reference, so replacing it later changes what the next cycle waits
    // for.
    auto held = std::make_shared<QPromise<void>>();
    held->start();
    loop.setPlanIfDue([&](bool, const QDateTime &now) {
        recorded.plans.append({false, now});
        return held->future();
    });

    loop.start();
    ASSERT_TRUE(test::waitUntil([&] { return recorded.plans.size() == 1; })) << "the first cycle runs at once";
    EXPECT_EQ(recorded.scans, QStringList {"A"});
    const QFuture<void> running = loop.runCycle(wall, boot);
    // Gives a wrongly started second cycle time to show itself before the count is checked.
    test::runEventLoop(50);
    EXPECT_EQ(recorded.plans.size(), 1) << "one cycle at a time";
    EXPECT_FALSE(timer->isActive()) << "the sleep starts when the cycle ends";

    held->finish();
    ASSERT_TRUE(finish(running));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->delay(), std::chrono::milliseconds(60000));

    // A wake after a long suspend: the boot clock moved on, so the projects are rescanned.
    held = std::make_shared<QPromise<void>>();
    // Finished before the timer fires, so the second cycle runs through without being held.
    held->start();
    held->finish();
    wall = wall.addSecs(3600);
    boot += 3600;
    timer->fire();
    // The timer being active again marks the end of the second cycle, so the checks below see its
    // complete result.
    ASSERT_TRUE(test::waitUntil([&] { return timer->isActive(); }));
    ASSERT_EQ(recorded.plans.size(), 2);
    EXPECT_EQ(recorded.plans.last().second, wall);
    EXPECT_EQ(recorded.scans, (QStringList {"A", "A"}));
    EXPECT_EQ(timer->starts(), 2);
}

} // namespace
