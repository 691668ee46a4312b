#include "QuorvelCore/Text/Formatting.h"

#include "support/TimeZoneGuard.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Formatting, ShortTimeInTheGivenZoneAndLocale)
{
    const QDateTime moment(QDate(2026, 5, 4), QTime(13, 7, 42), Qt::UTC);
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    // ICU 72 puts a narrow no-break space (U+202F) before the day period.
    EXPECT_EQ(shortTime(moment, newYork, "en_US"), QStringLiteral("9:07\u202FAM"));
    EXPECT_EQ(shortTime(moment, berlin, "de_DE"), QStringLiteral("15:07"));
    EXPECT_EQ(shortTime(moment, QTimeZone::utc(), "en_GB"), QStringLiteral("13:07"));
}

TEST(Formatting, ShortTimeFollowsTheUserTimeZone)
{
    test::TimeZoneGuard zone("Asia/Tokyo");
    const QDateTime moment(QDate(2026, 5, 4), QTime(13, 7), Qt::UTC);
    EXPECT_TRUE(shortTime(moment).contains(QStringLiteral("10:07"))) << shortTime(moment).toStdString();
}
