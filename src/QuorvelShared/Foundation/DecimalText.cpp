#include "QuorvelShared/Foundation/DecimalText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

namespace quorvel {

namespace {

char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Checks the grammar, then lets from_chars round the digits exactly; it reads the same
// grammar in every locale.
template<typename View>
std::optional<double> decimalNumberOf(View text)
{
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    qsizetype i = 0;
    if (i < text.size() && (unit(text[i]) == u'+' || unit(text[i]) == u'-')) {
        if (unit(text[i]) == u'-')
            ascii.push_back('-');
        ++i;
    }
    qsizetype digits = 0;
    bool point = false;
    bool wholeNonZero = false;
    for (; i < text.size(); ++i) {
        const char16_t c = unit(text[i]);
        if (isDigit(c)) {
            ++digits;
            wholeNonZero = wholeNonZero || (!point && c != u'0');
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
        ascii.push_back(char(c));
    }
    if (digits == 0)
        return std::nullopt;
    double value = 0;
    const char *end = ascii.data() + ascii.size();
    const auto [stop, error] = std::from_chars(ascii.data(), end, value, std::chars_format::fixed);
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    // Out of range without a whole part: a fraction too small for any double, which rounds
    // to zero (from_chars leaves the value alone then).
    if (error == std::errc::result_out_of_range && !wholeNonZero)
        return ascii.front() == '-' ? -0.0 : 0.0;
    if (error == std::errc::result_out_of_range || !std::isfinite(value) || std::fabs(value) > 1e13)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> decimalNumber(QStringView text)
{
    return decimalNumberOf(text);
}

std::optional<double> decimalNumber(QByteArrayView text)
{
    return decimalNumberOf(text);
}

std::optional<double> floatingNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::string ascii;
    ascii.reserve(size_t(text.size()));
    for (const QChar c : text) {
        // Nothing outside printable ASCII belongs to the grammar; a NUL would end it early.
        if (c.unicode() <= u' ' || c.unicode() > u'~')
            return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    // Made once and kept: the user's locale may write its fractions with a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    const double value = strtod_l(ascii.c_str(), &end, cLocale);
    if (end != ascii.c_str() + ascii.size())
        return std::nullopt;
    return value;
}

std::optional<qint64> decimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i].unicode()))
            return std::nullopt;
        const quint64 digit = text[i].unicode() - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? qint64(0 - value) : qint64(value);
}

} // namespace quorvel
