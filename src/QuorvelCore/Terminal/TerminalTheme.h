#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// The terminal look the user picks: the application's own, or the system's. Stored in
// the settings as its raw value.
enum class TerminalTheme { quorvel, system };

namespace TerminalThemes {

inline const QList<TerminalTheme> allCases = {TerminalTheme::quorvel, TerminalTheme::system};

// "quorvel", "system".
QString rawValue(TerminalTheme theme);
// Exactly "quorvel" or "system"; anything else gives nothing.
std::optional<TerminalTheme> fromRawValue(const QString &text);
// "Quorvel", "System".
QString title(TerminalTheme theme);

} // namespace TerminalThemes

} // namespace quorvel
