/*
 * Checks two ways of writing numbers: the shortest text that reads back as the same double, and a
 * text with a fixed number of decimals.
 */
#include "QuorvelShared/Foundation/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;

TEST(NumberTextTest, ShortestTextReadsBackAsTheSameNumber)
{
    struct Case {
        double value;
        const char *text;
    };
    // 0.1 + 0.2 is not the double nearest to 0.3, so it needs 17 digits to read back the same,
    // while 0.1 needs one.
    const Case cases[] = {
        {12, "12"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {-0.0, "-0"},
        {1e300, "1e+300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::nan(""), "nan"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.text;
        // NaN is unequal even to itself, so only finite values can be compared after reading back.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(numberText(c.value).toDouble(), c.value) << c.text;
        }
    }
    // Written as a subtraction because 9223372036854775808 does not fit in a signed 64-bit
    // literal.
    EXPECT_EQ(numberText(qint64(-9223372036854775807LL - 1)), QStringLiteral("-9223372036854775808"));
}

TEST(NumberTextTest, FixedTextRoundsToItsDecimals)
{
    EXPECT_EQ(fixedNumberText(3.14159, 2), QStringLiteral("3.14"));
    EXPECT_EQ(fixedNumberText(2, 2), QStringLiteral("2.00"));
    EXPECT_EQ(fixedNumberText(1e20, 0), QStringLiteral("100000000000000000000"));
    // Rounds to zero but keeps its sign.
    EXPECT_EQ(fixedNumberText(-0.004, 2), QStringLiteral("-0.00"));
}
