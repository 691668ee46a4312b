#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace quorvel {

// Runs an update once per turn of the event loop, however many change signals asked for
// it during that turn. Owned by the widget it updates, so it never runs after the widget
// is gone.
class CoalescedUpdate : public QObject {
public:
    CoalescedUpdate(QObject *owner, std::function<void()> update)
        : QObject(owner), m_update(std::move(update))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_update(); });
    }

    void request() { m_timer.start(); }
    // Runs a pending update now (tests, and before the first paint).
    void flush()
    {
        if (m_timer.isActive()) {
            m_timer.stop();
            m_update();
        }
    }

private:
    std::function<void()> m_update;
    QTimer m_timer;
};

} // namespace quorvel
