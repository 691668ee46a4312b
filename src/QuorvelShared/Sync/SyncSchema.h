#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Sync/AlertSubscription.h"
#include "QuorvelShared/Sync/SyncedRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <type_traits>
#include <utility>

// The contract between the desktop and the phone: the zone that holds the shared records,
// their types and names, the one field that carries a record's data, and how a payload value
// becomes bytes and back. Both sides read and write these bytes, so all of it is a wire format.
//
// A payload is one JSON object, compact, its keys sorted; an absent optional field is left
// out (null is never written); UUIDs are upper-case text, dates the seconds since
// 2001-01-01 UTC, enumerations their raw strings. Equal values give identical bytes, which
// change detection relies on. Reading is strict: a missing or null required field, a value of
// the wrong kind, a bad UUID or an unknown enumeration string fails the whole payload; unknown
// keys are ignored and an optional field may be null.
//
// A record type takes part by giving `QJsonObject payload() const`, `static Record
// fromPayload(JsonReader &)` (which keeps what it finds, without the cuts of its constructor)
// and, for a top-level record, `QString recordName() const`.
//
// Everything here is pure and may be called from any thread.
namespace quorvel::SyncSchema {

// "Quorvel": the one record zone.
QString zoneName();
// Record types.
QString projectType();
QString overviewType();
QString claudeType();
QString commandType();
QString alertType();
// "overview": the name of the one overview record.
QString overviewName();
// "payload": the record's only field.
QString payloadField();
// "claude-alerts": the id under which the phone saves its alert subscription.
QString alertSubscriptionID();
// "default": the sound of the alert notification.
QString alertSound();

// "project-", "command-" or "alert-" followed by the UUID in lower case.
QString projectRecordName(const QUuid &projectID);
QString commandRecordName(const QUuid &commandID);
QString alertRecordName(const QUuid &alertID);
// "claude-" followed by the session id unchanged (no check, no change of case).
QString claudeRecordName(const QString &sessionID);

// The subscription that turns every new "Alert" record of the zone into a notification.
// Makes the value; saves nothing.
AlertSubscription alertSubscription(const QString &id);

// A payload's bytes: compact, keys sorted. Fails, naming the key, on a number that is not
// finite (an invalid date gives one), which JSON cannot hold.
Expected<QByteArray, QString> encodeObject(const QJsonObject &object);

template<typename Record> Expected<QByteArray, QString> encode(const Record &record)
{
    return encodeObject(record.payload());
}

// The record in `bytes`, or a sentence saying what is wrong and where.
template<typename Record> Expected<Record, QString> decode(const QByteArray &bytes)
{
    QString error;
    const std::optional<QJsonObject> object = parseJsonObject(bytes, &error);
    if (!object)
        return unexpected(error);
    JsonReader reader(*object);
    Record record = Record::fromPayload(reader);
    if (!reader.ok())
        return unexpected(reader.error());
    return record;
}

// The reading rule for names: the record only when its payload decodes and `name` is exactly
// the name built again from the decoded record's id (never a comparison of UUID texts), so a
// name with the UUID in upper case or another record's UUID is refused.
template<typename Record> std::optional<Record> decodeNamed(const QString &name, const QByteArray &bytes)
{
    Expected<Record, QString> record = decode<Record>(bytes);
    if (!record || record->recordName() != name)
        return std::nullopt;
    return std::move(record).value();
}

// The phone's reader of one fetched record: the project snapshot, overview or agent session
// that a "Project", "Overview" or "Claude" record holds, under the reading rule for names
// (the overview only under "overview"); type and name are compared exactly, case included.
// Nothing for any other type ("Command" and "Alert" included), a payload that does not
// decode, or a name that does not match; the reason is dropped. Never fails otherwise.
std::optional<SyncedRecord> decodeRecord(const QString &type, const QString &name, const QByteArray &payload);

// A payload larger than this is built again with its texts cut to `cutTextBytes` (see
// cutToUtf8Bytes), which always fits the store's limit of 1 MB for a sealed record: one
// crafted text must not fail every later send.
constexpr qsizetype maxPayloadBytes = 512 * 1024;
constexpr qsizetype cutTextBytes = 250;

// The text itself when its UTF-8 form has at most `maxBytes` bytes; otherwise its longest
// prefix of whole user-perceived characters within `maxBytes` bytes, followed by "…" (so up
// to `maxBytes` + 3 bytes in all). A single character longer than `maxBytes` leaves only "…".
QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes);

// Building blocks of the records' payload coding.

// A UUID as upper-case text.
QJsonValue uuidValue(const QUuid &uuid);
// A date as seconds since 2001-01-01 UTC; an invalid date gives NaN, which encoding refuses.
QJsonValue dateValue(const QDateTime &date);

// Adds a present optional field under its key; an absent one leaves no key. A date is written
// as dateValue writes it, a coding agent as its raw value.
template<typename T> void insertPresent(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QDateTime>)
        object.insert(key, dateValue(*value));
    else if constexpr (std::is_same_v<T, CodingAgent>)
        object.insert(key, value->encode());
    else
        object.insert(key, *value);
}

// "formatVersion": any integer; one beyond an int reads as the largest int.
int readFormatVersion(JsonReader &reader);
// A date written by dateValue; a number beyond the dates a QDateTime holds fails.
QDateTime readDate(JsonReader &reader, const QString &key);
std::optional<QDateTime> readOptionalDate(JsonReader &reader, const QString &key);
// The same, but a number beyond those dates reads as the nearest one held and sets `beyond`
// (left alone otherwise).
QDateTime readDateWithin(JsonReader &reader, const QString &key, bool &beyond);
std::optional<QDateTime> readOptionalDateWithin(JsonReader &reader, const QString &key, bool &beyond);
// An optional coding agent: any string other than "codex" reads as claude; a value that is
// not a string fails.
std::optional<CodingAgent> readOptionalAgent(JsonReader &reader, const QString &key);

// A required enumeration by its raw string; another string fails.
template<typename Enum, typename FromRaw> Enum readEnum(JsonReader &reader, const QString &key, FromRaw fromRawValue)
{
    const QString text = reader.requiredString(key);
    if (!reader.ok())
        return Enum {};
    const std::optional<Enum> value = fromRawValue(text);
    if (!value) {
        reader.fail(key, QStringLiteral("unknown value \"%1\"").arg(cutWithEllipsis(text, 40)));
        return Enum {};
    }
    return *value;
}

} // namespace quorvel::SyncSchema
