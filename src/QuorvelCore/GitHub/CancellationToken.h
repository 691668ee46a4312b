#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// A flag that asynchronous work checks and listens to, so that one cancel() ends a sleep
// and aborts the requests in flight (cancelling a continuation's QFuture does not stop the
// request it waits on). Copies share one flag. Thread-safe: cancel() may come from any
// thread; callbacks run on the cancelling thread, so they only post work to the thread
// that owns what they stop.
class CancellationToken {
    struct State;

public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // A token that is cancelled when this one is, and can be cancelled on its own.
    CancellationToken child() const;

    // Keeps a callback registered until it is destroyed or reset. Once reset() has
    // returned, the callback is not running and will not run.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription();
        void reset();

    private:
        friend class CancellationToken;
        struct Data {
            std::weak_ptr<State> state;
            int id = 0;
        };
        std::optional<Data> m_data;
    };

    // Runs `callback` once when the token is cancelled, at once when it already is.
    [[nodiscard]] Subscription subscribe(std::function<void()> callback) const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace quorvel
