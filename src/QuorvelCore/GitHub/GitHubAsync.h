#pragma once

#include "QuorvelCore/GitHub/CancellationToken.h"
#include "QuorvelCore/GitHub/GitHubError.h"

#include <QDateTime>
#include <QFuture>

#include <chrono>
#include <functional>

// The asynchronous vocabulary of the GitHub service: results as QFutures of
// GitHubResult values (failures are values, never exceptions), the injectable clock and
// the sleep that waiting operations take.
namespace quorvel {

template<typename T>
QFuture<GitHubResult<T>> readyResult(GitHubResult<T> result)
{
    return QtFuture::makeReadyFuture(std::move(result));
}

template<typename T>
QFuture<GitHubResult<T>> failedResult(GitHubError error)
{
    return QtFuture::makeReadyFuture(GitHubResult<T>(unexpected(std::move(error))));
}

// Runs `next` with the value of a successful `future` and passes a failure on unchanged.
// `next` returns QFuture<GitHubResult<U>>; it runs on the thread that finished `future`.
template<typename T, typename Next>
auto andThen(QFuture<GitHubResult<T>> future, Next next)
{
    using Chained = std::invoke_result_t<Next, T>;
    return future
        .then([next = std::move(next)](GitHubResult<T> result) mutable -> Chained {
            if (!result) {
                using U = std::decay_t<decltype(std::declval<Chained>().result())>;
                return QtFuture::makeReadyFuture(U(unexpected(result.error())));
            }
            return next(std::move(result).value());
        })
        .unwrap();
}

// The time now; tests pass a clock of their own.
using GitHubClock = std::function<QDateTime()>;
GitHubClock systemClock();

// Waits for a duration; fails (with a cancellation) only when the token is cancelled.
// May be called from any thread.
using GitHubSleep =
    std::function<QFuture<GitHubResult<std::monostate>>(std::chrono::milliseconds, const CancellationToken &)>;

// A sleep on a precise timer of the application's main thread (the monotonic clock).
GitHubSleep monotonicSleep();

} // namespace quorvel
