#include "QuorvelCore/Text/Formatting.h"

#include "QuorvelShared/Foundation/LocalTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/rbnf.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace quorvel {

namespace {

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const char *locale)
{
    return locale ? icu::Locale(locale) : icu::Locale::getDefault();
}

std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone &zone, const QDateTime &moment)
{
    if (zone.isValid()) {
        const QByteArray id = zone.id();
        std::unique_ptr<icu::TimeZone> icu(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
        if (icu && *icu != icu::TimeZone::getUnknown())
            return icu;
    }
    const int offsetMs = moment.toLocalTime().offsetFromUtc() * 1000;
    return std::make_unique<icu::SimpleTimeZone>(offsetMs, icu::UnicodeString(u"local"));
}

// Whole months between the calendar months of two dates.
qint64 monthsBetween(const QDate &from, const QDate &to)
{
    return qint64(to.year() - from.year()) * 12 + (to.month() - from.month());
}

} // namespace

QString shortTime(const QDateTime &moment)
{
    return shortTime(moment, userTimeZone(), nullptr);
}

QString shortTime(const QDateTime &moment, const QTimeZone &zone, const char *locale)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort,
                                                                                icuLocale(locale)));
    if (!format)
        return moment.toUTC().toString(QStringLiteral("HH:mm"));
    format->adoptTimeZone(icuZone(zone, moment).release());
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return toQString(text);
}

QString formattedNumber(double number, const char *locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(icuLocale(locale)).formatDouble(number, status).toString(status);
    return U_SUCCESS(status) ? toQString(text) : QString::number(number);
}

QString formattedPercent(double fraction, const char *locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                        .unit(icu::NoUnit::percent())
                                        .scale(icu::number::Scale::powerOfTen(2))
                                        .precision(icu::number::Precision::integer())
                                        .formatDouble(fraction, status)
                                        .toString(status);
    return U_SUCCESS(status) ? toQString(text) : QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

QString formattedByteCount(qint64 bytes, const char *locale)
{
    const icu::Locale where = icuLocale(locale);
    const icu::number::LocalizedNumberFormatter numbers = icu::number::NumberFormatter::withLocale(where);
    UErrorCode status = U_ZERO_ERROR;
    if (bytes > -1000 && bytes < 1000 && bytes != 0) {
        const icu::UnicodeString text = numbers.unit(icu::MeasureUnit::getByte())
                                            .unitWidth(UNUM_UNIT_WIDTH_FULL_NAME)
                                            .formatInt(bytes, status)
                                            .toString(status);
        return U_SUCCESS(status) ? toQString(text) : QString::number(bytes) + QStringLiteral(" bytes");
    }

    // The unit is the largest whose rounded value stays below 1,000, so 999,999 bytes are
    // "1 MB", not "1,000 KB".
    struct Unit {
        icu::MeasureUnit unit;
        int fractionDigits;
    };
    const Unit units[] = {
        {icu::MeasureUnit::getKilobyte(), 0}, {icu::MeasureUnit::getMegabyte(), 1},
        {icu::MeasureUnit::getGigabyte(), 2}, {icu::MeasureUnit::getTerabyte(), 2},
        {icu::MeasureUnit::getPetabyte(), 2},
    };
    double value = double(bytes) / 1000;
    size_t index = 0;
    for (; index + 1 < std::size(units); ++index) {
        const double scale = std::pow(10.0, units[index].fractionDigits);
        if (std::abs(std::nearbyint(value * scale) / scale) < 1000)
            break;
        value /= 1000;
    }
    const icu::number::FormattedNumber formatted = numbers.unit(units[index].unit)
                                                       .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                                                       .precision(icu::number::Precision::maxFraction(
                                                           units[index].fractionDigits))
                                                       .formatDouble(value, status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes == 0) {
        // Nothing is "Zero KB": the number spelled out, with a capital.
        icu::RuleBasedNumberFormat spellOut(icu::URBNF_SPELLOUT, where, status);
        icu::UnicodeString zero;
        spellOut.format(int32_t(0), zero);
        icu::ConstrainedFieldPosition position;
        position.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_INTEGER_FIELD);
        if (U_SUCCESS(status) && !zero.isEmpty() && formatted.nextPosition(position, status) && U_SUCCESS(status)) {
            const UChar32 first = zero.char32At(0);
            zero.replace(0, U16_LENGTH(first), icu::UnicodeString(first).toUpper(where));
            text.replace(position.getStart(), position.getLimit() - position.getStart(), zero);
        }
    }
    // The Mac writes the kilobyte with a capital K, as it does the larger units.
    text.findAndReplace(icu::UnicodeString(u"kB"), icu::UnicodeString(u"KB"));
    return toQString(text);
}

QString formattedDate(const QDateTime &moment, const char *skeleton, const QTimeZone &zone, const char *locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return moment.toString(Qt::ISODate);
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return moment.toString(Qt::ISODate);
    format.adoptTimeZone(icuZone(zone, moment).release());
    icu::UnicodeString text;
    format.format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return toQString(text);
}

QString relativeDate(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    const QTimeZone where = zone.isValid() ? zone : userTimeZone();
    const QDate day = moment.toTimeZone(where).date();
    const QDate today = now.toTimeZone(where).date();
    const qint64 seconds = now.secsTo(moment);
    const qint64 days = today.daysTo(day);

    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    if (days == 0) {
        const qint64 size = std::llabs(seconds);
        const int sign = seconds < 0 ? -1 : 1;
        if (size >= 3600) {
            offset = sign * std::floor(double(size) / 3600 + 0.5);
            unit = UDAT_REL_UNIT_HOUR;
        } else if (size >= 60) {
            offset = sign * std::floor(double(size) / 60 + 0.5);
            unit = UDAT_REL_UNIT_MINUTE;
        } else {
            offset = double(seconds);
        }
    } else if (std::llabs(days) < 7) {
        offset = double(days);
        unit = UDAT_REL_UNIT_DAY;
    } else if (const qint64 months = monthsBetween(today, day); std::llabs(months) < 1 || std::llabs(days) < 28) {
        const int sign = days < 0 ? -1 : 1;
        offset = sign * std::floor(double(std::llabs(days)) / 7 + 0.5);
        unit = UDAT_REL_UNIT_WEEK;
    } else if (std::llabs(months) < 12) {
        offset = double(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else {
        offset = double(day.year() - today.year());
        unit = UDAT_REL_UNIT_YEAR;
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(icuLocale(locale), nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return moment.toString(Qt::ISODate);
    // Named forms ("yesterday", "last week") where the language has them.
    const icu::UnicodeString text = format.formatToValue(offset, unit, status).toString(status);
    return U_SUCCESS(status) ? toQString(text) : moment.toString(Qt::ISODate);
}

} // namespace quorvel
