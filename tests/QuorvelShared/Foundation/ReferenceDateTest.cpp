/*
 * Checks the conversion between dates and seconds counted from the start of 2001 in UTC, in both
 * directions. It covers fractions, moments before that start, and values that no date can stand
 * for.
 */
#include "QuorvelShared/Foundation/ReferenceDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;

namespace {

TEST(ReferenceDate, RoundTripsWithFractionsAndBefore2001)
{
    // The fractions .25, .5 and .125 are exact in binary, so the seconds can be compared without a
    // tolerance. Negative values count backwards: -0.25 is 23:59:59.750 on the day before.
    const struct {
        double seconds;
        QDateTime date;
    } cases[] = {
        {0, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)},
        {-978'307'200, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)},
        {-0.25, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 750), Qt::UTC)},
        {799'587'000.5, QDateTime(QDate(2026, 5, 4), QTime(11, 30, 0, 500), Qt::UTC)},
        {-3'187'296'000.125, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(-125)},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> date = dateFromReferenceSeconds(c.seconds);
        ASSERT_TRUE(date) << c.seconds;
        EXPECT_EQ(*date, c.date) << c.seconds;
        EXPECT_EQ(date->timeSpec(), Qt::UTC);
        EXPECT_EQ(referenceSeconds(c.date), c.seconds);
    }
    // A date in another zone names the same moment.
    EXPECT_EQ(referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(1, 0), Qt::OffsetFromUTC, 3600)), 0);
    // Below a millisecond is rounded.
    EXPECT_EQ(dateFromReferenceSeconds(1.0004), dateFromReferenceSeconds(1.0));
}

TEST(ReferenceDate, RefusesWhatNamesNoMoment)
{
    // 1e300 is finite, but as milliseconds it is far beyond what 64 bits can hold.
    for (const double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e300, -1e300})
        EXPECT_EQ(dateFromReferenceSeconds(seconds), std::nullopt) << seconds;
    // An invalid date gives NaN, which has to be tested with isnan because it equals nothing.
    EXPECT_TRUE(std::isnan(referenceSeconds(QDateTime())));
}

} // namespace
