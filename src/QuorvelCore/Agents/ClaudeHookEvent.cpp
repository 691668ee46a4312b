/*
 * Turns one hook record into a ClaudeHookEvent, whichever agent wrote it. The byte overload parses
 * the record into an object and passes it to the object overload, which removes the wrapper if
 * there is one and then reads the same keys for both agents. Only the wrapper and the event name
 * can make decoding of an object fail; the other fields are simply left unset. Errors are
 * flattened to a single text, which CodexHooks::isLimitError can search.
 */
#include "QuorvelCore/Agents/ClaudeHookEvent.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace quorvel {

namespace {

// A missing key and a value of another type look the same to the caller.
std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Text, or an integer written in decimal; anything else is absent.
std::optional<QString> textOrInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Below 9.0e15 a double holds every integer exactly, so the conversion loses nothing: 429
        // gives "429", while 1.5 is absent.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
    }
    return std::nullopt;
}

// An error given as an object: its type, code (or status) and message, those present, in
// that order, joined by blanks.
std::optional<QString> errorText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<QString> code = textOrInteger(object, QStringLiteral("code"));
    // "status" counts only when "code" gives nothing usable: {"type":"rate_limit","status":429}
    // becomes "rate_limit 429". An object with none of the members gives an empty text, not an
    // absent one.
    if (!code)
        code = textOrInteger(object, QStringLiteral("status"));
    QStringList parts;
    for (const std::optional<QString> &part :
         {textOrInteger(object, QStringLiteral("type")), code, textOrInteger(object, QStringLiteral("message"))}) {
        if (part)
            parts.append(*part);
    }
    return parts.join(u' ');
}

} // namespace

std::optional<ClaudeHookEvent> ClaudeHookEvent::decode(const QJsonObject &record)
{
    ClaudeHookEvent event;
    QJsonObject payload = record;
    // The "event" key alone decides whether a record is wrapped. Without it the record is the
    // payload itself and the agent stays at its default, claude.
    if (record.contains(QStringLiteral("event"))) {
        const Expected<CodingAgent, QString> agent = CodingAgent::decode(record.value(QStringLiteral("agent")));
        const QJsonValue wrapped = record.value(QStringLiteral("event"));
        if (!agent || !wrapped.isObject())
            return std::nullopt;
        event.agent = *agent;
        payload = wrapped.toObject();
    }
    const std::optional<QString> name = text(payload, QStringLiteral("hook_event_name"));
    if (!name)
        return std::nullopt;
    event.name = *name;
    event.sessionID = text(payload, QStringLiteral("session_id"));
    event.notificationType = text(payload, QStringLiteral("notification_type"));
    event.message = text(payload, QStringLiteral("message"));
    event.lastReply = text(payload, QStringLiteral("last_assistant_message"));
    event.status = text(payload, QStringLiteral("status"));
    event.error = errorText(payload.value(QStringLiteral("error")));
    return event;
}

std::optional<ClaudeHookEvent> ClaudeHookEvent::decode(const QByteArray &record)
{
    const std::optional<QJsonObject> object = parseJsonObject(record);
    if (!object)
        return std::nullopt;
    return decode(*object);
}

} // namespace quorvel
