#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel {

// The single-shot timer behind a debounce: each start restarts it, and when it runs out
// it calls its action once. In the application a QTimer on the owner's thread stands
// behind it; tests put in one they fire by hand, so that no test waits against the clock.
class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;

    // What runs when the timer runs out.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // Starts the timer, or starts it again from the full delay.
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

protected:
    void runAction()
    {
        if (m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

// The application's debounce timer: a precise single-shot QTimer.
class QtDebounceTimer final : public DebounceTimer {
public:
    QtDebounceTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { runAction(); });
    }

    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace quorvel
