#pragma once

#include <QString>

// The character classes the diagram parsers share, on user-perceived characters (grapheme
// clusters) and decided by the cluster's first Unicode scalar. Pure; any thread.
namespace mermaid {

// The first scalar has the Unicode Alphabetic property (é, 日 and ϴ are letters).
bool isLetter(const QString &character);

// The first scalar has a Unicode numeric type: digits, numerals and fractions such as ½.
bool isNumber(const QString &character);

} // namespace mermaid
