// Numbers in machine-readable text (HTTP header values, Git's timestamps), read in the C
// locale: a text reads as a decimal number exactly when it is an optional sign and digits
// with at most one point (and at least one digit), within ±1e13, and then its value is the
// one strtod gives; a text reads as an integer exactly when it is an optional sign and
// digits within 64 bits, and then its value is the one from_chars gives. The UTF-8 and
// UTF-16 readers agree.
//   input: text
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/DecimalText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace quorvel;

namespace {

bool isPlainDecimal(const QByteArray &text)
{
    qsizetype i = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
    qsizetype digits = 0;
    qsizetype points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const std::optional<double> number = decimalNumber(QByteArrayView(bytes));
    if (text.toUtf8() == bytes)
        FUZZ_CHECK(decimalNumber(QStringView(text)) == number);
    if (isPlainDecimal(bytes)) {
        std::setlocale(LC_NUMERIC, "C");
        const std::string plain = bytes.toStdString();
        const double expected = std::strtod(plain.c_str(), nullptr);
        if (std::isfinite(expected) && std::fabs(expected) <= 1e13)
            FUZZ_CHECK(number && *number == expected);
        else
            FUZZ_CHECK(!number);
    } else {
        FUZZ_CHECK(!number);
    }

    const std::optional<qint64> integer = decimalInteger(QStringView(text));
    const bool plainInteger = isPlainDecimal(bytes) && !bytes.contains('.');
    if (plainInteger && text.toUtf8() == bytes) {
        qint64 expected = 0;
        const std::string digits = bytes.startsWith('+') ? bytes.mid(1).toStdString() : bytes.toStdString();
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        if (error == std::errc() && end == digits.data() + digits.size())
            FUZZ_CHECK(integer == expected);
        else
            FUZZ_CHECK(!integer);
    } else if (!plainInteger) {
        FUZZ_CHECK(!integer);
    }
    return 0;
}
