/*
 * Checks the times offered for a reminder and the text that names one, mostly around clock
 * changes, where adding hours and adding days give different results. Each test walks a table
 * whose rows hold a zone, the current moment and the expected outcome, with moments written as ISO
 * text and read by reminderTimesAt. The current moment is an argument of the calls under test, so
 * the results don't depend on the day the tests run.
 */
#include "QuorvelCore/Reminders/ReminderTimes.h"

#include "support/QStringPrinter.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Reads a moment with its UTC offset. QDateTime compares instants, so an expected value equals a
// result in another zone when both name the same point in time. Unreadable text fails the test at
// this place and names the text.
QDateTime reminderTimesAt(const char *isoWithOffset)
{
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate);
    EXPECT_TRUE(moment.isValid()) << isoWithOffset;
    return moment;
}

} // namespace

TEST(ReminderTimes, InOneHourDropsTheSecondsAndRoundsUpToFiveMinutes)
{
    // The seconds go first, then an hour is added, then the minute is rounded up to a multiple of
    // five. 10:03:30 becomes 10:03, then 11:03, then 11:05. 10:05:59 becomes 10:05 and then 11:05,
    // which already fits and stays.
    const struct {
        const char *zone;
        const char *now;
        const char *expected;
    } cases[] = {
        {"Europe/Berlin", "2024-05-02T10:03:30+02:00", "2024-05-02T11:05:00+02:00"},
        {"Europe/Berlin", "2024-05-02T10:05:59+02:00", "2024-05-02T11:05:00+02:00"},
        {"Europe/Berlin", "2024-05-02T10:58:00+02:00", "2024-05-02T12:00:00+02:00"},
        {"Europe/Berlin", "2024-05-02T10:55:00+02:00", "2024-05-02T11:55:00+02:00"},
        {"Europe/Berlin", "2024-05-02T10:00:00+02:00", "2024-05-02T11:00:00+02:00"},
        {"Europe/Berlin", "2024-05-02T10:00:01.500+02:00", "2024-05-02T11:00:00+02:00"},
        {"Europe/Berlin", "2024-05-02T23:58:00+02:00", "2024-05-03T01:00:00+02:00"},
        // Across the skipped hour: 01:32 CET plus an hour is 03:32 CEST.
        {"Europe/Berlin", "2024-03-31T01:32:00+01:00", "2024-03-31T03:35:00+02:00"},
        // The repeated hour: the first 02:41 plus an hour is the second 02:41.
        {"Europe/Berlin", "2024-10-27T02:41:00+02:00", "2024-10-27T02:45:00+01:00"},
        // The rounding follows the local minute, not UTC's, in a zone 45 minutes off the hour.
        {"Asia/Kathmandu", "2024-05-02T10:03:00+05:45", "2024-05-02T11:05:00+05:45"},
    };
    for (const auto &c : cases) {
        const QDateTime now = reminderTimesAt(c.now);
        const QDateTime result = ReminderTimes::inOneHour(now, QTimeZone(c.zone));
        EXPECT_EQ(result, reminderTimesAt(c.expected)) << c.now << " gave " << result.toString(Qt::ISODate).toStdString();
        // Dropping the seconds takes less than a minute off the hour and rounding adds at most
        // four minutes. 10:05:59 to 11:05:00 is 3541 s, just above the lower bound; the first
        // 02:41 to the second 02:45 is 3840 s, exactly the upper one.
        EXPECT_GT(now.secsTo(result), 59 * 60) << c.now;
        EXPECT_LE(now.secsTo(result), 64 * 60) << c.now;
    }
}

TEST(ReminderTimes, QuickChoicesOverDaylightSavingDays)
{
    using Titles = std::vector<std::pair<QString, const char *>>;
    // The order of the list is fixed and not sorted by time: at 17:29:59 the first choice is
    // 18:30, ahead of the evening at 18:00. That moment is 1801 s before 18:00 and keeps the
    // evening; 17:30:00 is 1800 s before it and loses it.
    const struct {
        const char *zone;
        const char *now;
        Titles expected;
    } cases[] = {
        // Sunday of the spring change: Monday is also tomorrow.
        {"Europe/Berlin", "2024-03-31T17:29:59+02:00",
         {{u"In 1 hour"_qs, "2024-03-31T18:30:00+02:00"},
          {u"This evening, 18:00"_qs, "2024-03-31T18:00:00+02:00"},
          {u"Tomorrow, 9:00"_qs, "2024-04-01T09:00:00+02:00"},
          {u"Next Monday, 9:00"_qs, "2024-04-01T09:00:00+02:00"}}},
        // From 17:30 on the evening is less than half an hour away and leaves the list.
        {"Europe/Berlin", "2024-03-31T17:30:00+02:00",
         {{u"In 1 hour"_qs, "2024-03-31T18:30:00+02:00"},
          {u"Tomorrow, 9:00"_qs, "2024-04-01T09:00:00+02:00"},
          {u"Next Monday, 9:00"_qs, "2024-04-01T09:00:00+02:00"}}},
        // In the repeated hour of the autumn change the evening keeps its local time.
        {"Europe/Berlin", "2024-10-27T02:30:00+01:00",
         {{u"In 1 hour"_qs, "2024-10-27T03:30:00+01:00"},
          {u"This evening, 18:00"_qs, "2024-10-27T18:00:00+01:00"},
          {u"Tomorrow, 9:00"_qs, "2024-10-28T09:00:00+01:00"},
          {u"Next Monday, 9:00"_qs, "2024-10-28T09:00:00+01:00"}}},
        // A Monday looks a whole week ahead, never at today.
        {"Europe/Berlin", "2024-04-01T08:00:00+02:00",
         {{u"In 1 hour"_qs, "2024-04-01T09:00:00+02:00"},
          {u"This evening, 18:00"_qs, "2024-04-01T18:00:00+02:00"},
          {u"Tomorrow, 9:00"_qs, "2024-04-02T09:00:00+02:00"},
          {u"Next Monday, 9:00"_qs, "2024-04-08T09:00:00+02:00"}}},
        // Santiago's 8 September 2024 starts at 01:00; the day before is a Saturday.
        {"America/Santiago", "2024-09-07T23:30:00-04:00",
         {{u"In 1 hour"_qs, "2024-09-08T01:30:00-03:00"},
          {u"Tomorrow, 9:00"_qs, "2024-09-08T09:00:00-03:00"},
          {u"Next Monday, 9:00"_qs, "2024-09-09T09:00:00-03:00"}}},
        {"America/Santiago", "2024-09-08T01:00:00-03:00",
         {{u"In 1 hour"_qs, "2024-09-08T02:00:00-03:00"},
          {u"This evening, 18:00"_qs, "2024-09-08T18:00:00-03:00"},
          {u"Tomorrow, 9:00"_qs, "2024-09-09T09:00:00-03:00"},
          {u"Next Monday, 9:00"_qs, "2024-09-09T09:00:00-03:00"}}},
    };
    for (const auto &c : cases) {
        const QTimeZone zone(c.zone);
        const QList<ReminderTimes::Choice> choices = ReminderTimes::quickChoices(reminderTimesAt(c.now), zone);
        // Stops the test on a wrong number of choices, because the loop below indexes choices by
        // the length of the expected list.
        ASSERT_EQ(choices.size(), qsizetype(c.expected.size())) << c.now;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(choices[i].title, c.expected[i].first) << c.now;
            // Compares instants; the message converts the date to the row's zone so that a failure
            // can be read against the table.
            EXPECT_EQ(choices[i].date, reminderTimesAt(c.expected[i].second))
                << c.now << " " << choices[i].title.toStdString() << " gave "
                << choices[i].date.toTimeZone(zone).toString(Qt::ISODate).toStdString();
        }
        // Tomorrow stands last but one in each row, right before next Monday, whether or not the
        // evening is listed. The separate function has to agree with that entry.
        EXPECT_EQ(ReminderTimes::tomorrowMorning(reminderTimesAt(c.now), zone), choices[choices.size() - 2].date);
    }
}

TEST(ReminderTimes, LabelsNameTheNearDaysAndElseTheLocalesDate)
{
    const struct {
        const char *zone;
        const char *locale;
        const char *now;
        const char *date;
        QString expected;
    } cases[] = {
        {"Europe/Berlin", "en_US", "2024-03-31T10:00:00+02:00", "2024-03-31T11:00:00+02:00", u"Today 11:00\u202FAM"_qs},
        {"Europe/Berlin", "de_DE", "2024-03-31T10:00:00+02:00", "2024-03-31T11:00:00+02:00", u"Today 11:00"_qs},
        // Last night, before the clocks moved on.
        {"Europe/Berlin", "en_US", "2024-03-31T10:00:00+02:00", "2024-03-30T23:30:00+01:00", u"Yesterday 11:30\u202FPM"_qs},
        {"Europe/Berlin", "de_DE", "2024-03-31T23:59:00+02:00", "2024-04-01T00:00:00+02:00", u"Tomorrow 00:00"_qs},
        {"Europe/Berlin", "en_US", "2024-03-31T10:00:00+02:00", "2024-04-02T11:00:00+02:00", u"Tue, Apr 2, 11:00\u202FAM"_qs},
        {"Europe/Berlin", "de_DE", "2024-03-31T10:00:00+02:00", "2024-03-29T11:00:00+01:00", u"Fr., 29. März, 11:00"_qs},
        // A day of another year names the year, ahead or long past.
        {"Europe/Berlin", "de_DE", "2024-10-27T12:00:00+01:00", "2025-01-06T09:00:00+01:00", u"Mo., 6. Jan. 2025, 09:00"_qs},
        {"Europe/Berlin", "en_US", "2026-12-18T12:00:00+01:00", "1999-01-01T00:00:00+01:00", u"Fri, Jan 1, 1999, 12:00\u202FAM"_qs},
        {"Europe/Berlin", "en_US", "2026-12-18T12:00:00+01:00", "2026-01-01T00:00:00+01:00", u"Thu, Jan 1, 12:00\u202FAM"_qs},
        // Santiago's Sunday starts at 01:00; 23:30 on Saturday is yesterday.
        {"America/Santiago", "en_US", "2024-09-08T01:30:00-03:00", "2024-09-07T23:30:00-04:00", u"Yesterday 11:30\u202FPM"_qs},
        {"America/Santiago", "de_DE", "2024-09-07T23:30:00-04:00", "2024-09-08T01:00:00-03:00", u"Tomorrow 01:00"_qs},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReminderTimes::label(reminderTimesAt(c.date), reminderTimesAt(c.now), QTimeZone(c.zone), c.locale), c.expected)
            << c.locale << " " << c.date;
    }
    // An invalid date has no day to name and gives an empty text. QString treats null and empty as
    // equal, so this accepts either.
    EXPECT_EQ(ReminderTimes::label(QDateTime(), reminderTimesAt("2024-03-31T10:00:00+02:00"), QTimeZone("Europe/Berlin"), "en_US"), QString());
}
