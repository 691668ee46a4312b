/*
 * Maps each theme to its stored text and its title; fromRawValue() searches allCases through
 * rawValue(), so both directions share one spelling.
 */
#include "QuorvelCore/Terminal/TerminalTheme.h"

namespace quorvel::TerminalThemes {

QString rawValue(TerminalTheme theme)
{
    return theme == TerminalTheme::quorvel ? QStringLiteral("quorvel") : QStringLiteral("system");
}

std::optional<TerminalTheme> fromRawValue(const QString &text)
{
    // The comparison is case-sensitive: "System" gives nothing.
    for (const TerminalTheme theme : allCases) {
        if (rawValue(theme) == text)
            return theme;
    }
    return std::nullopt;
}

QString title(TerminalTheme theme)
{
    return theme == TerminalTheme::quorvel ? QStringLiteral("Quorvel") : QStringLiteral("System");
}

} // namespace quorvel::TerminalThemes
