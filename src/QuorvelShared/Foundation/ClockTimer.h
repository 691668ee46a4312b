#pragma once

#include "QuorvelShared/Foundation/DebounceTimer.h"
#include "QuorvelShared/Foundation/FileDescriptor.h"

#include <QSocketNotifier>

#include <chrono>
#include <memory>

#include <time.h>

namespace quorvel {

// Seconds on the boot clock: like a monotonic clock, but it keeps counting while the
// computer is suspended, so the difference of two readings is the time that really passed.
// Any thread.
double bootClockSeconds();

// A single-shot timer on one of the kernel's clocks: a timerfd watched by a
// QSocketNotifier, so it runs out on the owner's event loop like a QTimer but counts time
// as its clock does. Each start replaces the running one; stopping or destroying it
// cancels it, also when it has run out and its notification still waits in the loop.
// GUI thread (the thread it was made on).
class ClockTimer : public DebounceTimer {
public:
    ~ClockTimer() override;

    void start(std::chrono::milliseconds delay) override;
    void stop() override;
    bool isActive() const override { return m_active; }

protected:
    explicit ClockTimer(clockid_t clock);

    // Arms the timer with timerfd_settime's flags and value (an absolute instant with
    // TFD_TIMER_ABSTIME); false when the kernel refused.
    bool arm(int flags, const timespec &value);
    // The clock was set while armed with TFD_TIMER_CANCEL_ON_SET: the timer is stopped.
    virtual void clockWasSet() {}

private:
    void ranOut();

    FileDescriptor m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_active = false;
};

// A debounce timer on the boot clock (CLOCK_BOOTTIME): a wait of 300 s that spans a
// suspend of an hour has run out on waking, where a QTimer would wait 300 s more.
class BootClockTimer final : public ClockTimer {
public:
    BootClockTimer() : ClockTimer(CLOCK_BOOTTIME) {}
};

} // namespace quorvel
