#include "QuorvelCore/Text/Formatting.h"

#include "QuorvelShared/Foundation/LocalTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/rbnf.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvel {

namespace {

// Both string types hold UTF-16, so the units are copied without conversion; the length is passed
// because the buffer need not end in a null.
QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

icu::Locale icuLocale(const char *locale)
{
    return locale ? icu::Locale(locale) : icu::Locale::getDefault();
}

// The name a locale's formatters are kept under: the one given, else the default's name at
// the time of the call, so that a changed default gets formatters of its own.
std::string localeKey(const char *locale)
{
    return locale ? std::string(locale) : std::string(icu::Locale::getDefault().getName());
}

// Values made once for each key and kept; `make` runs under the lock, so no value is ever
// made twice. Keys are locales, zones and patterns, a handful in a session; the bound only
// guards against a caller that invents them without end (a dropped value lives on with
// those who still hold it). Each store is made on first use and never destroyed, so that a
// worker thread still formatting while the process exits finds it intact.
template<typename Value> class KeptValues {
public:
    // Each Value type has a store of its own, so the same key may be used for a pattern and for a
    // relative formatter without a clash.
    static KeptValues &store()
    {
        static KeptValues *const values = new KeptValues;
        return *values;
    }

    // The store takes ownership of the pointer `make` returns. A null result is kept too, so a
    // failed key is not tried again while its entry stays. `make` must not call get() on the same
    // store, as the mutex is not recursive; formattedDate() nests its pattern lookup inside a date
    // format's `make`, which works because the two use different stores.
    template<typename Make> std::shared_ptr<Value> get(const std::string &key, Make &&make)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_values.find(key); found != m_values.end())
            return found->second;
        // Reached only for a key not found: with 256 entries present the whole store is emptied,
        // not just one entry, and then starts over with the new value.
        if (m_values.size() >= maxValues)
            m_values.clear();
        return m_values.emplace(key, std::shared_ptr<Value>(make())).first->second;
    }

private:
    static constexpr size_t maxValues = 256;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<Value>> m_values;
};

// ICU's date formats change their calendar while they format, so each kept one formats
// for one thread at a time.
struct KeptDateFormat {
    std::mutex mutex;
    std::unique_ptr<icu::DateFormat> format;

    QString text(const QDateTime &moment)
    {
        icu::UnicodeString text;
        const std::lock_guard lock(mutex);
        // ICU's UDate is milliseconds since the 1970 epoch in a double, so Qt's count needs only a
        // cast.
        format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
        return toQString(text);
    }
};

// The zone a date format works in, and the name formats for it are kept under: ICU's zone
// of the same id, or a fixed offset where ICU cannot name the zone (the C library's offset
// for an invalid zone, the zone's own for a rule ICU does not read).
struct FormatZone {
    std::string key;
    std::shared_ptr<const icu::TimeZone> named;
    int offsetMs = 0;

    // Returns a new zone each time because adoptTimeZone() takes ownership; the named zone is
    // shared by other formats, so it must be cloned, not handed over.
    icu::TimeZone *make() const
    {
        if (named)
            return named->clone();
        return new icu::SimpleTimeZone(offsetMs, icu::UnicodeString(u"local"));
    }
};

FormatZone formatZone(const QTimeZone &zone, const QDateTime &moment)
{
    if (zone.isValid()) {
        const QByteArray id = zone.id();
        std::shared_ptr<const icu::TimeZone> named
            = KeptValues<const icu::TimeZone>::store().get(id.toStdString(), [&id]() -> icu::TimeZone * {
                  std::unique_ptr<icu::TimeZone> icu(
                      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
                  // For an id it does not know, ICU returns its "unknown" zone rather than null.
                  // Turning that into null sends the caller on to the fixed offset instead of
                  // silently formatting in GMT.
                  return icu && *icu != icu::TimeZone::getUnknown() ? icu.release() : nullptr;
              });
        if (named)
            return {"zone " + id.toStdString(), std::move(named), 0};
    }
    // The offset holds for this moment only, so it becomes part of the key: a zone one hour ahead
    // in winter and two in summer gets "offset 3600000" and "offset 7200000", each with a format
    // of its own.
    const int offsetMs = (zone.isValid() ? zone.offsetFromUtc(moment) : moment.toLocalTime().offsetFromUtc()) * 1000;
    return {"offset " + std::to_string(offsetMs), nullptr, offsetMs};
}

// The kept date format for a key, made by `make` (which may fail) in the given zone.
template<typename Make>
std::shared_ptr<KeptDateFormat> keptDateFormat(const std::string &key, const FormatZone &zone, Make &&make)
{
    // The zone is part of the key because it is fixed into the format, as in "time en_US|zone
    // Europe/Paris".
    return KeptValues<KeptDateFormat>::store().get(key + '|' + zone.key, [&]() -> KeptDateFormat * {
        std::unique_ptr<icu::DateFormat> format = make();
        if (!format)
            return nullptr;
        // The zone is set before the format enters the store, so no other thread can be using it
        // yet.
        format->adoptTimeZone(zone.make());
        return new KeptDateFormat {{}, std::move(format)};
    });
}

std::shared_ptr<const icu::number::LocalizedNumberFormatter> keptNumberFormat(
    const char *locale, const char *style, icu::number::LocalizedNumberFormatter (*make)(const icu::Locale &))
{
    // The key holds only the locale and the style name, so each different `make` needs a different
    // style. ICU's localized number formatters are immutable, so threads can share one without a
    // lock.
    return KeptValues<const icu::number::LocalizedNumberFormatter>::store().get(localeKey(locale) + '|' + style,
        [&] { return new icu::number::LocalizedNumberFormatter(make(icuLocale(locale))); });
}

// Whole months between the calendar months of two dates.
qint64 monthsBetween(const QDate &from, const QDate &to)
{
    // Days of the month do not count: 31 January to 1 February is 1, and 1 to 31 January is 0.
    return qint64(to.year() - from.year()) * 12 + (to.month() - from.month());
}

} // namespace

QString shortTime(const QDateTime &moment)
{
    return shortTime(moment, userTimeZone(), nullptr);
}

QString shortTime(const QDateTime &moment, const QTimeZone &zone, const char *locale)
{
    const std::shared_ptr<KeptDateFormat> format
        = keptDateFormat("time " + localeKey(locale), formatZone(zone, moment), [locale] {
              return std::unique_ptr<icu::DateFormat>(
                  icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale(locale)));
          });
    if (!format)
        return moment.toUTC().toString(QStringLiteral("HH:mm"));
    return format->text(moment);
}

QString formattedNumber(double number, const char *locale)
{
    const auto format = keptNumberFormat(
        locale, "number", [](const icu::Locale &where) { return icu::number::NumberFormatter::withLocale(where); });
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once the status holds a failure, so the single check afterwards covers
    // both formatting and conversion.
    const icu::UnicodeString text = format->formatDouble(number, status).toString(status);
    return U_SUCCESS(status) ? toQString(text) : QString::number(number);
}

QString formattedPercent(double fraction, const char *locale)
{
    const auto format = keptNumberFormat(locale, "percent", [](const icu::Locale &where) {
        // The fraction is multiplied by 100 before rounding to a whole number: 0.256 becomes 25.6
        // and is shown as 26 percent.
        return icu::number::NumberFormatter::withLocale(where)
            .unit(icu::NoUnit::percent())
            .scale(icu::number::Scale::powerOfTen(2))
            .precision(icu::number::Precision::integer());
    });
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = format->formatDouble(fraction, status).toString(status);
    return U_SUCCESS(status) ? toQString(text) : QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

QString compactNumber(qint64 count, const char *locale)
{
    const auto format = keptNumberFormat(locale, "compact", [](const icu::Locale &where) {
        return icu::number::NumberFormatter::withLocale(where).notation(icu::number::Notation::compactShort());
    });
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = format->formatInt(count, status).toString(status);
    return U_SUCCESS(status) ? toQString(text) : QString::number(count);
}

QString formattedByteCount(qint64 bytes, const char *locale)
{
    const icu::Locale where = icuLocale(locale);
    const icu::number::LocalizedNumberFormatter numbers = icu::number::NumberFormatter::withLocale(where);
    UErrorCode status = U_ZERO_ERROR;
    // Small counts are written out in whole bytes with the full unit name. Zero is left out here
    // because it takes the kilobyte form further down.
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
    // Units step by 1,000, not 1,024, and start at kilobytes since smaller counts have already
    // returned.
    double value = double(bytes) / 1000;
    size_t index = 0;
    // The loop stops at the last unit without testing it, so petabytes take any larger value.
    for (; index + 1 < std::size(units); ++index) {
        const double scale = std::pow(10.0, units[index].fractionDigits);
        // The test rounds to the digits the unit will show. For 1,234,567 bytes, 1234.567 rounds
        // to 1235 and moves on; 1.234567 rounds to 1.2 and stays, giving "1.2 MB". In the default
        // rounding mode nearbyint() takes halves to the even neighbour, as ICU does, so the chosen
        // unit and the printed number agree.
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
        // Finding the integer field lets only the digit be replaced, so the unit and its spacing
        // stay wherever the locale puts them.
        position.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_INTEGER_FIELD);
        if (U_SUCCESS(status) && !zero.isEmpty() && formatted.nextPosition(position, status) && U_SUCCESS(status)) {
            // The first character is taken as a whole code point, which may span two UTF-16 units,
            // and is capitalised by the locale's own rules.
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
    // This key names the pattern, which does not depend on the zone. The format's key adds the
    // zone, so formats for several zones share one pattern.
    const std::string key = localeKey(locale) + '|' + skeleton;
    const std::shared_ptr<KeptDateFormat> format
        = keptDateFormat("date " + key, formatZone(zone, moment), [&]() -> std::unique_ptr<icu::DateFormat> {
              // The pattern for a skeleton is kept too: the generator is the costliest part.
              const std::shared_ptr<const icu::UnicodeString> pattern
                  = KeptValues<const icu::UnicodeString>::store().get(key, [&]() -> icu::UnicodeString * {
                        UErrorCode status = U_ZERO_ERROR;
                        std::unique_ptr<icu::DateTimePatternGenerator> generator(
                            icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
                        if (U_FAILURE(status))
                            return nullptr;
                        auto best = std::make_unique<icu::UnicodeString>(
                            generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status));
                        return U_SUCCESS(status) ? best.release() : nullptr;
                    });
              if (!pattern)
                  return nullptr;
              UErrorCode status = U_ZERO_ERROR;
              auto format = std::make_unique<icu::SimpleDateFormat>(*pattern, icuLocale(locale), status);
              return U_SUCCESS(status) ? std::move(format) : nullptr;
          });
    if (!format)
        return moment.toString(Qt::ISODate);
    return format->text(moment);
}

QString relativeDate(const QDateTime &moment, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    const QTimeZone where = zone.isValid() ? zone : userTimeZone();
    // Both moments become calendar days in the same zone, so 23:50 and 00:10 the next day are one
    // day apart although only 20 minutes lie between them.
    const QDate day = moment.toTimeZone(where).date();
    const QDate today = now.toTimeZone(where).date();
    const qint64 seconds = now.secsTo(moment);
    const qint64 days = today.daysTo(day);

    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    if (days == 0) {
        // Within one day the size is rounded without its sign, so past and future mirror each
        // other and halves round away from zero: 5,400 seconds either way give 2 hours. The unit
        // is chosen before rounding, so 3,599 seconds give 60 minutes, not 1 hour.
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
        // Calendar days from one to six either way; -1 is the day before today.
        offset = double(days);
        unit = UDAT_REL_UNIT_DAY;
    } else if (const qint64 months = monthsBetween(today, day); std::llabs(months) < 1 || std::llabs(days) < 28) {
        // Weeks cover dates in the same calendar month and those under 28 days away: 10 days round
        // to 1 week and 27 days to 4.
        const int sign = days < 0 ? -1 : 1;
        offset = sign * std::floor(double(std::llabs(days)) / 7 + 0.5);
        unit = UDAT_REL_UNIT_WEEK;
    } else if (std::llabs(months) < 12) {
        // Calendar months are counted, not elapsed time, so from 31 January to 1 March is 2
        // months.
        offset = double(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else {
        // At least 12 calendar months lie between the dates here, so the years differ by one or
        // more; January 2023 seen from December 2024 is 1 year ago.
        offset = double(day.year() - today.year());
        unit = UDAT_REL_UNIT_YEAR;
    }

    const std::shared_ptr<const icu::RelativeDateTimeFormatter> format
        = KeptValues<const icu::RelativeDateTimeFormatter>::store().get(
            localeKey(locale), [locale]() -> icu::RelativeDateTimeFormatter * {
                UErrorCode status = U_ZERO_ERROR;
                auto format = std::make_unique<icu::RelativeDateTimeFormatter>(
                    icuLocale(locale), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
                return U_SUCCESS(status) ? format.release() : nullptr;
            });
    if (!format)
        return moment.toString(Qt::ISODate);
    // Named forms ("yesterday", "last week") where the language has them.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = format->formatToValue(offset, unit, status).toString(status);
    return U_SUCCESS(status) ? toQString(text) : moment.toString(Qt::ISODate);
}

QString formattedList(const QStringList &items, ListKind kind, const char *locale)
{
    const bool isChoice = kind == ListKind::disjunction;
    // The suffix keeps the "or" and "and" formatters of one locale apart; any kind other than
    // disjunction is treated as "and".
    const std::shared_ptr<const icu::ListFormatter> format = KeptValues<const icu::ListFormatter>::store().get(
        localeKey(locale) + (isChoice ? "|or" : "|and"), [&]() -> icu::ListFormatter * {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(
                icuLocale(locale), isChoice ? ULISTFMT_TYPE_OR : ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
            return U_SUCCESS(status) ? format.release() : nullptr;
        });
    if (!format)
        return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> texts;
    // ICU reads the items from one contiguous array of its own strings, so they are converted
    // first.
    texts.reserve(size_t(items.size()));
    for (const QString &item : items)
        texts.push_back(toIcu(item));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    format->format(texts.data(), int32_t(texts.size()), text, status);
    return U_SUCCESS(status) ? toQString(text) : items.join(QStringLiteral(", "));
}

} // namespace quorvel
