#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace quorvel {

// A regular expression as the application writes them: \w, \d and \s match beyond ASCII.
inline QRegularExpression unicodePattern(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// The first of the non-overlapping matches, in order, whose first capture `accept` turns
// into a value (`accept` gives an optional); nothing when none does.
template<typename Accept>
auto firstAcceptedCapture(const QString &text, const QRegularExpression &regex, Accept accept)
    -> decltype(accept(QString()))
{
    auto matches = regex.globalMatch(text);
    while (matches.hasNext()) {
        if (auto value = accept(matches.next().captured(1)))
            return value;
    }
    return std::nullopt;
}

} // namespace quorvel
