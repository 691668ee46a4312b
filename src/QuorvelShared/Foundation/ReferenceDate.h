#pragma once

#include <QDateTime>

#include <optional>

// Moments stored as seconds since the reference date 2001-01-01T00:00:00Z (Unix time
// minus 978,307,200), with a fraction: the number form of dates in files shared with
// the phone and with other tools. QDateTime keeps milliseconds, so a moment round-trips
// to the millisecond. Everything here is pure and may be called from any thread.
namespace quorvel {

// The moment in UTC, rounded to the millisecond; nothing for NaN, an infinity, or a
// number of seconds beyond about 273,000 years on either side.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

// The seconds from the reference date to `date` (negative before 2001); NaN for an
// invalid date, which dateFromReferenceSeconds refuses again.
double referenceSeconds(const QDateTime &date);

} // namespace quorvel
