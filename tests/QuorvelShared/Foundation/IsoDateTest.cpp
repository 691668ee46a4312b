/*
 * Checks the writing and reading of ISO 8601 moments. Writing turns a date into UTC and drops the
 * fraction of a second; reading has a strict form for whole seconds and a wider one that also
 * takes fractions and offsets without a colon. Tables pair each text with the moment it names, or
 * with nullopt where it must be refused.
 */
#include "QuorvelShared/Foundation/IsoDate.h"

#include "support/TimeZoneGuard.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Expected moments are built in UTC, so they do not depend on the time zone of the machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(IsoDate, WritesWholeSecondsInUtc)
{
    // Must be in force before the local date below is made. Berlin is two hours ahead of UTC in
    // May, so 11:30 there is 09:30Z.
    const test::TimeZoneGuard zone("Europe/Berlin");
    EXPECT_EQ(isoDateString(utc(2026, 5, 4, 9, 30, 0, 999)), "2026-05-04T09:30:00Z");
    const QDateTime berlin(QDate(2026, 5, 4), QTime(11, 30, 0), Qt::LocalTime);
    EXPECT_EQ(isoDateString(berlin), "2026-05-04T09:30:00Z");
    // The same text with hyphens for the colons of the time.
    EXPECT_EQ(fileNameTimestamp(berlin), "2026-05-04T09-30-00Z");
    // Before 1970 the fraction is dropped downwards too.
    EXPECT_EQ(isoDateString(utc(1969, 12, 31, 23, 59, 59, 500)), "1969-12-31T23:59:59Z");
}

TEST(IsoDate, ParsesZonedWholeSecondsOnly)
{
    struct Case {
        const char *text;
        std::optional<QDateTime> date;
    };
    // The offset is taken off the written time: 00:15 at -01:30 is 01:45 in UTC. A day that exists
    // only in leap years passes for 2024, while 30 February and hour 24 are refused and not
    // carried over into the next day.
    const Case cases[] = {
        {"2026-05-04T09:30:00Z", utc(2026, 5, 4, 9, 30, 0)},
        {"2026-05-04T11:30:00+02:00", utc(2026, 5, 4, 9, 30, 0)},
        {"2026-05-04T00:15:00-01:30", utc(2026, 5, 4, 1, 45, 0)},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
        {"2026-05-04T09:30:00", std::nullopt},       // no zone: would be local time
        {"2026-05-04T09:30:00.250Z", std::nullopt},  // fractions are not written by us
        {"2026-02-30T09:30:00Z", std::nullopt},
        {"2026-05-04T24:00:00Z", std::nullopt},
        {"2026-05-04 09:30:00Z", std::nullopt},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"2026-05-04T09:30:00z", std::nullopt},
        {"2026-5-4T09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> parsed = parseIsoDate(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed, c.date) << c.text;
        if (parsed) {
            // Dates compare equal when they name the same moment, whatever their zone, so the zone
            // needs its own check.
            EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << c.text;
        }
    }
}

TEST(IsoDate, RoundTripsThroughText)
{
    const QDateTime moment = utc(2026, 12, 31, 23, 59, 59, 123);
    // The 123 ms are lost in the text, so the way back gives the moment cut to whole seconds and
    // not the one put in.
    EXPECT_EQ(parseIsoDate(isoDateString(moment)), wholeSecondsUtc(moment));
    EXPECT_EQ(wholeSecondsUtc(moment), utc(2026, 12, 31, 23, 59, 59));
}

TEST(IsoDate, FractionFormReadsWhatOtherProgramsWrite)
{
    struct Case {
        const char *text;
        std::optional<QDateTime> date;
    };
    // Digits after the point are a decimal fraction and not a count of milliseconds: .5 is 500 ms
    // and .1 is 100 ms. Digits past the third are cut off. 10:30 at -0130 is 12:00 in UTC.
    const Case cases[] = {
        {"2025-06-01T12:00:00.123Z", utc(2025, 6, 1, 12, 0, 0, 123)}, // Node's toISOString()
        {"2025-06-01T12:00:00Z", utc(2025, 6, 1, 12, 0, 0)},
        {"2025-06-01T12:00:00.5Z", utc(2025, 6, 1, 12, 0, 0, 500)},
        {"2025-06-01T12:00:00.123456789Z", utc(2025, 6, 1, 12, 0, 0, 123)}, // kept to the ms
        {"2025-06-01T14:00:00.250+02:00", utc(2025, 6, 1, 12, 0, 0, 250)},
        {"2025-06-01T14:00:00+0200", utc(2025, 6, 1, 12, 0, 0)},
        {"2025-06-01T10:30:00.1-0130", utc(2025, 6, 1, 12, 0, 0, 100)},
        {"2025-06-01T12:00:00.Z", std::nullopt},
        {"2025-06-01T12:00:00.123", std::nullopt},   // no zone
        {"2025-06-01T12:00:00", std::nullopt},
        {"2025-06-01", std::nullopt},
        {"2025-06-01 12:00:00.123Z", std::nullopt},
        {"2025-06-01T12:00:00.123+02", std::nullopt},
        {"2025-06-01T12:00:00.123+2:00", std::nullopt},
        {"2025-06-01T12:00:00,123Z", std::nullopt},
        {"2025-06-01T12:00:00.12aZ", std::nullopt},
        {"2025-06-31T12:00:00.000Z", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> parsed =
            parseIsoDate(QString::fromLatin1(c.text), IsoDateForm::withFraction);
        EXPECT_EQ(parsed, c.date) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << c.text;
        }
    }
    // The strict form still refuses what only the fraction form reads.
    EXPECT_FALSE(parseIsoDate("2025-06-01T12:00:00.123Z"));
    EXPECT_FALSE(parseIsoDate("2025-06-01T14:00:00+0200"));
}
