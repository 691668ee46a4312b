#pragma once

#include <QDBusConnection>

#include <optional>

namespace quorvel {

// Whether the user is away from this computer: the screen is locked, or nothing was typed or
// clicked for ClaudeAlertRules::awayAfter seconds. Asked of the desktop over D-Bus, each
// question waiting at most `timeout`; a question nobody answers counts as no idle time and an
// unlocked screen. GUI thread (the calls block for at most the time-outs).
class UserPresence {
public:
    UserPresence() = delete;

    static constexpr int timeout = 250; // milliseconds

    // On the user's session and system buses.
    static bool isAway();
    // On the given buses (tests give a private session bus and no system bus).
    static bool isAway(const QDBusConnection &session, const QDBusConnection &system);

    // Seconds since the last input: GNOME's idle monitor, else the screen saver's session
    // idle time; nothing when neither answers.
    static std::optional<double> idleSeconds(const QDBusConnection &session);
    // The session's lock: logind's LockedHint, else whether the screen saver is active;
    // nothing when neither answers.
    static std::optional<bool> screenLocked(const QDBusConnection &session, const QDBusConnection &system);
};

} // namespace quorvel
