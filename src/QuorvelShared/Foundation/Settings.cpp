/*
 * Keeps typed values in an INI file through QSettings. Setters turn a value into one fixed text
 * form and pass it to store(); byte arrays alone go to QSettings in their own type. Getters are
 * strict: they check the stored type, parse the whole text and give nothing when it doesn't fit.
 * The overloads with a fallback therefore return it both for a missing key and for an unreadable
 * value. Lists and maps are held as compact JSON under a single key.
 */
#include "QuorvelShared/Foundation/Settings.h"

#include "QuorvelShared/Foundation/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvel {

namespace {

// The stored text of a value, or nothing when the key holds no text.
std::optional<QString> textOf(const QVariant &value)
{
    // A missing key gives an invalid QVariant, and QSettings reads an unquoted INI entry with
    // commas as a string list. Both are refused here, where toString() alone would hide the
    // difference.
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The stored JSON text of a list or map, when the key holds one that begins with `opening`.
std::optional<QJsonDocument> storedJson(const QVariant &value, QLatin1Char opening)
{
    const std::optional<QString> text = textOf(value);
    // The first character must match exactly, so plain text or the other kind of JSON is refused
    // before any parsing.
    if (!text || !text->startsWith(opening))
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// A date as setDate stores it: UTC, to the millisecond.
QString settingsDateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// The final Z is required because Qt reads a text without an offset as local time, and the moment
// would then depend on the machine's zone: "2024-05-01T10:00:00.000" is refused.
std::optional<QDateTime> settingsDateFromText(const QString &text)
{
    if (!text.endsWith(QLatin1Char('Z')))
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

// The number must fill the whole text. As qint64, "12" gives 12, while "12.5" and "12 " leave a
// rest and "99999999999999999999" is out of range, so they give nothing. Characters outside
// Latin-1 become "?" and fail as well. For double, from_chars also reads the "inf" and "nan" that
// numberText writes.
template<typename Number>
std::optional<Number> parseNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    Number number{};
    const char *end = bytes.constData() + bytes.size();
    const auto [rest, error] = std::from_chars(bytes.constData(), end, number);
    if (error != std::errc() || rest != end || bytes.isEmpty())
        return std::nullopt;
    return number;
}

} // namespace

// With this constructor QSettings also looks in its fallback files, such as the system-wide ones,
// when the user's file lacks a key. A value can thus be found that remove() can't delete. The
// constructor with a path uses that one file.
Settings::Settings()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Quorvel"), QStringLiteral("Quorvel")))
{
}

Settings::Settings(const QString &iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

Settings::~Settings() = default;

bool Settings::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void Settings::remove(const QString &key)
{
    // QSettings also removes the keys below this one: removing "a" takes "a/b" with it.
    m_settings->remove(key);
}

bool Settings::sync()
{
    // Setters change QSettings' memory and report no error, so a failed write shows up here. The
    // call also picks up changes that other processes made to the file.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

// Storing a QString makes the value come back as one, which textOf relies on; QSettings quotes
// text with commas in the file.
void Settings::store(const QString &key, const QString &text)
{
    m_settings->setValue(key, text);
}

void Settings::setBool(const QString &key, bool value)
{
    store(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<bool> Settings::boolValue(const QString &key) const
{
    // Only the two exact spellings count: "1" or "TRUE" gives nothing. An empty optional equals
    // neither text.
    const std::optional<QString> text = textOf(m_settings->value(key));
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

bool Settings::boolValue(const QString &key, bool fallback) const
{
    return boolValue(key).value_or(fallback);
}

void Settings::setInt64(const QString &key, qint64 value)
{
    store(key, numberText(value));
}

std::optional<qint64> Settings::int64Value(const QString &key) const
{
    const std::optional<QString> text = textOf(m_settings->value(key));
    return text ? parseNumber<qint64>(*text) : std::nullopt;
}

qint64 Settings::int64Value(const QString &key, qint64 fallback) const
{
    return int64Value(key).value_or(fallback);
}

void Settings::setDouble(const QString &key, double value)
{
    // numberText writes the shortest text that reads back as the same double, so 0.1 is stored as
    // "0.1" and nothing is lost.
    store(key, numberText(value));
}

std::optional<double> Settings::doubleValue(const QString &key) const
{
    const std::optional<QString> text = textOf(m_settings->value(key));
    return text ? parseNumber<double>(*text) : std::nullopt;
}

double Settings::doubleValue(const QString &key, double fallback) const
{
    return doubleValue(key).value_or(fallback);
}

void Settings::setString(const QString &key, const QString &value)
{
    store(key, value);
}

std::optional<QString> Settings::stringValue(const QString &key) const
{
    // Returns whatever text is stored, so a key written by setBool gives "true" here.
    return textOf(m_settings->value(key));
}

QString Settings::stringValue(const QString &key, const QString &fallback) const
{
    return stringValue(key).value_or(fallback);
}

void Settings::setStringList(const QString &key, const QStringList &value)
{
    // A JSON array keeps the empty list and a list of one empty string apart, which
    // QSettings' own list form does not.
    store(key, QString::fromUtf8(
                   QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

std::optional<QStringList> Settings::stringListValue(const QString &key) const
{
    const std::optional<QJsonDocument> document = storedJson(m_settings->value(key), QLatin1Char('['));
    if (!document || !document->isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : document->array()) {
        // One element of another type refuses the whole list: ["a",1] gives nothing, not a list
        // with just "a".
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

void Settings::setStringMap(const QString &key, const QMap<QString, QString> &value)
{
    // Inside the JSON text a map key may contain a slash, which QSettings would treat as a group
    // separator in a key of its own.
    QJsonObject object;
    for (auto it = value.cbegin(); it != value.cend(); ++it)
        object.insert(it.key(), it.value());
    store(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<QMap<QString, QString>> Settings::stringMapValue(const QString &key) const
{
    const std::optional<QJsonDocument> document = storedJson(m_settings->value(key), QLatin1Char('{'));
    if (!document || !document->isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    // object() returns by value, so the object is kept in a variable: both iterators must come
    // from the same one and it must outlive the loop.
    const QJsonObject object = document->object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

void Settings::setBytes(const QString &key, const QByteArray &value)
{
    // Bypasses store() to keep the byte array type, by which bytesValue and textOf tell bytes from
    // text.
    m_settings->setValue(key, value);
}

std::optional<QByteArray> Settings::bytesValue(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // toByteArray() would also convert plain text, so the type is checked first.
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void Settings::setDate(const QString &key, const QDateTime &value)
{
    // The moment is kept but not its zone: 12:00 at +02:00 comes back as 10:00 UTC. An invalid
    // date is stored as empty text, which dateValue reads as nothing.
    store(key, settingsDateText(value));
}

std::optional<QDateTime> Settings::dateValue(const QString &key) const
{
    const std::optional<QString> text = textOf(m_settings->value(key));
    return text ? settingsDateFromText(*text) : std::nullopt;
}

void Settings::setDateMap(const QString &key, const QMap<QString, QDateTime> &value)
{
    QJsonObject object;
    for (auto it = value.cbegin(); it != value.cend(); ++it)
        object.insert(it.key(), settingsDateText(it.value()));
    store(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<QMap<QString, QDateTime>> Settings::dateMapValue(const QString &key) const
{
    const std::optional<QJsonDocument> document = storedJson(m_settings->value(key), QLatin1Char('{'));
    if (!document || !document->isObject())
        return std::nullopt;
    QMap<QString, QDateTime> map;
    const QJsonObject object = document->object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // An element that isn't a string, or is a date without the final Z, refuses the whole map,
        // so callers never get a partial one.
        const std::optional<QDateTime> date
            = it.value().isString() ? settingsDateFromText(it.value().toString()) : std::nullopt;
        if (!date)
            return std::nullopt;
        map.insert(it.key(), *date);
    }
    return map;
}

} // namespace quorvel
