#include "QuorvelShared/Foundation/LocalTime.h"

#include <QTimeZone>

#include <algorithm>

namespace quorvel {

namespace {

constexpr qint64 secondsPerDay = 86400;

QDateTime utcInstant(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, QTimeZone::utc());
}

// The instant showing the wall-clock reading, given the zone's offset from UTC at any
// instant (in seconds).
template<typename OffsetAt>
std::optional<QDateTime> instantOf(const QDate &date, const QTime &time, OffsetAt offsetAt)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The wall-clock reading counted as if it were UTC; an instant t shows this reading
    // exactly when t + offset(t) equals it.
    const QDateTime wall(date, QTime(time.hour(), time.minute(), time.second()), QTimeZone::utc());
    if (!wall.isValid())
        return std::nullopt;
    const qint64 reading = wall.toSecsSinceEpoch();

    // The offsets in force a day before and a day after cover any single transition near
    // the reading; each gives one candidate instant.
    const int offsetBefore = offsetAt(reading - secondsPerDay);
    const int offsetAfter = offsetAt(reading + secondsPerDay);
    std::optional<qint64> best;
    for (const int offset : {offsetBefore, offsetAfter, offsetAt(reading)}) {
        const qint64 candidate = reading - offset;
        if (candidate + offsetAt(candidate) == reading && (!best || candidate < *best))
            best = candidate;
    }
    if (best)
        return utcInstant(*best);

    // No instant shows the reading: it lies in a gap. The gap ends at the transition, the
    // first instant whose offset differs from the one in force before it.
    qint64 low = std::min(reading - offsetBefore, reading - offsetAfter);
    qint64 high = std::max(reading - offsetBefore, reading - offsetAfter);
    const int lowOffset = offsetAt(low);
    if (low == high || offsetAt(high) == lowOffset)
        return std::nullopt;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (offsetAt(middle) == lowOffset)
            low = middle;
        else
            high = middle;
    }
    return utcInstant(high);
}

} // namespace

QDateTime zonedTime(const QDateTime &moment, const QTimeZone &zone)
{
    return zone.isValid() ? moment.toTimeZone(zone) : moment.toLocalTime();
}

QTimeZone userTimeZone()
{
    // Qt names the zone from TZ or the system's settings; when that zone disagrees with
    // the C library's local time now (a TZ rule Qt cannot read, an unnamed copy of
    // /etc/localtime), the invalid zone sends callers to the C library's rules instead.
    QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (zone.isValid() && zone.offsetFromUtc(now) != now.toLocalTime().offsetFromUtc())
        return QTimeZone();
    return zone;
}

std::optional<QDateTime> localDateTime(const QDate &date, const QTime &time)
{
    return localDateTime(date, time, userTimeZone());
}

std::optional<QDateTime> localDateTime(const QDate &date, const QTime &time,
                                       const QTimeZone &zone)
{
    if (!zone.isValid()) {
        // The system's own local-time rules, when Qt cannot name the zone.
        return instantOf(date, time, [](qint64 seconds) {
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).offsetFromUtc();
        });
    }
    return instantOf(date, time, [&zone](qint64 seconds) {
        return zone.offsetFromUtc(utcInstant(seconds));
    });
}

} // namespace quorvel
