/*
 * Checks three readers of numbers in text that differ in what they allow. decimalNumber takes
 * plain decimals within a bounded size, decimalInteger takes whole numbers that fit 64 bits, and
 * floatingNumber also takes exponents, hexadecimal, infinity and NaN. Each demands that the entire
 * text is a number and answers with nothing otherwise, and the last is run under a second locale
 * to show that the point stays the decimal sign.
 */
#include "QuorvelShared/Foundation/DecimalText.h"

#include "support/DecimalCommaLocale.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvel;

TEST(DecimalText, ReadsPlainDecimalsOnly)
{
    // A digit is needed on one side of the point, so ".5" and "5." are read but "." isn't. The
    // largest size accepted is 10000000000000 itself; one more is refused, not clamped.
    const struct {
        const char *text;
        std::optional<double> number;
    } cases[] = {
        {"12.5", 12.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"-3", -3.0},
        {"+7", 7.0},
        {"1714815000", 1714815000.0},
        {"0.1", 0.1},
        {"10000000000000", 1e13},
        {"10000000000001", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto &c : cases) {
        // Text and bytes go through separate overloads, which have to agree on every row.
        EXPECT_EQ(decimalNumber(QString::fromUtf8(c.text)), c.number) << c.text;
        EXPECT_EQ(decimalNumber(QByteArrayView(c.text)), c.number) << c.text;
    }
    // Arabic-Indic digits are digits to Unicode, not to machine-readable text.
    EXPECT_EQ(decimalNumber(QStringView(u"\u0665")), std::nullopt);
    // A fraction too small for any double is zero, not unreadable; the smallest that is not
    // reads as itself.
    const QByteArray tiny = "0." + QByteArray(330, '0') + "1";
    // 330 zeros and a 1 make 1e-331, far below the smallest double. The negative form may come out
    // as minus zero, which compares equal to 0.0.
    EXPECT_EQ(decimalNumber(QByteArrayView(tiny)), 0.0);
    EXPECT_EQ(decimalNumber(QString::fromLatin1("-" + tiny)), 0.0);
    // 323 zeros and a 5 make 5e-324, which rounds to the smallest positive double.
    EXPECT_EQ(decimalNumber(QByteArrayView("0." + QByteArray(323, '0') + "5")), 4.94065645841246544e-324);
}

TEST(DecimalText, ReadsSixtyFourBitIntegers)
{
    const struct {
        const char *text;
        std::optional<qint64> number;
    } cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+0", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"1.0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decimalInteger(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(DecimalText, ReadsWhatStrtodReadsInTheCLocaleWhateverTheUserLocale)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *text;
        std::optional<double> number;
    } cases[] = {
        {"12.5", 12.5},
        {"-0.25", -0.25},
        {"+7", 7.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"2.5E-2", 0.025},
        {"0x10", 16.0},
        {"0x1p-1", 0.5},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e999", inf},
        {"1e-999", 0.0},
        {"12,5", std::nullopt},
        {" 5", std::nullopt},
        {"\v5", std::nullopt},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
        {"five", std::nullopt},
    };
    const auto check = [&cases] {
        for (const auto &c : cases)
            EXPECT_EQ(floatingNumber(QString::fromUtf8(c.text)), c.number) << c.text;
        // NaN is unequal to itself, so it can't sit in the table and needs its own check.
        const std::optional<double> nan = floatingNumber(u"NaN");
        ASSERT_TRUE(nan);
        EXPECT_TRUE(std::isnan(*nan));
        // A NUL would end C's reading early; full-width digits are not ASCII.
        EXPECT_EQ(floatingNumber(QStringView(u"5\0" "1", 3)), std::nullopt);
        EXPECT_EQ(floatingNumber(QStringView(u"\uFF15")), std::nullopt);
    };
    check();
    // From here to the end of the test the C library's decimal sign is a comma. A plain strtod
    // would now take "12,5" and stop at the point in "12.5"; the results must be the same as
    // before.
    DecimalCommaLocale german;
    ASSERT_TRUE(german.ok());
    check();
}
