/*
 * Tests how continueOn hands the result of a future to a callback on the thread of a context
 * object, and what becomes of the returned future when that cannot happen. The source futures are
 * finished by another thread or by the test itself, and the test then waits with a running event
 * loop, so that queued callbacks can be delivered. The last test stops the finishing thread at
 * chosen copies and moves of the value and deletes the context meanwhile.
 */
#include "QuorvelShared/Foundation/FutureContinuation.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace quorvel;

namespace {

// Blocking on the future would stop this thread's event loop, which a callback queued for the
// context needs. qWaitFor handles events while it waits and gives up after ten seconds, so a
// future that never finishes fails the test instead of hanging it.
bool finishes(const auto &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

// A future that another thread finishes.
template<typename T>
QFuture<T> finishedElsewhere(std::function<void(QPromise<T> &)> finish)
{
    // Shared with the thread's function, which still needs the promise after this function has
    // returned.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QThread *thread = QThread::create([promise, finish] {
        finish(*promise);
        promise->finish();
    });
    // The QThread object lives in the calling thread, so it is freed when that thread handles the
    // deferred deletion. Nobody waits for it or deletes it by hand.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return promise->future();
}

} // namespace

TEST(FutureContinuation, RunsOnTheContextsThreadWithTheResult)
{
    QObject context;
    QThread *ranOn = nullptr;
    const QFuture<int> doubled = continueOn(&context, finishedElsewhere<int>([](QPromise<int> &p) { p.addResult(21); }), [&](int value) {
        ranOn = QThread::currentThread();
        return value * 2;
    });
    ASSERT_TRUE(finishes(doubled));
    EXPECT_EQ(doubled.result(), 42);
    EXPECT_EQ(ranOn, context.thread());

    // A void future, and a continuation that gives a future to unwrap.
    bool ran = false;
    // The callback itself returns a future, so without unwrap() the result would be a future
    // inside a future.
    const QFuture<QString> unwrapped =
        continueOn(&context, finishedElsewhere<void>([](QPromise<void> &) {}), [&] {
            ran = true;
            return QtFuture::makeReadyFuture(QStringLiteral("done"));
        }).unwrap();
    ASSERT_TRUE(finishes(unwrapped));
    EXPECT_TRUE(ran);
    EXPECT_EQ(unwrapped.result(), QStringLiteral("done"));
}

TEST(FutureContinuation, IsCancelledWhenTheContextGoesFirstOrTheFutureIsCancelled)
{
    bool ran = false;
    QPromise<int> late;
    late.start();
    auto context = std::make_unique<QObject>();
    const QFuture<void> orphaned = continueOn(context.get(), late.future(), [&](int) { ran = true; });
    // The callback is attached but the result is not there yet. Once the context is gone there is
    // no thread to run it on, and the returned future must end as cancelled instead of staying
    // unfinished.
    context.reset();
    late.addResult(1);
    late.finish();
    ASSERT_TRUE(finishes(orphaned));
    EXPECT_TRUE(orphaned.isCanceled());
    EXPECT_FALSE(ran);

    QObject alive;
    QPromise<int> cancelled;
    cancelled.start();
    const QFuture<void> dropped = continueOn(&alive, cancelled.future(), [&](int) { ran = true; });
    cancelled.future().cancel();
    // Cancelling alone does not make a future finished; the promise still has to finish.
    cancelled.finish();
    ASSERT_TRUE(finishes(dropped));
    EXPECT_TRUE(dropped.isCanceled());
    EXPECT_FALSE(ran);
}

TEST(FutureContinuation, EveryContinuationOfOneFutureGetsItsResult)
{
    // Cards of one page continue the page's one load each on their own.
    QObject first;
    QObject second;
    QPromise<int> shared;
    shared.start();
    int seenByFirst = 0;
    int seenBySecond = 0;
    // Both are attached before the result is there, so the second must not displace the first.
    const QFuture<void> a = continueOn(&first, shared.future(), [&](int value) { seenByFirst = value; });
    const QFuture<void> b = continueOn(&second, shared.future(), [&](int value) { seenBySecond = value; });
    shared.addResult(7);
    shared.finish();
    ASSERT_TRUE(finishes(a) && finishes(b));
    EXPECT_FALSE(a.isCanceled());
    EXPECT_FALSE(b.isCanceled());
    EXPECT_EQ(seenByFirst, 7);
    EXPECT_EQ(seenBySecond, 7);
}

namespace {

// A value whose copies and moves on the thread that finishes its future can be held up, so
// that the test can delete the context at any step of the handing over.
struct HeldValue {
    int value = 0;

    // Set per thread and only around finish(), so copies made elsewhere or while the result is
    // added are not counted.
    static inline thread_local bool finishing = false;
    static inline std::atomic<int> step{0};
    static inline std::atomic<int> holdAt{0};
    static inline QSemaphore *held = nullptr;
    static inline QSemaphore *release = nullptr;

    HeldValue() = default;
    explicit HeldValue(int v) : value(v) {}
    // Copying and moving each count as one step; the assignments do not.
    HeldValue(const HeldValue &other) : value(other.value) { pause(); }
    HeldValue(HeldValue &&other) noexcept : value(other.value) { pause(); }
    HeldValue &operator=(const HeldValue &) = default;
    HeldValue &operator=(HeldValue &&) noexcept = default;

    static void pause()
    {
        // The flag is tested first, so other threads do not advance the counter. At the chosen
        // step the thread reports that it is held and then sleeps until the test lets it go on.
        if (finishing && ++step == holdAt) {
            held->release();
            release->acquire();
        }
    }
};

} // namespace

TEST(FutureContinuation, AContextDeletedWhileAnotherThreadFinishesTheFutureIsNeverTouched)
{
    QSemaphore held;
    QSemaphore release;
    HeldValue::held = &held;
    HeldValue::release = &release;
    // Whichever step of the handing over the finishing thread is in when the context goes.
    for (int holdAt = 1; holdAt <= 6; ++holdAt) {
        HeldValue::step = 0;
        HeldValue::holdAt = holdAt;
        auto context = std::make_unique<QObject>();
        QPromise<HeldValue> promise;
        promise.start();
        bool ran = false;
        const QFuture<void> continued = continueOn(context.get(), promise.future(), [&](HeldValue) { ran = true; });
        std::atomic<bool> done = false;
        std::thread finisher([&] {
            promise.addResult(HeldValue(1));
            HeldValue::finishing = true;
            promise.finish();
            HeldValue::finishing = false;
            done = true;
        });
        // Ends when the finisher is held, or when it has run through because there were fewer
        // steps than holdAt. The short timeout lets the loop look at done again.
        while (!done && !held.tryAcquire(1, 10)) {
        }
        // This thread has handled no events since the finisher started, so even a callback already
        // queued cannot have run before the context goes.
        context.reset();
        release.release();
        finisher.join();
        ASSERT_TRUE(finishes(continued)) << holdAt;
        EXPECT_TRUE(continued.isCanceled()) << holdAt;
        EXPECT_FALSE(ran) << holdAt;
        release.tryAcquire(); // a release no step took
    }
}
