#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <type_traits>
#include <utility>

// Continuing a QFuture on the thread of a QObject, as QFuture::then(context, function) does,
// for futures that may finish after the object has gone. Qt 6.4 asserts that the context
// still exists when the future finishes (a debug build aborts there), reads it unguarded on
// the finishing thread, and lets a second then() on one future replace the first; here the
// continuation is dropped with its context and its future cancelled, the finishing thread
// never touches the context, and any number of continuations may wait for one future.
namespace quorvel {

namespace continuation {

template<typename T, typename Function>
struct ContinuationResult {
    using type = std::invoke_result_t<Function, T>;
};

template<typename Function>
struct ContinuationResult<void, Function> {
    using type = std::invoke_result_t<Function>;
};

} // namespace continuation

// Runs `function` with the future's result (nothing for QFuture<void>) on `context`'s thread
// once `future` has finished, always from the event loop, never inside this call. The
// returned future gives what `function` returns (a QFuture result can be unwrapped); it is
// cancelled when `future` is cancelled or ends without a result, or when `context` is gone
// by then. Call it on the context's own thread.
template<typename T, typename Function>
auto continueOn(QObject *context, QFuture<T> future, Function function)
{
    using Result = typename continuation::ContinuationResult<T, Function>::type;
    QPromise<Result> promise;
    promise.start();
    QFuture<Result> continued = promise.future();
    Q_ASSERT(!context || context->thread() == QThread::currentThread());
    if (!context) {
        promise.future().cancel();
        promise.finish();
        return continued;
    }
    // The watcher is the context's child and hears of the future's end through the future's
    // own lock: destroying the context destroys the watcher and the connection that holds
    // the promise, which, left unfinished, cancels its future.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, promise = std::move(promise), function = std::move(function)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> finished = watcher->future();
                         bool hasResult = !finished.isCanceled();
                         if constexpr (!std::is_void_v<T>)
                             hasResult = hasResult && finished.resultCount() > 0;
                         if (!hasResult) {
                             promise.future().cancel();
                         } else if constexpr (std::is_void_v<Result>) {
                             if constexpr (std::is_void_v<T>)
                                 function();
                             else
                                 function(finished.result());
                         } else {
                             if constexpr (std::is_void_v<T>)
                                 promise.addResult(function());
                             else
                                 promise.addResult(function(finished.result()));
                         }
                         promise.finish();
                     });
    watcher->setFuture(future);
    return continued;
}

} // namespace quorvel
