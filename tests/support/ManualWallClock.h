#pragma once

#include "QuorvelShared/Foundation/WallClockTimer.h"

#include <optional>

namespace quorvel::test {

// A wall clock the test sets: it rings when set to or past the instant it was armed for,
// and jump() stands in for a clock set by hand, a zone change or a resume.
class ManualWallClock final : public WallClockAlarm {
public:
    explicit ManualWallClock(const QDateTime &now) : m_now(now) {}

    QDateTime now() const override { return m_now; }
    void startAt(const QDateTime &instant) override
    {
        m_armed = instant;
        ++m_starts;
    }
    void stop() override { m_armed.reset(); }
    std::optional<QDateTime> armedFor() const { return m_armed; }
    // How often it was armed.
    int starts() const { return m_starts; }

    // The time passes to `now`; the alarm rings when its instant has come.
    void set(const QDateTime &now)
    {
        m_now = now;
        if (m_armed && *m_armed <= now) {
            m_armed.reset();
            ring();
        }
    }
    // The clock is set to `now` (or the zone changed, when `now` is the same).
    void jump(const QDateTime &now)
    {
        m_now = now;
        m_armed.reset();
        reportClockChange();
    }

private:
    QDateTime m_now;
    std::optional<QDateTime> m_armed;
    int m_starts = 0;
};

} // namespace quorvel::test
