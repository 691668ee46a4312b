#pragma once

#include <QByteArray>

namespace quorvel::test {

// Sets the process's time zone (TZ + tzset) for the guard's lifetime and restores the
// previous one afterwards.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char *zone);
    ~TimeZoneGuard();
    TimeZoneGuard(const TimeZoneGuard &) = delete;
    TimeZoneGuard &operator=(const TimeZoneGuard &) = delete;

private:
    bool m_hadZone = false;
    QByteArray m_previous;
};

} // namespace quorvel::test
