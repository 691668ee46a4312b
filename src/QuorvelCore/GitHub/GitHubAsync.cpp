/*
 * Supplies the system's UTC clock and a cancellable sleep built on a QTimer. The sleep can be
 * asked for on one thread and cancelled from another, so both the timer and the end of the wait
 * are handed to the application's main thread, whose event loop must be running.
 */
#include "QuorvelCore/GitHub/GitHubAsync.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace quorvel {

GitHubClock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

GitHubSleep monotonicSleep()
{
    return [](std::chrono::milliseconds duration, const CancellationToken &cancellation) {
        // Shared by the timer's and the token's callbacks. `done` needs no lock, as finish runs on
        // the main thread alone.
        struct Wait {
            QPromise<GitHubResult<std::monostate>> promise;
            bool done = false;
            CancellationToken::Subscription subscription;
            void finish(GitHubResult<std::monostate> result)
            {
                // Timeout and cancellation can both be queued; the first wins, and a promise must
                // finish only once.
                if (std::exchange(done, true))
                    return;
                subscription.reset();
                promise.addResult(std::move(result));
                promise.finish();
            }
        };
        auto wait = std::make_shared<Wait>();
        wait->promise.start();
        QFuture<GitHubResult<std::monostate>> future = wait->promise.future();
        QObject *home = QCoreApplication::instance();
        QMetaObject::invokeMethod(home, [home, wait, duration, cancellation] {
            auto *timer = new QTimer(home);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            // A timer counts at most 2^31 − 1 ms: a longer wait runs in several rounds.
            const QDeadlineTimer deadline(duration, Qt::PreciseTimer);
            // For example, 2,592,000,000 ms (30 days) takes a round of 2,147,483,647 ms and one of
            // 444,516,353 ms.
            const auto round = [deadline] {
                return std::chrono::milliseconds(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
            };
            QObject::connect(timer, &QTimer::timeout, timer, [wait, timer, deadline, round] {
                if (!deadline.hasExpired()) {
                    timer->start(round());
                    return;
                }
                wait->finish(std::monostate());
                timer->deleteLater();
            });
            wait->subscription = cancellation.subscribe([wait, timer] {
                // Queued even on the main thread, so finish never runs before the subscription is
                // stored.
                QMetaObject::invokeMethod(timer, [wait, timer] {
                    wait->finish(unexpected(GitHubError(URLError::cancelledError())));
                    timer->deleteLater();
                }, Qt::QueuedConnection);
            });
            if (!wait->done)
                timer->start(round());
        }, Qt::AutoConnection);
        return future;
    };
}

} // namespace quorvel
