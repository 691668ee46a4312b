#pragma once

#include <QDateTime>

#include <optional>

class QTimeZone;

namespace quorvel {

// The instant at which the user's clock reads `date` and `time` in the current system
// time zone (whole seconds; milliseconds are dropped). When the clock shows that time
// twice (the hour repeated when daylight saving ends) the earlier instant; when it never
// shows it (the hour skipped when daylight saving starts) the end of the gap, the first
// instant after it. Nothing for an invalid date or time. The result is in UTC.
std::optional<QDateTime> localDateTime(const QDate &date, const QTime &time);

// The same in a given zone. Callers that convert many times in one go take the system
// zone once (userTimeZone()) and pass it, which spares a look-up of the zone per call.
std::optional<QDateTime> localDateTime(const QDate &date, const QTime &time,
                                       const QTimeZone &zone);

// The point in time as the zone's clock shows it; the C library's local-time rules for an
// invalid zone.
QDateTime zonedTime(const QDateTime &moment, const QTimeZone &zone);

// The user's current time zone (TZ, else the system's setting), read anew on each call;
// an invalid zone when Qt cannot name it, for which the functions here use the C
// library's local-time rules.
QTimeZone userTimeZone();

} // namespace quorvel
