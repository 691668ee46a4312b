#pragma once

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <utility>

namespace quorvel {

// One kind of run that callers share (Today's load, a send to the sync folder): one run
// goes at a time; a request during a run is served by exactly one more run after it, which
// every later request shares; each request's future finishes when the run that serves it
// has ended. Where LoadCoalescer delivers a page's results, this answers callers that only
// wait for the work to be done. GUI thread; the future of a queued run is cancelled when
// the object goes.
//
//   m_sends = std::make_unique<RunCoalescer>([this](RunCoalescer::End end) {
//       async::onFinished(send(), this, std::move(end));   // `end` once the run is over
//   });
//   QFuture<void> done = m_sends->request();
class RunCoalescer {
public:
    // Called on the owner's thread when a run is over; only the first call counts, and once
    // the object has gone it only finishes that run's future.
    using End = std::function<void()>;
    // Begins one run; calls `end` once it is over, at once when there is nothing to do.
    using Start = std::function<void(End end)>;

    explicit RunCoalescer(Start start)
        : m_start(std::move(start))
    {
    }
    RunCoalescer(const RunCoalescer &) = delete;
    RunCoalescer &operator=(const RunCoalescer &) = delete;

    QFuture<void> request()
    {
        if (m_state->running) {
            if (!m_state->queued) {
                m_state->queued = std::make_shared<QPromise<void>>();
                m_state->queued->start();
            }
            return m_state->queued->future();
        }
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        QFuture<void> future = done->future();
        begin(m_state, m_start, std::move(done));
        return future;
    }

    bool isRunning() const { return m_state->running; }

private:
    struct State {
        bool running = false;
        std::shared_ptr<QPromise<void>> queued;
    };

    static void begin(const std::shared_ptr<State> &state, const Start &start, std::shared_ptr<QPromise<void>> done)
    {
        state->running = true;
        std::weak_ptr<State> weak = state;
        // Shared by every copy of `end`: only the first call counts.
        auto ended = std::make_shared<bool>(false);
        start([weak, start, done = std::move(done), ended] {
            if (*ended)
                return;
            *ended = true;
            done->finish();
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive)
                return;
            alive->running = false;
            // The requests made during this run share the one that follows it.
            if (std::shared_ptr<QPromise<void>> queued = std::exchange(alive->queued, nullptr))
                begin(alive, start, std::move(queued));
        });
    }

    Start m_start;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quorvel
