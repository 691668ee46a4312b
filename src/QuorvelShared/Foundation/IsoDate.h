#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates in stored files: ISO 8601, whole seconds, UTC with a "Z".
namespace quorvel {

// Which ISO 8601 texts parseIsoDate accepts.
enum class IsoDateForm {
    // What we write: whole seconds, "Z" or "±hh:mm".
    wholeSeconds,
    // What other programs write: an optional fraction of a second of any length
    // ("2025-06-01T12:00:00.123Z", kept to the millisecond) and a "Z", "±hh:mm" or "±hhmm"
    // zone.
    withFraction,
};

// "2026-05-04T09:30:00Z": the moment in UTC, fractions of a second dropped.
QString isoDateString(const QDateTime &date);

// Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a "+hh:mm"/"-hh:mm" offset (and, in the
// fraction form, the other texts that form names). A text without a zone, a date alone, a
// space for the "T", or a text naming no real moment gives nothing. The result is in UTC.
std::optional<QDateTime> parseIsoDate(const QString &text,
                                      IsoDateForm form = IsoDateForm::wholeSeconds);

// The moment in UTC with ':' written as '-', for file names: "2026-05-04T09-30-00Z".
QString fileNameTimestamp(const QDateTime &date);

// The moment in UTC with the fraction of a second dropped: what survives a round trip
// through isoDateString.
QDateTime wholeSecondsUtc(const QDateTime &date);

} // namespace quorvel
