#pragma once

#include <QString>

// Numbers in machine-readable text (settings, SVG, diagram sources): always written in the
// C locale, whatever locale the process runs under, so that 12.5 never becomes "12,5".
// Pure; any thread.
namespace quorvel {

// The shortest text that reads back as exactly the same number: "12", "0.1", "-2.5", "1e+300",
// "-0". Non-finite values give "inf", "-inf" and "nan".
QString numberText(double value);
QString numberText(qint64 value);

// The value with exactly `decimals` digits after the point (0 to 17), rounded to nearest:
// (3.14159, 2) gives "3.14", (2, 2) gives "2.00", (1e20, 0) gives "100000000000000000000".
// Non-finite values give "inf", "-inf" and "nan".
QString fixedNumberText(double value, int decimals);

} // namespace quorvel
