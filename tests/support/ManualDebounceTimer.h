#pragma once

#include "QuorvelShared/Foundation/DebounceTimer.h"

namespace quorvel::test {

// A debounce timer that runs out only when the test says so: it records how it was
// started, and fire() runs the action as the running-out of a QTimer would.
class ManualDebounceTimer final : public DebounceTimer {
public:
    void start(std::chrono::milliseconds delay) override
    {
        m_active = true;
        m_delay = delay;
        ++m_starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    // The delay of the last start, and how often it was started.
    std::chrono::milliseconds delay() const { return m_delay; }
    int starts() const { return m_starts; }

    // Runs out now, when started.
    void fire()
    {
        if (!m_active)
            return;
        m_active = false;
        runAction();
    }

private:
    bool m_active = false;
    std::chrono::milliseconds m_delay{0};
    int m_starts = 0;
};

} // namespace quorvel::test
