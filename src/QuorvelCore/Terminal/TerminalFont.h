#pragma once

#include <QString>

// The font of the application's own terminal look. Constants only.
namespace quorvel::TerminalFont {

inline const QString family = QStringLiteral("JetBrainsMonoNL Nerd Font Mono");
// In logical pixels (what the other desktop calls points).
inline constexpr double size = 12;

} // namespace quorvel::TerminalFont
