#include "QuorvelShared/Sync/SyncSchema.h"

#include "QuorvelShared/Foundation/ReferenceDate.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel::SyncSchema {

QString zoneName()
{
    return QStringLiteral("Quorvel");
}

QString projectType()
{
    return QStringLiteral("Project");
}

QString overviewType()
{
    return QStringLiteral("Overview");
}

QString claudeType()
{
    return QStringLiteral("Claude");
}

QString commandType()
{
    return QStringLiteral("Command");
}

QString alertType()
{
    return QStringLiteral("Alert");
}

QString overviewName()
{
    return QStringLiteral("overview");
}

QString payloadField()
{
    return QStringLiteral("payload");
}

QString alertSubscriptionID()
{
    return QStringLiteral("claude-alerts");
}

QString alertSound()
{
    return QStringLiteral("default");
}

namespace {

QString syncSchemaLowerCaseName(const QString &prefix, const QUuid &id)
{
    return prefix + uuidText(id).toLower();
}

// Where a value of `object` is a number that is not finite, its key path ("a.b[2]").
std::optional<QString> syncSchemaNonFinitePath(const QJsonObject &object)
{
    // Our own records nest a few levels at most; an explicit stack all the same.
    struct Pending {
        QJsonValue value;
        QString path;
    };
    std::vector<Pending> pending {{object, QString()}};
    while (!pending.empty()) {
        const Pending item = std::move(pending.back());
        pending.pop_back();
        if (item.value.isDouble() && !std::isfinite(item.value.toDouble()))
            return item.path;
        if (item.value.isObject()) {
            const QJsonObject inner = item.value.toObject();
            for (auto it = inner.begin(); it != inner.end(); ++it)
                pending.push_back({it.value(), item.path.isEmpty() ? it.key() : item.path + u'.' + it.key()});
        } else if (item.value.isArray()) {
            const QJsonArray inner = item.value.toArray();
            for (qsizetype i = 0; i < inner.size(); ++i)
                pending.push_back({inner.at(i), item.path + u'[' + QString::number(i) + u']'});
        }
    }
    return std::nullopt;
}

// Whether any number in `object` is not finite: the walk of every encoding, which names no
// key, so it makes no text.
bool syncSchemaHasNonFinite(const QJsonObject &object)
{
    std::vector<QJsonValue> pending {object};
    while (!pending.empty()) {
        const QJsonValue value = std::move(pending.back());
        pending.pop_back();
        switch (value.type()) {
        case QJsonValue::Double:
            if (!std::isfinite(value.toDouble()))
                return true;
            break;
        case QJsonValue::Object:
            for (const QJsonValue &inner : value.toObject())
                pending.push_back(inner);
            break;
        case QJsonValue::Array:
            for (const QJsonValue &inner : value.toArray())
                pending.push_back(inner);
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString projectRecordName(const QUuid &projectID)
{
    return syncSchemaLowerCaseName(QStringLiteral("project-"), projectID);
}

QString commandRecordName(const QUuid &commandID)
{
    return syncSchemaLowerCaseName(QStringLiteral("command-"), commandID);
}

QString alertRecordName(const QUuid &alertID)
{
    return syncSchemaLowerCaseName(QStringLiteral("alert-"), alertID);
}

QString claudeRecordName(const QString &sessionID)
{
    return QStringLiteral("claude-") + sessionID;
}

AlertSubscription alertSubscription(const QString &id)
{
    AlertSubscription subscription;
    subscription.id = id;
    subscription.recordType = alertType();
    subscription.zoneName = zoneName();
    subscription.title = ClaudeAlert::genericTitle();
    subscription.body = ClaudeAlert::genericBody();
    subscription.soundName = alertSound();
    return subscription;
}

Expected<QByteArray, QString> encodeObject(const QJsonObject &object)
{
    // The writer would put null in place of such a number, and a payload never holds null.
    // The key is looked for only once such a number is known to be there.
    if (syncSchemaHasNonFinite(object)) {
        const QString path = syncSchemaNonFinitePath(object).value_or(QString());
        return unexpected(QStringLiteral("%1: a number that is not finite can’t be written").arg(path));
    }
    return compactJsonText(object);
}

QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    // No UTF-16 unit takes more than three bytes (a pair takes four for its two).
    if (text.size() * 3 <= maxBytes)
        return text;
    const auto unitBytes = [&text](qsizetype i) -> qsizetype {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            return 1;
        if (c < 0x800)
            return 2;
        // Each half of a pair counts two; a lone surrogate is written as U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return 2;
        if (QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate())
            return 2;
        return 3;
    };
    qsizetype bytes = 0;
    qsizetype position = 0;
    qsizetype kept = 0;
    GraphemeWalk walk(text);
    for (qsizetype end = walk.next(); end >= 0; end = walk.next()) {
        for (; position < end; ++position)
            bytes += unitBytes(position);
        if (bytes > maxBytes)
            return text.left(kept) + u'\u2026';
        kept = end;
    }
    return text;
}

QJsonValue uuidValue(const QUuid &uuid)
{
    return uuidText(uuid);
}

QJsonValue dateValue(const QDateTime &date)
{
    return referenceSeconds(date);
}

int readFormatVersion(JsonReader &reader)
{
    const QString key = QStringLiteral("formatVersion");
    // A whole number beyond an int, of whatever size, comes from no writer this program
    // knows: it reads as the largest version, which the desktop refuses as a newer one.
    if (const QJsonValue value = reader.object().value(key); value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number)
            && (number > double(std::numeric_limits<int>::max()) || number < double(std::numeric_limits<int>::min())))
            return std::numeric_limits<int>::max();
    }
    const qint64 version = reader.requiredInt64(key);
    if (version < std::numeric_limits<int>::min() || version > std::numeric_limits<int>::max()) {
        reader.fail(key, QStringLiteral("expected a format version, found %1").arg(version));
        return 0;
    }
    return int(version);
}

namespace {

std::optional<QDateTime> syncSchemaDate(JsonReader &reader, const QString &key, double seconds)
{
    std::optional<QDateTime> date = dateFromReferenceSeconds(seconds);
    if (!date)
        reader.fail(key, QStringLiteral("expected a date, found %1").arg(seconds));
    return date;
}

} // namespace

namespace {

// The farthest a date reaches either way from the reference date in dateFromReferenceSeconds.
constexpr double syncSchemaFarthestSeconds = 8.64e12;

// The date of `seconds`, or the nearest one a QDateTime holds, setting `beyond`.
QDateTime syncSchemaDateWithin(double seconds, bool &beyond)
{
    if (std::optional<QDateTime> date = dateFromReferenceSeconds(seconds))
        return *date;
    beyond = true;
    return dateFromReferenceSeconds(std::copysign(syncSchemaFarthestSeconds, seconds)).value_or(QDateTime());
}

} // namespace

QDateTime readDateWithin(JsonReader &reader, const QString &key, bool &beyond)
{
    const double seconds = reader.requiredDouble(key);
    if (!reader.ok())
        return {};
    return syncSchemaDateWithin(seconds, beyond);
}

std::optional<QDateTime> readOptionalDateWithin(JsonReader &reader, const QString &key, bool &beyond)
{
    const std::optional<double> seconds = reader.optionalDouble(key);
    if (!seconds)
        return std::nullopt;
    return syncSchemaDateWithin(*seconds, beyond);
}

QDateTime readDate(JsonReader &reader, const QString &key)
{
    const double seconds = reader.requiredDouble(key);
    if (!reader.ok())
        return {};
    return syncSchemaDate(reader, key, seconds).value_or(QDateTime());
}

std::optional<QDateTime> readOptionalDate(JsonReader &reader, const QString &key)
{
    const std::optional<double> seconds = reader.optionalDouble(key);
    if (!seconds)
        return std::nullopt;
    return syncSchemaDate(reader, key, *seconds);
}

std::optional<CodingAgent> readOptionalAgent(JsonReader &reader, const QString &key)
{
    const QJsonValue value = reader.object().value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    Expected<CodingAgent, QString> agent = CodingAgent::decode(value);
    if (!agent) {
        reader.fail(key, agent.error());
        return std::nullopt;
    }
    return *agent;
}

std::optional<SyncedRecord> decodeRecord(const QString &type, const QString &name, const QByteArray &payload)
{
    if (type == projectType()) {
        if (std::optional<ProjectSnapshot> project = decodeNamed<ProjectSnapshot>(name, payload))
            return SyncedRecord {std::move(*project)};
        return std::nullopt;
    }
    if (type == overviewType()) {
        // The one overview record has a fixed name, so a payload under another is not read.
        if (name != overviewName())
            return std::nullopt;
        if (Expected<SyncOverview, QString> overview = decode<SyncOverview>(payload))
            return SyncedRecord {std::move(overview).value()};
        return std::nullopt;
    }
    if (type == claudeType()) {
        if (std::optional<ClaudeSnapshot> claude = decodeNamed<ClaudeSnapshot>(name, payload))
            return SyncedRecord {std::move(*claude)};
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quorvel::SyncSchema
