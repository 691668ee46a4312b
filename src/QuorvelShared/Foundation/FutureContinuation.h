#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <type_traits>
#include <utility>

// Continuing a QFuture on the thread of a QObject, as QFuture::then(context, function) does,
// for futures that may finish after the object has gone. Qt 6.4 asserts that the context
// still exists when the future finishes (a debug build aborts there); here the continuation
// is then dropped and the future it would have given is cancelled.
namespace quorvel {

namespace detail {

template<typename T, typename Function>
struct ContinuationResult {
    using type = std::invoke_result_t<Function, T>;
};

template<typename Function>
struct ContinuationResult<void, Function> {
    using type = std::invoke_result_t<Function>;
};

} // namespace detail

// Runs `function` with the future's result (nothing for QFuture<void>) on `context`'s thread
// once `future` has finished: at once when that is the calling thread, else through its event
// loop. The returned future gives what `function` returns (a QFuture result can be unwrapped);
// it is cancelled when `future` is cancelled or `context` is gone by then.
template<typename T, typename Function>
auto continueOn(QObject *context, QFuture<T> future, Function function)
{
    using Result = typename detail::ContinuationResult<T, Function>::type;
    QPromise<Result> promise;
    promise.start();
    QFuture<Result> continued = promise.future();
    // The promise travels with the work: a call posted to a context that goes first is
    // dropped with it, and the promise, left unfinished, cancels its future.
    const auto deliver = [guard = QPointer<QObject>(context)](QPromise<Result> &promise, auto run) {
        if (!guard) {
            promise.future().cancel();
            promise.finish();
            return;
        }
        QMetaObject::invokeMethod(guard.data(), [promise = std::move(promise), run = std::move(run)]() mutable {
            if constexpr (std::is_void_v<Result>)
                run();
            else
                promise.addResult(run());
            promise.finish();
        });
    };
    if constexpr (std::is_void_v<T>) {
        future.then([deliver, promise = std::move(promise), function = std::move(function)]() mutable {
            deliver(promise, std::move(function));
        });
    } else {
        future.then([deliver, promise = std::move(promise), function = std::move(function)](T value) mutable {
            deliver(promise, [function = std::move(function), value = std::move(value)]() mutable {
                return function(std::move(value));
            });
        });
    }
    return continued;
}

} // namespace quorvel
