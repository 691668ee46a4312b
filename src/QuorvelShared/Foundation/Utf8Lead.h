#pragma once

#include <optional>

namespace quorvel {

// What a UTF-8 lead byte starts: how many continuation bytes follow it, the bits of the
// code point it holds, and the range the next byte must lie in, which leaves out overlong
// forms, surrogates and code points past U+10FFFF (every later byte lies in 0x80–0xBF).
struct Utf8Lead {
    int continuation = 0;
    char32_t bits = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

// Nothing for a byte that starts no character (ASCII, a continuation byte, 0xC0, 0xC1,
// 0xF5 and above).
constexpr std::optional<Utf8Lead> utf8Lead(unsigned char byte)
{
    using Byte = unsigned char;
    if (byte >= 0xC2 && byte <= 0xDF)
        return Utf8Lead {1, char32_t(byte & 0x1F)};
    if (byte >= 0xE0 && byte <= 0xEF)
        return Utf8Lead {2, char32_t(byte & 0x0F), Byte(byte == 0xE0 ? 0xA0 : 0x80), Byte(byte == 0xED ? 0x9F : 0xBF)};
    if (byte >= 0xF0 && byte <= 0xF4)
        return Utf8Lead {3, char32_t(byte & 0x07), Byte(byte == 0xF0 ? 0x90 : 0x80), Byte(byte == 0xF4 ? 0x8F : 0xBF)};
    return std::nullopt;
}

} // namespace quorvel
