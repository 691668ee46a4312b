/*
 * Formats numbers with std::to_chars, which ignores the locale, in a stack buffer that becomes a
 * QString.
 */
#include "QuorvelShared/Foundation/NumberText.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace quorvel {

namespace {

// Large enough for any double in fixed notation with 17 decimals (309 digits before the point).
constexpr int bufferSize = 400;

// A failed conversion gives a null QString; result.ptr marks the end, since to_chars writes no
// terminator.
template<typename Write>
QString written(Write write)
{
    char buffer[bufferSize];
    const std::to_chars_result result = write(buffer, buffer + bufferSize);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

QString numberText(double value)
{
    return written([value](char *first, char *last) { return std::to_chars(first, last, value); });
}

QString numberText(qint64 value)
{
    return written([value](char *first, char *last) { return std::to_chars(first, last, value); });
}

QString fixedNumberText(double value, int decimals)
{
    // Clamping keeps the text within the buffer: sign, 309 digits, point and 17 decimals make 328
    // characters. 20 decimals become 17, and -1 becomes 0.
    const int precision = std::clamp(decimals, 0, 17);
    return written([value, precision](char *first, char *last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, precision);
    });
}

} // namespace quorvel
