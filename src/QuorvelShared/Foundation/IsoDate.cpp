/*
 * Writes moments as fixed-width UTC text and reads such text back by character position. Both
 * writers first floor to whole seconds. The reader checks separators, then numbers, then an
 * optional fraction; the zone must account for all the text that remains, and its offset is
 * finally taken off to reach UTC.
 */
#include "QuorvelShared/Foundation/IsoDate.h"


namespace quorvel {

namespace {

// ASCII digits only, because the callers subtract '0' to get the value; digits of other scripts
// would give wrong numbers.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number written by the digits text[from, from + count), or -1.
int digits(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isDigit(text.at(i)))
            return -1;
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return value;
}

} // namespace

QDateTime wholeSecondsUtc(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    const qint64 ms = date.toMSecsSinceEpoch();
    // Division truncates toward zero: -1500 ms gives -1 with remainder -500, and the decrement
    // makes it -2.
    qint64 seconds = ms / 1000;
    if (ms % 1000 < 0)
        --seconds; // floor, so a moment before 1970 does not round up
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QString isoDateString(const QDateTime &date)
{
    return wholeSecondsUtc(date).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString fileNameTimestamp(const QDateTime &date)
{
    return wholeSecondsUtc(date).toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss'Z'"));
}

std::optional<QDateTime> parseIsoDate(const QString &text, IsoDateForm form)
{
    // yyyy-MM-ddTHH:mm:ss[.f…] then Z or ±hh:mm (or ±hhmm)
    if (text.size() < 20)
        return std::nullopt;
    // The length check above makes every fixed position up to index 19 readable.
    if (text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':')
        || text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // Month and day are only checked for being digits here; QDate refuses month 13 or 30 February
    // below. A leap second written as 60 is refused.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;

    qsizetype at = 19;
    int milliseconds = 0;
    if (form == IsoDateForm::withFraction && text.at(at) == QLatin1Char('.')) {
        ++at;
        const qsizetype first = at;
        int scale = 100;
        while (at < text.size() && isDigit(text.at(at))) {
            // After three digits scale is 0, so further ones are consumed but add nothing: .1239
            // gives 100 + 20 + 3 = 123.
            milliseconds += (text.at(at).unicode() - u'0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return std::nullopt;
    }

    const qsizetype zoneLength = text.size() - at;
    int offsetSeconds = 0;
    if (zoneLength == 1) {
        if (text.at(at) != QLatin1Char('Z'))
            return std::nullopt;
    } else if (zoneLength == 6 || (zoneLength == 5 && form == IsoDateForm::withFraction)) {
        const QChar sign = text.at(at);
        if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
            return std::nullopt;
        const bool colon = zoneLength == 6;
        if (colon && text.at(at + 3) != QLatin1Char(':'))
            return std::nullopt;
        const int offsetHours = digits(text, at + 1, 2);
        // The minutes follow the colon in +05:30 (offset 4) but directly follow the hours in +0530
        // (offset 3).
        const int offsetMinutes = digits(text, at + (colon ? 4 : 3), 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
        if (sign == QLatin1Char('-'))
            offsetSeconds = -offsetSeconds;
    } else {
        // A missing zone or trailing text ends here, as the remaining length fits no form.
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime local(date, QTime(hour, minute, second, milliseconds), Qt::UTC);
    // A zone ahead of UTC is subtracted: 12:00:00+02:00 has offset 7200 and becomes 10:00:00 UTC.
    return local.addSecs(-offsetSeconds);
}

} // namespace quorvel
