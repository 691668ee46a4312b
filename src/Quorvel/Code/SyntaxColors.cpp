/*
 * Looks up a token kind's colour in a fixed table of light and dark pairs; the palette overload
 * only decides which side applies and leaves the lookup to the other.
 */
#include "Quorvel/Code/SyntaxColors.h"

#include "Quorvel/Style/Style.h"

#include <array>

namespace quorvel {

namespace {

struct ColorPair {
    QRgb light;
    QRgb dark;
};

// In the order of SyntaxToken::Kind.
constexpr std::array<ColorPair, 6> colorTable{{
    {0xFF9B2393, 0xFFFC5FA3}, // keyword
    {0xFF3900A0, 0xFFD0A8FF}, // type
    {0xFF815F03, 0xFFBF8555}, // attribute
    {0xFFC41A16, 0xFFFC6A5D}, // string
    {0xFF1C00CF, 0xFFD0BF69}, // number
    {0xFF5D6C79, 0xFF7F8C98}, // comment
}};

} // namespace

QColor SyntaxColors::color(SyntaxToken::Kind kind, bool dark)
{
    // The kind's value is the table index, so the enum and the table must change together.
    const ColorPair &pair = colorTable[size_t(kind)];
    return QColor::fromRgb(dark ? pair.dark : pair.light);
}

QColor SyntaxColors::color(SyntaxToken::Kind kind, const QPalette &palette)
{
    return color(kind, isDark(palette));
}

} // namespace quorvel
