#include "QuorvelCore/GitHub/GitHubAsync.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTimer>

namespace quorvel {

GitHubClock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

GitHubSleep monotonicSleep()
{
    return [](std::chrono::milliseconds duration, const CancellationToken &cancellation) {
        struct Wait {
            QPromise<GitHubResult<std::monostate>> promise;
            bool done = false;
            CancellationToken::Subscription subscription;
            void finish(GitHubResult<std::monostate> result)
            {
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
            QObject::connect(timer, &QTimer::timeout, timer, [wait, timer] {
                wait->finish(std::monostate());
                timer->deleteLater();
            });
            wait->subscription = cancellation.subscribe([wait, timer] {
                QMetaObject::invokeMethod(timer, [wait, timer] {
                    wait->finish(unexpected(GitHubError(URLError::cancelledError())));
                    timer->deleteLater();
                }, Qt::QueuedConnection);
            });
            if (!wait->done)
                timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
        }, Qt::AutoConnection);
        return future;
    };
}

} // namespace quorvel
