#pragma once

#include "QuorvelCore/GitHub/GitHubAsync.h"
#include "QuorvelCore/GitHub/URLSessionHTTPClient.h"
#include "support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>

#include <memory>
#include <vector>

namespace quorvel::test {

// A sleep that returns at once and records every duration asked for.
struct RecordingSleep {
    std::shared_ptr<std::vector<std::chrono::milliseconds>> durations =
        std::make_shared<std::vector<std::chrono::milliseconds>>();

    GitHubSleep function() const
    {
        return [durations = durations](std::chrono::milliseconds duration, const CancellationToken &cancellation) {
            durations->push_back(duration);
            if (cancellation.isCancelled())
                return failedResult<std::monostate>(URLError::cancelledError());
            return readyResult<std::monostate>(std::monostate());
        };
    }
    std::vector<long> seconds() const
    {
        std::vector<long> result;
        for (const auto duration : *durations)
            result.push_back(long(duration.count() / 1000));
        return result;
    }
};

// A clock that stands still until moved.
struct FixedClock {
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);

    GitHubClock function() const
    {
        return [now = now] { return *now; };
    }
    void advance(qint64 seconds) const { *now = now->addSecs(seconds); }
};

// The real HTTP client talking to a loopback stand-in for both GitHub hosts.
struct StandIn {
    LoopbackHttpServer server;
    QNetworkAccessManager session;
    std::shared_ptr<const HTTPClient> http = std::make_shared<URLSessionHTTPClient>(&session);

    QUrl base() const { return server.url(QStringLiteral("/")); }
};

} // namespace quorvel::test
