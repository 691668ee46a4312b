#include "QuorvelCore/Text/Formatting.h"

#include "QuorvelShared/Foundation/LocalTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>

#include <memory>

namespace quorvel {

namespace {

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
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

} // namespace

QString shortTime(const QDateTime &moment)
{
    return shortTime(moment, userTimeZone(), nullptr);
}

QString shortTime(const QDateTime &moment, const QTimeZone &zone, const char *locale)
{
    const icu::Locale icuLocale = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
    if (!format)
        return moment.toUTC().toString(QStringLiteral("HH:mm"));
    format->adoptTimeZone(icuZone(zone, moment).release());
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return toQString(text);
}

} // namespace quorvel
