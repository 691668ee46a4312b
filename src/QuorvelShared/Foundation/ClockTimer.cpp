#include "QuorvelShared/Foundation/ClockTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace quorvel {

double bootClockSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

ClockTimer::ClockTimer(clockid_t clock) : m_fd(timerfd_create(clock, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (!m_fd.isOpen())
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ranOut(); });
}

ClockTimer::~ClockTimer()
{
    // The notifier goes before the descriptor it watches.
    m_notifier.reset();
}

void ClockTimer::start(std::chrono::milliseconds delay)
{
    if (!m_fd.isOpen())
        return;
    // A zero expiry disarms a timerfd, so a zero delay runs out after a nanosecond instead.
    const auto nanoseconds = std::max<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count(), 1);
    arm(0, timespec {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)});
}

bool ClockTimer::arm(int flags, const timespec &value)
{
    if (!m_fd.isOpen())
        return false;
    itimerspec setting {};
    setting.it_value = value;
    // Setting the timer also clears an expiry not yet read.
    m_active = timerfd_settime(m_fd.get(), flags, &setting, nullptr) == 0;
    return m_active;
}

void ClockTimer::stop()
{
    m_active = false;
    if (!m_fd.isOpen())
        return;
    itimerspec disarmed {};
    timerfd_settime(m_fd.get(), 0, &disarmed, nullptr);
}

void ClockTimer::ranOut()
{
    std::uint64_t expirations = 0;
    ssize_t count;
    do {
        count = ::read(m_fd.get(), &expirations, sizeof expirations);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && errno == ECANCELED) {
        m_active = false;
        clockWasSet();
        return;
    }
    // Nothing to read: the timer was restarted or stopped after it ran out.
    if (count != ssize_t(sizeof expirations) || expirations == 0)
        return;
    m_active = false;
    // The action may destroy this timer: nothing here touches it afterwards.
    runAction();
}

} // namespace quorvel
