#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

// Numbers written in machine-readable text (Git's timestamps, HTTP header values), read in
// the C locale whatever the user's locale is. Pure; any thread.
namespace quorvel {

// A plain decimal number: an optional sign, digits with an optional fraction (".5" and
// "5." included), nothing else; not "nan", "inf", hexadecimal, exponents or blanks. Absent
// when it does not read or lies beyond ±1e13, far outside any date in seconds we meet.
std::optional<double> decimalNumber(QStringView text);
std::optional<double> decimalNumber(QByteArrayView text);

// A number as C's strtod reads it in the C locale, for diagram sources that allow its whole
// grammar: a sign, decimal or hexadecimal digits with a fraction and exponent, "inf",
// "infinity" and "nan" in any case. The text must be the number alone: nothing before it (no
// white space either) and nothing after. Infinities and NaN come back as such; a value too
// large is an infinity, one too small rounds towards zero.
std::optional<double> floatingNumber(QStringView text);

// A plain decimal integer: an optional sign and digits that fit in 64 bits.
std::optional<qint64> decimalInteger(QStringView text);

} // namespace quorvel
