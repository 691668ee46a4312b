#pragma once

#include <QString>

class QDateTime;
class QTimeZone;

// Texts for people: dates, times and numbers in the user's locale, through ICU, so that no
// page writes them by hand. Any thread.
namespace quorvel {

// The time of day alone, in the short time style of the user's locale and time zone
// ("15:07", or "3:07 PM").
QString shortTime(const QDateTime &moment);
// The same for a given zone and ICU locale name ("en_US", "de_DE"); an invalid zone falls
// back to the offset the C library gives the moment.
QString shortTime(const QDateTime &moment, const QTimeZone &zone, const char *locale);

} // namespace quorvel
