/*
 * Finds out over D-Bus whether the user is away. `isAway` first asks whether the screen is locked
 * and, if that is not confirmed, passes the idle time to `ClaudeAlertRules`. Both questions have a
 * first service and a fallback, asked only when the first gives no usable answer. A failed, late
 * or wrongly typed answer becomes an empty optional, which `isAway` takes as unlocked or as zero
 * idle seconds. The calls block, so one check can wait for up to four timeouts in turn.
 */
#include "Quorvel/Phone/UserPresence.h"

#include "QuorvelCore/Agents/ClaudeAlertRules.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

namespace quorvel {

namespace {

// The first argument of the answer to a method call, or nothing when the call failed or
// timed out.
std::optional<QVariant> presenceAsk(const QDBusConnection &bus, const QString &service, const QString &path,
    const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage answer = bus.call(call, QDBus::Block, UserPresence::timeout);
    // Errors and timeouts also come back as messages, of another type than a reply.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    QVariant value = answer.arguments().constFirst();
    // A property read through `Get` arrives wrapped in a D-Bus variant; unwrapping it here lets
    // the type checks below see the plain value.
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// An unsigned whole number of the answer; nothing for any other type.
std::optional<quint64> presenceNumber(const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value->toULongLong();
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Cast unchecked, -1 would become 18446744073709551615, an endless idle time.
        if (value->toLongLong() >= 0)
            return quint64(value->toLongLong());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<bool> presenceBoolean(const std::optional<QVariant> &value)
{
    // Strict about the type, as `toBool` would also turn a number or text into an answer.
    if (!value || value->typeId() != QMetaType::Bool)
        return std::nullopt;
    return value->toBool();
}

} // namespace

bool UserPresence::isAway()
{
    return isAway(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
}

bool UserPresence::isAway(const QDBusConnection &session, const QDBusConnection &system)
{
    // The lock first: a locked screen decides without the idle time.
    if (screenLocked(session, system).value_or(false))
        return true;
    // The lock is settled by now, hence `false`.
    return ClaudeAlertRules::isAway(idleSeconds(session).value_or(0), false);
}

std::optional<double> UserPresence::idleSeconds(const QDBusConnection &session)
{
    // This service answers in milliseconds: 90500 becomes 90.5 seconds.
    if (const std::optional<quint64> milliseconds = presenceNumber(
            presenceAsk(session, QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                QStringLiteral("GetIdletime"))))
        return double(*milliseconds) / 1000.0;
    if (const std::optional<quint64> seconds = presenceNumber(presenceAsk(session,
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"))))
        return double(*seconds);
    // Differs from 0, which would mean input just now; the caller decides how to treat not
    // knowing.
    return std::nullopt;
}

std::optional<bool> UserPresence::screenLocked(const QDBusConnection &session, const QDBusConnection &system)
{
    // A plain `false` is an answer too and ends the search; only an empty one leads on to the
    // screen saver.
    if (const std::optional<bool> locked = presenceBoolean(presenceAsk(system, QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1/session/auto"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"),
            {QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("LockedHint")})))
        return locked;
    return presenceBoolean(presenceAsk(session, QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("GetActive")));
}

} // namespace quorvel
