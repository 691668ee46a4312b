#pragma once

#include "QuorvelCore/Terminal/TerminalTheme.h"

#include <array>
#include <cstdint>

// The 16 ANSI colours of a terminal, as 0xRRGGBB values indexed by colour number.
// Constants only; any thread.
namespace quorvel::TerminalPalette {

using Colors = std::array<std::uint32_t, 16>;

inline constexpr Colors standardColors = {0x000000, 0x990001, 0x00A603, 0x999900, 0x0300B2, 0xB200B2,
                                          0x00A5B2, 0xBFBFBF, 0x8A898A, 0xE50001, 0x00D800, 0xE5E500,
                                          0x0700FE, 0xE500E5, 0x00E5E5, 0xE5E5E5};
inline constexpr Colors lightColors = {0x2C2C2E, 0xB04A4A, 0x3F8A5A, 0xA8702C, 0x4A6FA5, 0x7A5EA8,
                                       0x3B8584, 0x8E8E93, 0x6E6E73, 0xC25B5B, 0x4E9A69, 0xB8803A,
                                       0x5A80B8, 0x8A6EB8, 0x4A9594, 0x48484A};
inline constexpr Colors darkColors = {0x48484A, 0xE0908C, 0x86C59B, 0xD9AA6A, 0x92B1DA, 0xB4A0DA,
                                      0x80C2C0, 0xD1D1D6, 0x8E8E93, 0xEBA5A1, 0x9DD3AE, 0xE5BC82,
                                      0xA8C2E6, 0xC5B4E6, 0x98D0CE, 0xF2F2F7};

// The standard table for the system theme whatever the appearance; the quorvel theme's
// dark table when dark, else its light one.
constexpr Colors colors(TerminalTheme theme, bool dark)
{
    if (theme == TerminalTheme::system)
        return standardColors;
    return dark ? darkColors : lightColors;
}

} // namespace quorvel::TerminalPalette
