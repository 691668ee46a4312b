#include "support/TimeZoneGuard.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace quorvel::test {

namespace {
void applyZone()
{
    ::tzset();
    // Qt caches the system zone; make it read TZ again.
    (void)QTimeZone::systemTimeZone();
}
} // namespace

TimeZoneGuard::TimeZoneGuard(const char *zone)
{
    if (const char *previous = std::getenv("TZ")) {
        m_hadZone = true;
        m_previous = previous;
    }
    ::setenv("TZ", zone, 1);
    applyZone();
}

TimeZoneGuard::~TimeZoneGuard()
{
    if (m_hadZone)
        ::setenv("TZ", m_previous.constData(), 1);
    else
        ::unsetenv("TZ");
    applyZone();
}

} // namespace quorvel::test
