#include "QuorvelShared/Foundation/StrictJson.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace quorvel {

namespace {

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

QString expected(const QString &what, const QJsonValue &found)
{
    return QStringLiteral("expected %1, found %2").arg(what, kindName(found));
}

} // namespace

std::optional<QJsonObject> parseJsonObject(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("The data is not valid JSON (%1 at byte %2).")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("The data is not a JSON object.");
        return std::nullopt;
    }
    if (error)
        error->clear();
    return document.object();
}

QByteArray jsonText(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so the indented form is deterministic.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

JsonReader::JsonReader(const QJsonObject &object, const QString &path)
    : JsonReader(object, path, std::make_shared<State>())
{
}

JsonReader::JsonReader(const QJsonObject &object, const QString &path, std::shared_ptr<State> state)
    : m_object(object), m_path(path), m_state(std::move(state))
{
}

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
    if (m_state->error.isEmpty())
        m_state->error = keyPath(key) + QStringLiteral(": ") + message;
}

void JsonReader::failHere(const QString &message)
{
    if (m_state->error.isEmpty())
        m_state->error = (m_path.isEmpty() ? QStringLiteral("the top level") : m_path)
                         + QStringLiteral(": ") + message;
}

QString JsonReader::keyPath(const QString &key) const
{
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

bool JsonReader::contains(const QString &key) const
{
    return m_object.contains(key);
}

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

std::optional<QJsonValue> JsonReader::optional(const QString &key)
{
    if (!ok())
        return std::nullopt;
    const auto found = m_object.constFind(key);
    if (found == m_object.constEnd() || found.value().isNull())
        return std::nullopt;
    return found.value();
}

// Converts a present value to the type a read asks for, or records why it cannot.
namespace {

std::optional<QString> asString(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isString()) {
        reader.fail(key, expected(QStringLiteral("a string"), value));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> asInt64(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isDouble()) {
        reader.fail(key, expected(QStringLiteral("an integer"), value));
        return std::nullopt;
    }
    const double number = value.toDouble();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    if (!std::isfinite(number) || number != std::trunc(number) || number >= 9223372036854775808.0
        || number < -9223372036854775808.0) {
        reader.fail(key, QStringLiteral("expected an integer, found %1").arg(number));
        return std::nullopt;
    }
    // Integers read from text are kept exactly (beyond 2^53 too).
    return value.toInteger(qint64(number));
}

std::optional<bool> asBool(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isBool()) {
        reader.fail(key, expected(QStringLiteral("a Boolean"), value));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<double> asDouble(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        reader.fail(key, expected(QStringLiteral("a number"), value));
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<QDateTime> asDate(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isString()) {
        reader.fail(key, expected(QStringLiteral("a date"), value));
        return std::nullopt;
    }
    std::optional<QDateTime> date = parseIsoDate(value.toString());
    if (!date)
        reader.fail(key, QStringLiteral("expected an ISO 8601 date such as \"2026-05-04T09:30:00Z\""));
    return date;
}

std::optional<QUuid> asUuid(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isString()) {
        reader.fail(key, expected(QStringLiteral("a UUID"), value));
        return std::nullopt;
    }
    std::optional<QUuid> uuid = parseUuid(value.toString());
    if (!uuid)
        reader.fail(key, QStringLiteral("expected a UUID"));
    return uuid;
}

std::optional<QJsonArray> asArray(JsonReader &reader, const QString &key, const QJsonValue &value)
{
    if (!value.isArray()) {
        reader.fail(key, expected(QStringLiteral("an array"), value));
        return std::nullopt;
    }
    return value.toArray();
}

} // namespace

QString JsonReader::requiredString(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QString() : asString(*this, key, value).value_or(QString());
}

std::optional<QString> JsonReader::optionalString(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asString(*this, key, *value) : std::nullopt;
}

qint64 JsonReader::requiredInt64(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? 0 : asInt64(*this, key, value).value_or(0);
}

std::optional<qint64> JsonReader::optionalInt64(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asInt64(*this, key, *value) : std::nullopt;
}

bool JsonReader::requiredBool(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? false : asBool(*this, key, value).value_or(false);
}

std::optional<bool> JsonReader::optionalBool(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asBool(*this, key, *value) : std::nullopt;
}

double JsonReader::requiredDouble(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? 0.0 : asDouble(*this, key, value).value_or(0.0);
}

std::optional<double> JsonReader::optionalDouble(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asDouble(*this, key, *value) : std::nullopt;
}

QDateTime JsonReader::requiredDate(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QDateTime() : asDate(*this, key, value).value_or(QDateTime());
}

std::optional<QDateTime> JsonReader::optionalDate(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asDate(*this, key, *value) : std::nullopt;
}

QUuid JsonReader::requiredUuid(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QUuid() : asUuid(*this, key, value).value_or(QUuid());
}

std::optional<QUuid> JsonReader::optionalUuid(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asUuid(*this, key, *value) : std::nullopt;
}

QJsonArray JsonReader::requiredArray(const QString &key)
{
    const QJsonValue value = required(key);
    return value.isUndefined() ? QJsonArray() : asArray(*this, key, value).value_or(QJsonArray());
}

std::optional<QJsonArray> JsonReader::optionalArray(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key);
    return value ? asArray(*this, key, *value) : std::nullopt;
}

JsonReader JsonReader::requiredObject(const QString &key)
{
    const QJsonValue value = required(key);
    if (!value.isUndefined() && !value.isObject())
        fail(key, expected(QStringLiteral("an object"), value));
    return JsonReader(value.toObject(), keyPath(key), m_state);
}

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

QList<JsonReader> JsonReader::objectsIn(const QString &key, const QJsonArray &array)
{
    QList<JsonReader> readers;
    readers.reserve(array.size());
    for (qsizetype i = 0; i < array.size() && ok(); ++i) {
        const QString elementKey = key + QStringLiteral("[%1]").arg(i);
        const QJsonValue element = array.at(i);
        if (!element.isObject()) {
            fail(elementKey, expected(QStringLiteral("an object"), element));
            return {};
        }
        readers.append(JsonReader(element.toObject(), keyPath(elementKey), m_state));
    }
    return readers;
}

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

QList<JsonReader> JsonReader::requiredObjectArray(const QString &key)
{
    const QJsonArray array = requiredArray(key);
    return ok() ? objectsIn(key, array) : QList<JsonReader>();
}

std::optional<QList<JsonReader>> JsonReader::optionalObjectArray(const QString &key)
{
    const std::optional<QJsonArray> array = optionalArray(key);
    if (!array)
        return std::nullopt;
    QList<JsonReader> readers = objectsIn(key, *array);
    if (!ok())
        return std::nullopt;
    return readers;
}

QStringList JsonReader::requiredStringArray(const QString &key)
{
    const QJsonArray array = requiredArray(key);
    return ok() ? stringsIn(key, array) : QStringList();
}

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

} // namespace quorvel
