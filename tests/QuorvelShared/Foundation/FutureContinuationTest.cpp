#include "QuorvelShared/Foundation/FutureContinuation.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;

namespace {

bool finishes(const auto &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

// A future that another thread finishes.
template<typename T>
QFuture<T> finishedElsewhere(std::function<void(QPromise<T> &)> finish)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QThread *thread = QThread::create([promise, finish] {
        finish(*promise);
        promise->finish();
    });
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
    cancelled.finish();
    ASSERT_TRUE(finishes(dropped));
    EXPECT_TRUE(dropped.isCanceled());
    EXPECT_FALSE(ran);
}
