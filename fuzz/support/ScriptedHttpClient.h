#pragma once

#include "QuorvelCore/GitHub/HTTPClient.h"
#include "support/FuzzTarget.h"

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvel::fuzz {

// An HTTP client whose answers a fuzz target makes from its input. Like the real client,
// whose replies arrive later on the session's thread, it answers no sooner than `latency`
// after a request, on the thread that waits for the results (await()), and a request whose
// token is cancelled by then fails as cancelled. `answer` is called on the requesting
// thread, which may be any thread, so it must only read shared state.
class ScriptedHttpClient : public HTTPClient {
public:
    using Answer = std::function<HTTPResult(const URLRequest &request)>;

    explicit ScriptedHttpClient(Answer answer, std::chrono::microseconds latency = std::chrono::microseconds(200))
        : m_answer(std::move(answer)), m_latency(latency)
    {
    }

    QFuture<HTTPResult> send(const URLRequest &request, const CancellationToken &cancellation = CancellationToken()) const override
    {
        auto promise = std::make_shared<QPromise<HTTPResult>>();
        promise->start();
        QFuture<HTTPResult> future = promise->future();
        Pending pending{promise, m_answer(request), cancellation, std::chrono::steady_clock::now() + m_latency};
        const std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(pending));
        ++m_requests;
        return future;
    }

    // Answers the requests that are due, then waits a little, until the future has its one
    // result.
    template<typename T>
    T await(QFuture<T> future) const
    {
        while (!future.isFinished()) {
            deliverDue();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        FUZZ_CHECK(!future.isCanceled() && future.resultCount() == 1);
        return future.result();
    }

    int requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    struct Pending {
        std::shared_ptr<QPromise<HTTPResult>> promise;
        HTTPResult answer;
        CancellationToken cancellation;
        std::chrono::steady_clock::time_point due;
    };

    void deliverDue() const
    {
        std::deque<Pending> due;
        {
            const std::lock_guard lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            while (!m_pending.empty() && m_pending.front().due <= now) {
                due.push_back(std::move(m_pending.front()));
                m_pending.pop_front();
            }
        }
        for (Pending &pending : due) {
            pending.promise->addResult(pending.cancellation.isCancelled() ? HTTPResult(unexpected(URLError::cancelledError()))
                                                                          : std::move(pending.answer));
            pending.promise->finish();
        }
    }

    Answer m_answer;
    std::chrono::microseconds m_latency;
    mutable std::mutex m_mutex;
    mutable std::deque<Pending> m_pending;
    mutable int m_requests = 0;
};

// An answer with a status, headers and a body.
inline HTTPResult httpAnswer(int status, QByteArray body, HTTPHeaderFields headers = {})
{
    HTTPExchange exchange;
    exchange.body = std::move(body);
    exchange.response.statusCode = status;
    exchange.response.headerFields = std::move(headers);
    return exchange;
}

} // namespace quorvel::fuzz
