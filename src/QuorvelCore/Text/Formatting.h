#pragma once

#include <QString>
#include <QStringList>

class QDateTime;
class QTimeZone;

// Texts for people: dates, times, numbers and lists in the user's locale, through ICU, so
// that no page writes them by hand. The forms that take a locale take an ICU locale name
// ("en_US", "de_DE"); without one the user's locale applies. Any thread.
//
// Making an ICU formatter takes about half a millisecond and using one a few microseconds,
// so each formatter is made once for its locale, zone and pattern and kept for the life of
// the process; callers on worker threads share the kept ones.
namespace quorvel {

// The time of day alone, in the short time style of the user's locale and time zone
// ("15:07", or "3:07 PM").
QString shortTime(const QDateTime &moment);
// The same for a given zone and ICU locale name ("en_US", "de_DE"); an invalid zone falls
// back to the offset the C library gives the moment, and a zone ICU cannot name (a POSIX
// rule such as "XST-1XDT,M3.5.0,M10.5.0") to that zone's offset at the moment. The date
// forms below treat their zone alike.
QString shortTime(const QDateTime &moment, const QTimeZone &zone, const char *locale);

// A number with the locale's grouping and decimal separator ("1,234.5", "1.234,5").
QString formattedNumber(double number, const char *locale = nullptr);
// A fraction as a whole percentage ("42%", "42 %").
QString formattedPercent(double fraction, const char *locale = nullptr);
// A count in the locale's short compact notation, for figures read at a glance: "1.2K",
// "12K", "1.2M" in English; German abbreviates from a million ("1234", "12.345", "1,2 Mio.").
QString compactNumber(qint64 count, const char *locale = nullptr);

// A file size in decimal units, as the Mac's file-size style writes it: bytes up to 999,
// then whole kilobytes, megabytes with one decimal, gigabytes and above with two ("Zero KB",
// "1 byte", "999 bytes", "2 KB", "1.2 MB", "1.23 GB"; "1,2 MB" in German).
QString formattedByteCount(qint64 bytes, const char *locale = nullptr);

// The moment with the fields an ICU skeleton names, arranged as the locale arranges
// them: "EEEEdMMMM" gives "Monday, May 4" or "Montag, 4. Mai".
QString formattedDate(const QDateTime &moment, const char *skeleton, const QTimeZone &zone,
                      const char *locale = nullptr);

// How long before or after `now` a moment is, in words ("yesterday", "3 hours ago", "in 2
// weeks"): the largest unit from years to seconds that is not zero, the next one rounding
// it; days and longer units count calendar days, weeks, months and years in the zone.
QString relativeDate(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone,
                     const char *locale = nullptr);

// Whether a list reads as all of its items ("A, B, and C") or as a choice between them
// ("A, B, or C").
enum class ListKind { conjunction, disjunction };

// The items joined as the locale joins a list of that kind, with its words and commas:
// "Active, Planning, Paused, or Idea", "Active, Planning, Paused oder Idea". No items give
// the empty text, one gives that item.
QString formattedList(const QStringList &items, ListKind kind, const char *locale = nullptr);

} // namespace quorvel
