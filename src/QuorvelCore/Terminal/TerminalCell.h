#pragma once

#include <cstdint>

namespace quorvel {

// A colour as the screen keeps it: the default foreground or background, one of the 256
// palette entries, or a direct RGB value. Palette colours are resolved when painted, so a
// theme change recolours what is already on screen and in the scrollback.
struct TerminalColor {
    static constexpr std::uint32_t defaultColor = 0;
    static constexpr std::uint32_t indexedFlag = 0x01000000;
    static constexpr std::uint32_t rgbFlag = 0x02000000;

    std::uint32_t value = defaultColor;

    bool isDefault() const { return value == defaultColor; }
    bool isIndexed() const { return (value & indexedFlag) != 0; }
    bool isRgb() const { return (value & rgbFlag) != 0; }
    int index() const { return int(value & 0xFF); }
    std::uint32_t rgb() const { return value & 0xFFFFFF; }

    static TerminalColor indexed(int index) { return {indexedFlag | std::uint32_t(index & 0xFF)}; }
    static TerminalColor fromRgb(std::uint32_t rgb) { return {rgbFlag | (rgb & 0xFFFFFF)}; }
    friend bool operator==(TerminalColor, TerminalColor) = default;
};

// How a cell is drawn, apart from its characters.
struct TerminalStyle {
    enum Flag : std::uint16_t {
        bold = 1 << 0,
        underline = 1 << 1,
        doubleUnderline = 1 << 2,
        italic = 1 << 3,
        blink = 1 << 4,
        reverse = 1 << 5,
        strike = 1 << 6,
        faint = 1 << 7,
        hidden = 1 << 8,
        // Underline styles beside the single and double one (SGR 4:3, 4:4, 4:5); each comes
        // with `underline` set, so a view that knows only that one still underlines.
        curlyUnderline = 1 << 9,
        dottedUnderline = 1 << 10,
        dashedUnderline = 1 << 11,
    };
    TerminalColor foreground;
    TerminalColor background;
    std::uint16_t flags = 0;
    friend bool operator==(const TerminalStyle &, const TerminalStyle &) = default;
};

// One cell of a line as the view paints it. `width` is 2 for a wide character, whose
// right half follows as a cell of width 0; an empty cell has no characters.
struct TerminalCell {
    static constexpr int maxCharacters = 6;
    char32_t characters[maxCharacters] = {};
    std::uint8_t count = 0;
    std::uint8_t width = 1;
    TerminalStyle style;
};

} // namespace quorvel
