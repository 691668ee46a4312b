/*
 * Parses JSON bytes into Qt's JSON values, reads typed values out of them and writes them back as
 * text. A typed read has two stages: required() or optional() looks the key up, then an as…
 * function converts the value or reports why it cannot. Strict reads hand the converter `this`,
 * while leniently() hands it a null reader, which silences the report. Nested readers hold the
 * same State, so a failure in one of them makes later lookups in all of them give nothing. Callers
 * therefore read first and check ok() before they use the results.
 */
#include "QuorvelShared/Foundation/StrictJson.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace quorvel {

namespace {

// Names a value's JSON type so that it fits after "found" in a message. Undefined, the type of a
// value that is not there, leaves the switch and becomes "nothing".
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Words the wrong-type message: a number where text belongs gives "expected a string, found a
// number".
QString expected(const QString &what, const QJsonValue &found)
{
    return QStringLiteral("expected %1, found %2").arg(what, kindName(found));
}

} // namespace

namespace {

// The document in `bytes`, or nothing with the reason in `error`.
std::optional<QJsonDocument> parseJsonDocument(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("The data is not valid JSON (%1 at byte %2).")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    // Success empties the caller's string, so a message left from an earlier call cannot be taken
    // for a failure of this one.
    if (error)
        error->clear();
    return document;
}

} // namespace

std::optional<QJsonObject> parseJsonObject(const QByteArray &bytes, QString *error)
{
    const std::optional<QJsonDocument> document = parseJsonDocument(bytes, error);
    if (!document)
        return std::nullopt;
    // Well-formed JSON of another kind, such as `[1]`, parses without error and is refused here,
    // with a message of its own in place of the parser's.
    if (!document->isObject()) {
        if (error)
            *error = QStringLiteral("The data is not a JSON object.");
        return std::nullopt;
    }
    return document->object();
}

std::optional<QJsonArray> parseJsonArray(const QByteArray &bytes, QString *error)
{
    const std::optional<QJsonDocument> document = parseJsonDocument(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isArray()) {
        if (error)
            *error = QStringLiteral("The data is not a JSON array.");
        return std::nullopt;
    }
    return document->array();
}

QByteArray jsonText(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so the written forms are deterministic.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray compactJsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compactJsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Starts a fresh failure state. Readers for nested values must use the private constructor below
// instead, or their failures would not reach the outer reader's ok().
JsonReader::JsonReader(const QJsonObject &object, const QString &path)
    : JsonReader(object, path, std::make_shared<State>())
{
}

JsonReader::JsonReader(const QJsonObject &object, const QString &path, std::shared_ptr<State> state)
    : m_object(object), m_path(path), m_state(std::move(state))
{
}

// An empty message stands for success. This holds because failAt, which sets the message, puts ":
// " into it, so even an empty path and message count as a failure.
bool JsonReader::ok() const
{
    return m_state->error.isEmpty();
}

QString JsonReader::error() const
{
    return m_state->error;
}

void JsonReader::fail(const QString &key, const QString &message)
{
    failAt(keyPath(key), message);
}

// The words "the top level" stand in for an empty path in the message only; m_path stays empty, so
// key paths get no such prefix.
void JsonReader::failHere(const QString &message)
{
    failAt(m_path.isEmpty() ? QStringLiteral("the top level") : m_path, message);
}

// Keeps the first message and drops later ones, which may be mere consequences of the first.
void JsonReader::failAt(const QString &path, const QString &message)
{
    if (m_state->error.isEmpty())
        m_state->error = path + QStringLiteral(": ") + message;
}

// Joins with a dot, except at the top level: "name" under "projects[2]" gives "projects[2].name",
// and under an empty path just "name".
QString JsonReader::keyPath(const QString &key) const
{
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

// True for a key that holds null too, unlike optional(), and not affected by an earlier failure.
bool JsonReader::contains(const QString &key) const
{
    return m_object.contains(key);
}

// Gives Undefined both for a missing key, which it reports, and after an earlier failure. A null
// is returned as it is, so that the converter refuses it with "found null".
QJsonValue JsonReader::required(const QString &key)
{
    if (!ok())
        return QJsonValue(QJsonValue::Undefined);
    const auto found = m_object.constFind(key);
    if (found == m_object.constEnd()) {
        fail(key, QStringLiteral("the key is missing"));
        return QJsonValue(QJsonValue::Undefined);
    }
    return found.value();
}

// After an earlier failure this gives nothing even for a key that is present, so an empty result
// means "absent" only while ok() holds.
std::optional<QJsonValue> JsonReader::optional(const QString &key)
{
    if (!ok())
        return std::nullopt;
    const auto found = m_object.constFind(key);
    if (found == m_object.constEnd() || found.value().isNull())
        return std::nullopt;
    return found.value();
}

// Converts a present value to the type a read asks for, or records why it cannot
// (with a null reader, for lenient reads, it records nothing).
namespace {

// The one place where the converters report, so that a null reader is enough to make them silent.
void failIn(JsonReader *reader, const QString &key, const QString &message)
{
    if (reader)
        reader->fail(key, message);
}

std::optional<QString> asString(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isString()) {
        failIn(reader, key, expected(QStringLiteral("a string"), value));
        return std::nullopt;
    }
    return value.toString();
}

// Judges the number by its value, not its spelling: 2.0 is accepted as 2, while 2.5 differs from
// its truncated value and is refused.
std::optional<qint64> asInt64(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isDouble()) {
        failIn(reader, key, expected(QStringLiteral("an integer"), value));
        return std::nullopt;
    }
    const double number = value.toDouble();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    if (!std::isfinite(number) || number != std::trunc(number) || number >= 9223372036854775808.0
        || number < -9223372036854775808.0) {
        failIn(reader, key, QStringLiteral("expected an integer, found %1").arg(number));
        return std::nullopt;
    }
    // Integers read from text are kept exactly (beyond 2^53 too).
    return value.toInteger(qint64(number));
}

// Takes only true and false; the number 1 and the text "true" are refused.
std::optional<bool> asBool(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isBool()) {
        failIn(reader, key, expected(QStringLiteral("a Boolean"), value));
        return std::nullopt;
    }
    return value.toBool();
}

// Accepts whole numbers as well, so 3 reads as 3.0.
std::optional<double> asDouble(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        failIn(reader, key, expected(QStringLiteral("a number"), value));
        return std::nullopt;
    }
    return value.toDouble();
}

// Can fail in two ways with different messages: the value is not text, or it is text that
// parseIsoDate does not accept.
std::optional<QDateTime> asDate(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isString()) {
        failIn(reader, key, expected(QStringLiteral("a date"), value));
        return std::nullopt;
    }
    std::optional<QDateTime> date = parseIsoDate(value.toString());
    if (!date)
        failIn(reader, key, QStringLiteral("expected an ISO 8601 date such as \"2026-05-04T09:30:00Z\""));
    return date;
}

// As with dates, a value of another type and text that does not parse get separate messages.
std::optional<QUuid> asUuid(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isString()) {
        failIn(reader, key, expected(QStringLiteral("a UUID"), value));
        return std::nullopt;
    }
    std::optional<QUuid> uuid = parseUuid(value.toString());
    if (!uuid)
        failIn(reader, key, QStringLiteral("expected a UUID"));
    return uuid;
}

// A lenient read: the converted value, or nothing without a failure.
template<typename Convert>
auto leniently(const std::optional<QJsonValue> &value, Convert convert)
    -> decltype(convert(nullptr, QString(), QJsonValue()))
{
    if (!value)
        return std::nullopt;
    // The null reader turns failures into plain nothing. The key would serve only for a message,
    // so an empty one will do.
    return convert(nullptr, QString(), *value);
}

std::optional<QJsonArray> asArray(JsonReader *reader, const QString &key, const QJsonValue &value)
{
    if (!value.isArray()) {
        failIn(reader, key, expected(QStringLiteral("an array"), value));
        return std::nullopt;
    }
    return value.toArray();
}

} // namespace

// Undefined means that required() has already reported or that an earlier failure stands, so the
// converter is skipped. The empty string returned then looks like a real empty value; only ok()
// tells them apart.
QString JsonReader::requiredString(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QString() : asString(this, key, value).value_or(QString());
}

// Nothing can mean an absent key, a null or a wrong type, but only the wrong type records a
// failure.
std::optional<QString> JsonReader::optionalString(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asString(this, key, *value) : std::nullopt;
}

// Gives 0 on failure, which is also a valid value, so check ok() before relying on it.
qint64 JsonReader::requiredInt64(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? 0 : asInt64(this, key, value).value_or(0);
}

std::optional<qint64> JsonReader::optionalInt64(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asInt64(this, key, *value) : std::nullopt;
}

// A failure reads as false, so a flag must not be acted on before ok() is checked.
bool JsonReader::requiredBool(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? false : asBool(this, key, value).value_or(false);
}

std::optional<bool> JsonReader::optionalBool(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asBool(this, key, *value) : std::nullopt;
}

double JsonReader::requiredDouble(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? 0.0 : asDouble(this, key, value).value_or(0.0);
}

std::optional<double> JsonReader::optionalDouble(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asDouble(this, key, *value) : std::nullopt;
}

// A failure gives a default QDateTime, which is null and invalid.
QDateTime JsonReader::requiredDate(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QDateTime() : asDate(this, key, value).value_or(QDateTime());
}

std::optional<QDateTime> JsonReader::optionalDate(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asDate(this, key, *value) : std::nullopt;
}

// A failure gives the null UUID, which must not be stored or used as an identifier before ok() is
// checked.
QUuid JsonReader::requiredUuid(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QUuid() : asUuid(this, key, value).value_or(QUuid());
}

std::optional<QUuid> JsonReader::optionalUuid(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asUuid(this, key, *value) : std::nullopt;
}

// Checks only that the value is an array; its elements may be of any type and are left to the
// caller or to the array reads below.
QJsonArray JsonReader::requiredArray(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QJsonArray() : asArray(this, key, value).value_or(QJsonArray());
}

std::optional<QJsonArray> JsonReader::optionalArray(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asArray(this, key, *value) : std::nullopt;
}

// Returns a reader even on failure, so that calls can be chained without a check. toObject() then
// gives an empty object, and reads through that reader give defaults because the shared state has
// already failed.
JsonReader JsonReader::requiredObject(const QString &key)
{
    const QJsonValue value = required(key);
    if (!value.isUndefined() && !value.isObject())
        fail(key, expected(QStringLiteral("an object"), value));
    return JsonReader(value.toObject(), keyPath(key), m_state);
}

// A value of another type gives nothing but also records a failure, so an empty result alone does
// not mean that the key was absent.
std::optional<JsonReader> JsonReader::optionalObject(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        fail(key, expected(QStringLiteral("an object"), *value));
        return std::nullopt;
    }
    return JsonReader(value->toObject(), keyPath(key), m_state);
}

// With `arrayPath` "projects", the third element gets the path "projects[2]"; with an empty one,
// "[2]". The ok() test matters on entry: after an earlier failure no readers are made. A bad
// element discards the readers already built, so no caller works on part of an array.
QList<JsonReader> JsonReader::objectsIn(const QString &arrayPath, const QJsonArray &array)
{
    QList<JsonReader> readers;
    readers.reserve(array.size());
    for (qsizetype i = 0; i < array.size() && ok(); ++i) {
        const QString elementPath = arrayPath + QStringLiteral("[%1]").arg(i);
        const QJsonValue element = array.at(i);
        if (!element.isObject()) {
            failAt(elementPath, expected(QStringLiteral("an object"), element));
            return {};
        }
        readers.append(JsonReader(element.toObject(), elementPath, m_state));
    }
    return readers;
}

// Takes the bare key, not a full path as objectsIn does, because fail() adds this reader's path
// itself. For the key "tags" a bad second element is reported under "tags[1]".
QStringList JsonReader::stringsIn(const QString &key, const QJsonArray &array)
{
    QStringList strings;
    strings.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isString()) {
            fail(key + QStringLiteral("[%1]").arg(i), expected(QStringLiteral("a string"), element));
            return {};
        }
        strings.append(element.toString());
    }
    return strings;
}

// An empty array gives an empty list without a failure, and a failure gives an empty list too.
QList<JsonReader> JsonReader::requiredObjectArray(const QString &key)
{
    const QJsonArray array = requiredArray(key);
    return ok() ? objectsIn(keyPath(key), array) : QList<JsonReader>();
}

// An empty array that is present gives an empty list, not nothing. The ok() test after objectsIn
// turns a bad element into nothing, so that it does not pass for an empty array.
std::optional<QList<JsonReader>> JsonReader::optionalObjectArray(const QString &key)
{
    const std::optional<QJsonArray> array = optionalArray(key);
    if (!array)
        return std::nullopt;
    QList<JsonReader> readers = objectsIn(keyPath(key), *array);
    if (!ok())
        return std::nullopt;
    return readers;
}

QStringList JsonReader::requiredStringArray(const QString &key)
{
    const QJsonArray array = requiredArray(key);
    return ok() ? stringsIn(key, array) : QStringList();
}

// optionalArray gives an array only while ok() holds, so a failure seen after stringsIn comes from
// one of the elements.
std::optional<QStringList> JsonReader::optionalStringArray(const QString &key)
{
    const std::optional<QJsonArray> array = optionalArray(key);
    if (!array)
        return std::nullopt;
    QStringList strings = stringsIn(key, *array);
    if (!ok())
        return std::nullopt;
    return strings;
}

// The lookup still goes through optional(), so once a strict read has failed, lenient reads give
// nothing as well.
std::optional<QString> JsonReader::lenientString(const QString &key)
{
    return leniently(optional(key), asString);
}

// Follows the same rules as the strict read: 2.5 and the text "7" both give nothing.
std::optional<qint64> JsonReader::lenientInt64(const QString &key)
{
    return leniently(optional(key), asInt64);
}

std::optional<bool> JsonReader::lenientBool(const QString &key)
{
    return leniently(optional(key), asBool);
}

std::optional<double> JsonReader::lenientDouble(const QString &key)
{
    return leniently(optional(key), asDouble);
}

std::optional<QDateTime> JsonReader::lenientDate(const QString &key)
{
    return leniently(optional(key), asDate);
}

// Does without leniently(), since the nested reader needs this one's path and state. Only a wrong
// type for the object itself is forgiven.
std::optional<JsonReader> JsonReader::lenientObject(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    if (!value || !value->isObject())
        return std::nullopt;
    return JsonReader(value->toObject(), keyPath(key), m_state);
}

// Uses this reader only for its path and failure state; its own object plays no part.
QList<JsonReader> JsonReader::topLevelObjects(const QJsonArray &array)
{
    return ok() ? objectsIn(m_path, array) : QList<JsonReader>();
}

} // namespace quorvel
