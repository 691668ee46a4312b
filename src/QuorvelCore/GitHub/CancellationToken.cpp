/*
 * Keeps a cancelled flag and the waiting callbacks in one State shared by a token's copies.
 * subscribe() adds a callback, cancel() sets the flag and runs what is registered, and a
 * Subscription takes its own callback out again. Subscriptions refer to the State weakly, so
 * holding one does not keep it alive.
 */
#include "QuorvelCore/GitHub/CancellationToken.h"

#include <map>
#include <mutex>
#include <vector>

namespace quorvel {

struct CancellationToken::State {
    // Recursive: a callback may drop a subscription of the same token.
    std::recursive_mutex mutex;
    bool cancelled = false;
    int nextId = 0;
    std::map<int, std::function<void()>> callbacks;
    // A child's registration with its parent, dropped with the child.
    Subscription parent;
};

CancellationToken::Subscription::Subscription(Subscription &&other) noexcept
    : m_data(std::exchange(other.m_data, std::nullopt))
{
}

CancellationToken::Subscription &CancellationToken::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // The callback held so far is unregistered first; overwriting m_data alone would leave it
        // in the map.
        reset();
        m_data = std::exchange(other.m_data, std::nullopt);
    }
    return *this;
}

CancellationToken::Subscription::~Subscription()
{
    reset();
}

void CancellationToken::Subscription::reset()
{
    if (!m_data)
        return;
    if (const std::shared_ptr<State> state = m_data->state.lock()) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(m_data->id);
    }
    m_data.reset();
}

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

void CancellationToken::cancel() const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->cancelled)
        return;
    // Set before the callbacks run, so a callback that calls cancel() again returns at once.
    m_state->cancelled = true;
    // Run under the lock, so that a subscription reset on another thread waits for them.
    std::vector<std::function<void()>> callbacks;
    // Moved out first, because a callback that resets its subscription erases from the map, which
    // would upset a loop over it.
    for (auto &entry : m_state->callbacks)
        callbacks.push_back(std::move(entry.second));
    m_state->callbacks.clear();
    for (const auto &callback : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

CancellationToken CancellationToken::child() const
{
    CancellationToken child;
    // A strong reference here would let the parent's callback map keep the child's state alive.
    std::weak_ptr<State> weakChild = child.m_state;
    child.m_state->parent = subscribe([weakChild] {
        if (const std::shared_ptr<State> state = weakChild.lock()) {
            CancellationToken token;
            token.m_state = state;
            token.cancel();
        }
    });
    return child;
}

CancellationToken::Subscription CancellationToken::subscribe(std::function<void()> callback) const
{
    std::unique_lock lock(m_state->mutex);
    Subscription subscription;
    if (m_state->cancelled) {
        // Released first, so the callback does not run under the lock taken by this call.
        lock.unlock();
        callback();
        return subscription;
    }
    const int id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    subscription.m_data = Subscription::Data{m_state, id};
    return subscription;
}

} // namespace quorvel
