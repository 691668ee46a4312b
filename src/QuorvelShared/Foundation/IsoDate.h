#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates in stored files: ISO 8601, whole seconds, UTC with a "Z".
namespace quorvel {

// "2026-05-04T09:30:00Z": the moment in UTC, fractions of a second dropped.
QString isoDateString(const QDateTime &date);

// Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a "+hh:mm"/"-hh:mm" offset. A text
// without a zone, with a fraction of a second, or naming no real moment gives nothing.
// The result is in UTC.
std::optional<QDateTime> parseIsoDate(const QString &text);

// The moment in UTC with ':' written as '-', for file names: "2026-05-04T09-30-00Z".
QString fileNameTimestamp(const QDateTime &date);

// The moment in UTC with the fraction of a second dropped: what survives a round trip
// through isoDateString.
QDateTime wholeSecondsUtc(const QDateTime &date);

} // namespace quorvel
