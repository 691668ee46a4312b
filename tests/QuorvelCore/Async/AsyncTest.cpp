/*
 * Checks that work done off the caller's thread reports back through the event loop, and only to a
 * receiver that still exists. The first tests run real child processes and Git inspections and
 * hand their futures to onFinished with a QObject as context. The later ones drive LoadCoalescer
 * with promises the test finishes by hand, so the order of requests, ends and deliveries is exact.
 * Results arrive only while events are processed, which is why the tests wait with an event loop
 * before they look.
 */
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/Async/AsyncProcesses.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "support/ManualDebounceTimer.h"
#include "support/TempGitRepository.h"

#include <QEventLoop>
#include <QPromise>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel {
namespace {

const QString root = QStringLiteral("/");

TEST(AsyncTest, TheCallersThreadKeepsRunningWhileAChildSleeps)
{
    const AsyncProcesses processes(std::make_shared<SystemProcessRunner>());
    QObject page;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    QEventLoop loop;
    std::optional<ProcessOutcome> outcome;
    QThread *continuedOn = nullptr;
    // The page is the context: the callback has to run on its thread, which is also the thread of
    // the loop it quits. The locals captured by reference stay valid because loop.exec() keeps
    // this frame alive.
    async::onFinished(processes.run(QStringLiteral("/bin/sleep"), {QStringLiteral("2")}, {}, root, 20), &page,
                      [&](const ProcessOutcome &result) {
                          outcome = result;
                          continuedOn = QThread::currentThread();
                          loop.quit();
                      });
    // A run that never reports back ends the loop here, and the test then fails at the empty
    // outcome instead of hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(outcome && outcome->hasValue());
    EXPECT_EQ((*outcome)->exitCode, 0);
    EXPECT_EQ(continuedOn, page.thread());
    // Forty ticks fit in two seconds; a blocked thread would have given one or two.
    EXPECT_GE(ticks, 20);
}

TEST(AsyncTest, AContextDestroyedBeforeTheRunEndsGetsNoCall)
{
    const AsyncProcesses processes(std::make_shared<SystemProcessRunner>());
    test::TempGitRepository repository;
    repository.commitAll(QStringLiteral("first"));
    const AsyncGit git(std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(),
                                                      QStringLiteral("/usr/bin/git"), 30));

    auto page = std::make_unique<QObject>();
    int calls = 0;
    // The child sleeps for 0.3 seconds so that it is still running when the page is destroyed a
    // few lines below.
    const QFuture<ProcessOutcome> run =
        processes.run(QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}, {}, root, 20);
    const QFuture<GitInspection> inspection = git.inspect(repository.path());
    async::onFinished(run, page.get(), [&](const ProcessOutcome &) { ++calls; });
    async::onFinished(inspection, page.get(), [&](const GitInspection &) { ++calls; });
    page.reset();
    // The futures are asked directly, since the callbacks that would report their end are expected
    // never to run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished() && inspection.isFinished(); }, 20000));
    // A finished future does not prove that no call is still on its way. Without this wait the
    // zero below could just mean "not yet".
    QTest::qWait(100);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(inspection.result().isRepository()) << "the work itself still ran to its end";

    // A living context gets its call, also for a future that had finished already.
    QObject living;
    async::onFinished(inspection, &living, [&](const GitInspection &) { ++calls; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
}

TEST(AsyncTest, GroupOperationsOverAProjectsFolders)
{
    test::TempGitRepository repository;
    repository.commitAll(QStringLiteral("first"), 1700000000);
    // Written after the commit and never added, so it is the one untracked file counted at the
    // end.
    repository.write(QStringLiteral("new.txt"), "x");
    const AsyncGit git(std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(),
                                                      QStringLiteral("/usr/bin/git"), 30));
    const ProjectFolder main{QUuid::createUuid(), QStringLiteral("main"), repository.path(), {}, {}, {}};
    QObject page;
    std::optional<GitInspection> combined;
    async::onFinished(git.inspectCombined({main}, main.id), &page, [&](const GitInspection &result) { combined = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return combined.has_value(); }, 20000));
    ASSERT_TRUE(combined->isRepository());
    EXPECT_EQ(combined->snapshot()->untrackedCount, 1);
}

// Loads whose ends the test decides.
struct ControlledLoads {
    // In the order the loads began, so an index names a load. QPromise can't be copied and a QList
    // needs copyable elements, hence the shared pointers. They also keep each load open: a promise
    // destroyed unfinished would cancel its future.
    QList<std::shared_ptr<QPromise<int>>> started;
    QList<int> delivered;

    // Both callbacks capture this object, so it must outlive every load and delivery. The tests
    // delete only the page, never the coalescer.
    LoadCoalescer<int> *make(QObject *page)
    {
        return new LoadCoalescer<int>(
            [this] {
                auto promise = std::make_shared<QPromise<int>>();
                promise->start();
                started.append(promise);
                return promise->future();
            },
            [this](const int &value) { delivered.append(value); }, page);
    }

    // Ends load `index` with `value` (or without one) and lets its end arrive.
    void end(qsizetype index, std::optional<int> value)
    {
        // The result has to go in before finish(), because a finished promise takes no more
        // results. Cancelling first gives a load that ends with nothing to deliver.
        if (value)
            started[index]->addResult(*value);
        else
            started[index]->future().cancel();
        started[index]->finish();
        // The end of a future reaches its receiver through the event loop, so the wait is what
        // makes the delivery, and the start of a queued load, visible to the caller.
        QTest::qWait(20);
    }
};

TEST(LoadCoalescerTest, RequestsDuringALoadShareOneMoreLoad)
{
    QObject page;
    ControlledLoads loads;
    LoadCoalescer<int> *load = loads.make(&page);

    load->request();
    // No events have run yet, so the first request starts its load directly.
    ASSERT_EQ(loads.started.size(), 1);
    for (int i = 0; i < 3; ++i)
        load->request();
    EXPECT_EQ(loads.started.size(), 1) << "one load at a time";
    loads.end(0, 1);
    EXPECT_EQ(loads.delivered, QList<int>{1});
    EXPECT_EQ(loads.started.size(), 2) << "exactly one more load for the three requests";
    loads.end(1, 2);
    EXPECT_EQ(loads.delivered, (QList<int>{1, 2}));
    EXPECT_EQ(loads.started.size(), 2);
    EXPECT_FALSE(load->isLoading());

    // A load that ends without a result still lets the queued one run.
    load->request();
    // The request before this one starts load 2 and this one is queued behind it. Ending load 2
    // without a value must start load 3 and leave the delivered list as it was.
    load->request();
    loads.end(2, std::nullopt);
    EXPECT_EQ(loads.started.size(), 4);
    loads.end(3, 4);
    EXPECT_EQ(loads.delivered, (QList<int>{1, 2, 4}));
}

TEST(LoadCoalescerTest, AStaleResultIsDroppedAndAClosedPageGetsNothing)
{
    auto page = std::make_unique<QObject>();
    ControlledLoads loads;
    LoadCoalescer<int> *load = loads.make(page.get());

    load->request();
    load->requestFresh(); // what the page shows changed while the first load ran
    loads.end(0, 1);
    EXPECT_TRUE(loads.delivered.isEmpty()) << "the first load's result belongs to what was shown before";
    // The fresh request did not interrupt load 0 or run beside it; its own load began only when
    // load 0 ended.
    ASSERT_EQ(loads.started.size(), 2);
    loads.end(1, 2);
    EXPECT_EQ(loads.delivered, QList<int>{2});

    load->request();
    page.reset();
    // The promise outlives the page, so load 2 can still finish with a value, but nobody is left
    // to receive it.
    loads.end(2, 3);
    EXPECT_EQ(loads.delivered, QList<int>{2});
}

TEST(LoadCoalescerTest, APageClosedByItsOwnDeliveryStartsNothingMore)
{
    // The result says the page has nothing left to show, and the page goes at once.
    auto *page = new QObject;
    QList<std::shared_ptr<QPromise<int>>> started;
    // The delivery deletes the page in the middle of the coalescer's own work. After that call
    // returns, the coalescer must not go on to the queued request.
    auto *load = new LoadCoalescer<int>(
        [&] {
            auto promise = std::make_shared<QPromise<int>>();
            promise->start();
            started.append(promise);
            return promise->future();
        },
        [&](const int &) { delete page; }, page);
    load->request();
    load->request(); // queued behind the running load
    started[0]->addResult(1);
    started[0]->finish();
    QTest::qWait(20);
    EXPECT_EQ(started.size(), 1);
}

TEST(LoadCoalescerTest, SpacedLoadsStartNoSoonerThanTheSpacingAfterThePreviousStart)
{
    QObject page;
    ControlledLoads loads;
    LoadCoalescer<int> *load = loads.make(&page);
    auto owned = std::make_unique<test::ManualDebounceTimer>();
    // The coalescer takes over the timer. This plain pointer lets the test fire it by hand, so no
    // real second passes.
    test::ManualDebounceTimer *spacing = owned.get();
    load->setSpacing(std::chrono::milliseconds(1000), std::move(owned));

    load->request();
    ASSERT_EQ(loads.started.size(), 1);
    // The spacing is armed when a load starts and not when it ends, so a long load uses up its own
    // waiting time.
    EXPECT_TRUE(spacing->isActive());
    EXPECT_EQ(spacing->delay(), std::chrono::milliseconds(1000));
    for (int i = 0; i < 20; ++i)
        load->request();
    loads.end(0, 1);
    EXPECT_EQ(loads.delivered, QList<int>{1});
    EXPECT_EQ(loads.started.size(), 1) << "the queued load waits for the spacing";
    EXPECT_TRUE(load->isQueued());
    spacing->fire();
    ASSERT_EQ(loads.started.size(), 2) << "exactly one more load for the twenty requests";
    loads.end(1, 2);
    EXPECT_EQ(loads.started.size(), 2);

    // A request soon after a short load waits as well; once the spacing has passed during a
    // load, the queued one starts as soon as that load ends.
    load->request();
    // Nothing is loading, but the spacing that began with load 1 has not fired, so the request is
    // held back.
    EXPECT_EQ(loads.started.size(), 2);
    spacing->fire();
    ASSERT_EQ(loads.started.size(), 3);
    load->request();
    // Two things hold a queued load back, the running load and the spacing. Firing removes only
    // the second, so load 3 starts when load 2 ends.
    spacing->fire();
    EXPECT_EQ(loads.started.size(), 3) << "one load at a time";
    loads.end(2, 3);
    ASSERT_EQ(loads.started.size(), 4);
    EXPECT_EQ(loads.delivered, (QList<int>{1, 2, 3}));

    // A change of what is shown waits for no spacing, during a load or after one.
    load->request();
    load->requestFresh();
    // The spacing of load 3 is still running, which shows that load 4 starts in spite of it and
    // not because it had passed.
    EXPECT_TRUE(spacing->isActive());
    loads.end(3, 4);
    ASSERT_EQ(loads.started.size(), 5) << "the fresh load starts when the running one ends";
    EXPECT_EQ(loads.delivered, (QList<int>{1, 2, 3})) << "the running load's result was stale";
    loads.end(4, 5);
    load->request();
    EXPECT_EQ(loads.started.size(), 5);
    load->requestFresh();
    // With no load running, the fresh request starts load 5 on the spot, although the spacing of
    // load 4 is active. It also takes over the request waiting from just before.
    ASSERT_EQ(loads.started.size(), 6);
    loads.end(5, 6);
    EXPECT_EQ(loads.started.size(), 6) << "the waiting request was served by the fresh load";
    // Value 4 is missing because load 3 was already stale when it ended.
    EXPECT_EQ(loads.delivered, (QList<int>{1, 2, 3, 5, 6}));
    EXPECT_FALSE(load->isQueued());
}

} // namespace
} // namespace quorvel
