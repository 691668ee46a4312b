#pragma once

#include <QStringView>

// Small character tests shared by the Markdown parsers.
namespace quorvel::markdowntext {

// Whether the UTF-16 unit at `index` starts a code point that joins the preceding character
// into one user-perceived character (a combining mark, a joiner, a variation selector, an emoji
// modifier). Markdown's marks are whole characters: "-" followed by U+0301 is no bullet.
bool extendsCharacter(QStringView text, qsizetype index);

// Whether the character at `index` is exactly the ASCII character `c`, with nothing joined to it.
inline bool isCharacter(QStringView text, qsizetype index, char16_t c)
{
    return index >= 0 && index < text.size() && text[index].unicode() == c
        && !extendsCharacter(text, index + 1);
}

// The text without spaces, tabs and other space separators at both ends.
QStringView trimmedView(QStringView text);

} // namespace quorvel::markdowntext
