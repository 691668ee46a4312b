/*
 * Checks the exact texts that the formatting functions give for times, dates, numbers, relative
 * times, lists, byte counts and compact counts, mostly in American English and German. Most tests
 * walk a table of inputs and expected texts, and some rows carry a lambda so that one loop can
 * drive different functions. Three tests repeat their calls across rounds, zones or threads,
 * because formatters are kept between calls and a kept one must not carry another call's zone or
 * language along. Moments are fixed in UTC, so a result depends on the zone and locale passed,
 * except where a TimeZoneGuard sets the user's zone.
 */
#include "QuorvelCore/Text/Formatting.h"

#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace quorvel;

TEST(Formatting, ShortTimeInTheGivenZoneAndLocale)
{
    // May is summer time in both places: New York is at UTC-4, so 13:07 becomes 9:07, and Berlin
    // is at UTC+2, so it becomes 15:07. The 42 seconds would round up to the next minute, so the
    // expected texts also pin that seconds are cut off.
    const QDateTime moment(QDate(2026, 5, 4), QTime(13, 7, 42), Qt::UTC);
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    // ICU 72 puts a narrow no-break space (U+202F) before the day period.
    EXPECT_EQ(shortTime(moment, newYork, "en_US"), QStringLiteral("9:07\u202FAM"));
    EXPECT_EQ(shortTime(moment, berlin, "de_DE"), QStringLiteral("15:07"));
    // British English uses the 24-hour clock, so the day period follows the whole locale and not
    // just the language.
    EXPECT_EQ(shortTime(moment, QTimeZone::utc(), "en_GB"), QStringLiteral("13:07"));
}

TEST(Formatting, ShortTimeFollowsTheUserTimeZone)
{
    // The guard must stand before the calls, which pass no zone and so take the user's. 13:07 UTC
    // is 22:07 in Tokyo, or 10:07 on a 12-hour clock. Looking for those digits alone leaves the
    // day period and the space before it open.
    test::TimeZoneGuard zone("Asia/Tokyo");
    const QDateTime moment(QDate(2026, 5, 4), QTime(13, 7), Qt::UTC);
    EXPECT_TRUE(shortTime(moment).contains(QStringLiteral("10:07"))) << shortTime(moment).toStdString();
}

TEST(Formatting, NumbersDatesAndRelativeTimesInEnglishAndGerman)
{
    const QTimeZone berlin("Europe/Berlin");
    // Monday 4 May 2026, 23:30 in Berlin (21:30 UTC).
    const QDateTime now(QDate(2026, 5, 4), QTime(21, 30), Qt::UTC);
    // The relative rows climb through the units: 30 seconds stay seconds, 2 h 40 min round to 3
    // hours, 15 days become 2 weeks, and 14 months back become one year, which both languages
    // write in words. In the percent row 0.417 is a fraction, so it rounds to 42.
    const struct {
        const char *name;
        QString english;
        QString german;
        // The lambdas capture nothing, so they convert to this plain function pointer. Number rows
        // ignore the moment and the zone; they take them only so that one loop can call every row.
        QString (*format)(const char *locale, const QDateTime &now, const QTimeZone &zone);
    } cases[] = {
        {"grouping and decimals", "1,234.5", "1.234,5",
         [](const char *l, const QDateTime &, const QTimeZone &) { return formattedNumber(1234.5, l); }},
        {"percent", "42%", u"42\u00A0%"_qs,
         [](const char *l, const QDateTime &, const QTimeZone &) { return formattedPercent(0.417, l); }},
        {"weekday, day and month without a year", "Monday, May 4", "Montag, 4. Mai",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return formattedDate(n, "EEEEdMMMM", z, l); }},
        {"seconds", "in 30 seconds", "in 30 Sekunden",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addSecs(30), n, z, l); }},
        {"hours rounded by minutes", "3 hours ago", "vor 3 Stunden",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addSecs(-(2 * 3600 + 40 * 60)), n, z, l); }},
        // An hour and a half after 23:30 in Berlin is the next calendar day there.
        {"a calendar day, not 24 hours", "tomorrow", "morgen",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addSecs(5400), n, z, l); }},
        {"days", "3 days ago", "vor 3 Tagen",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addDays(-3), n, z, l); }},
        {"weeks", "in 2 weeks", "in 2 Wochen",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addDays(15), n, z, l); }},
        {"months", "2 months ago", "vor 2 Monaten",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addMonths(-2), n, z, l); }},
        {"years", "last year", "letztes Jahr",
         [](const char *l, const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addMonths(-14), n, z, l); }},
    };
    // The second round uses the formatters the first one made; a round in other zones in
    // between must not leave its zone behind in them.
    for (const char *round : {"first", "again"}) {
        for (const auto &c : cases) {
            // English and German alternate within a row, so a formatter kept without regard to its
            // locale would answer the German call in English.
            EXPECT_EQ(c.format("en_US", now, berlin), c.english) << c.name << ", " << round;
            EXPECT_EQ(c.format("de_DE", now, berlin), c.german) << c.name << ", " << round;
        }
        // These results are not compared, since the expected texts hold only for Berlin; in Tokyo
        // `now` is already Tuesday, for example. The calls made in the first round are the ones
        // that the second round can check.
        for (const char *zone : {"Asia/Tokyo", "America/Los_Angeles"})
            for (const auto &c : cases)
                c.format("en_US", now, QTimeZone(zone));
    }
}

TEST(Formatting, EachZoneKeepsItsOwnFormatters)
{
    // Monday 4 May 2026, 21:30 UTC: already Tuesday in Tokyo.
    const QDateTime now(QDate(2026, 5, 4), QTime(21, 30), Qt::UTC);
    // January lies outside summer time, so together with `now` it reads the rule zone at both
    // offsets: 21:30 UTC gives 22:30 at UTC+1 and 23:30 at UTC+2. A single offset kept for the
    // zone would fail one of the two rows.
    const QDateTime winter(QDate(2026, 1, 5), QTime(21, 30), Qt::UTC);
    // A rule ICU cannot name: UTC+1, and UTC+2 in summer.
    const QTimeZone rule("XST-1XDT,M3.5.0/5,M10.5.0/6");
    // Without a valid zone the rule rows would mean nothing, so the test stops here. The POSIX
    // notation counts offsets westwards, which is why -1 puts the zone one hour ahead of UTC.
    // Summer time runs from the last Sunday in March to the last Sunday in October.
    ASSERT_TRUE(rule.isValid());
    // Here the moment and the zone belong to the row, and the lambda fixes the language. In the
    // relative rows 5400 seconds are one and a half hours: in Tokyo they lead from 06:30 to 08:00
    // on the same day and round up to 2 hours, while in Berlin they cross midnight and count as a
    // day.
    const struct {
        const char *name;
        QString expected;
        QString (*format)(const QDateTime &now, const QTimeZone &zone);
        QDateTime moment;
        QTimeZone zone;
    } cases[] = {
        {"date in Berlin", "Monday, May 4",
            [](const QDateTime &n, const QTimeZone &z) { return formattedDate(n, "EEEEdMMMM", z, "en_US"); }, now,
            QTimeZone("Europe/Berlin")},
        {"date in Tokyo", "Tuesday, May 5",
            [](const QDateTime &n, const QTimeZone &z) { return formattedDate(n, "EEEEdMMMM", z, "en_US"); }, now,
            QTimeZone("Asia/Tokyo")},
        {"time in Tokyo", "06:30", [](const QDateTime &n, const QTimeZone &z) { return shortTime(n, z, "de_DE"); }, now,
            QTimeZone("Asia/Tokyo")},
        {"time in UTC", "21:30", [](const QDateTime &n, const QTimeZone &z) { return shortTime(n, z, "de_DE"); }, now,
            QTimeZone::utc()},
        {"rule zone in summer", "23:30",
            [](const QDateTime &n, const QTimeZone &z) { return shortTime(n, z, "de_DE"); }, now, rule},
        {"rule zone in winter", "22:30",
            [](const QDateTime &n, const QTimeZone &z) { return shortTime(n, z, "de_DE"); }, winter, rule},
        {"rule zone date", "Monday, January 5",
            [](const QDateTime &n, const QTimeZone &z) { return formattedDate(n, "EEEEdMMMM", z, "en_US"); }, winter,
            rule},
        // Calendar days of the zone: the next day in Berlin, the same one in Tokyo.
        {"relative in Berlin", "tomorrow",
            [](const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addSecs(5400), n, z, "en_US"); }, now,
            QTimeZone("Europe/Berlin")},
        {"relative in Tokyo", "in 2 hours",
            [](const QDateTime &n, const QTimeZone &z) { return relativeDate(n.addSecs(5400), n, z, "en_US"); }, now,
            QTimeZone("Asia/Tokyo")},
    };
    // By the second round every zone of the table has been used, so a row that was right only with
    // a fresh formatter fails now.
    for (const char *round : {"first", "again"})
        for (const auto &c : cases)
            EXPECT_EQ(c.format(c.moment, c.zone), c.expected) << c.name << ", " << round;

    // Without a zone Qt can name, the C library's offset at the moment applies.
    {
        // The block ends this guard before the next one begins, so the two zones never overlap. A
        // default-constructed QTimeZone is invalid, which is what sends the call to the C
        // library's offset.
        test::TimeZoneGuard zone("Asia/Tokyo");
        EXPECT_EQ(shortTime(now, QTimeZone(), "de_DE"), QStringLiteral("06:30"));
    }
    {
        // The argument is the same invalid zone as before, yet the answer must move from 06:30 to
        // 23:30. A formatter kept for it with Tokyo's offset would fail here.
        test::TimeZoneGuard zone("Europe/Berlin");
        EXPECT_EQ(shortTime(now, QTimeZone(), "de_DE"), QStringLiteral("23:30"));
    }
}

TEST(Formatting, KeptFormattersServeSeveralThreadsAtOnce)
{
    const QDateTime now(QDate(2026, 5, 4), QTime(21, 30), Qt::UTC);
    const QTimeZone tokyo("Asia/Tokyo");
    const QTimeZone berlin("Europe/Berlin");
    // Workers only count their mismatches, and the sum is checked once after the joins, so a
    // failure gives one message instead of hundreds. The counter is atomic because several threads
    // may raise it at once.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // `thread` is captured by value because the loop changes it while workers are running. The
        // rest is captured by reference, which holds only because every thread is joined before
        // these locals end.
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 300; ++round) {
                // Threads 0 and 2 begin with Tokyo while 1 and 3 begin with Berlin, and each
                // switches zone every round, so both zones are in demand at the same time.
                const bool east = (round + thread) % 2 == 0;
                // Berlin gets a moment one week later, so the two texts differ in weekday and
                // date. If the zones were mixed up, the later moment would read Tuesday, May 12
                // instead of Monday, May 11.
                const QDateTime moment = now.addDays(east ? 0 : 7);
                const QString date = formattedDate(moment, "EEEEdMMMM", east ? tokyo : berlin, "en_US");
                const QString list
                    = formattedList({QStringLiteral("A"), QStringLiteral("B")}, ListKind::disjunction, "en_US");
                if (date != (east ? QStringLiteral("Tuesday, May 5") : QStringLiteral("Monday, May 11"))
                    || list != QStringLiteral("A or B") || formattedNumber(1234, "en_US") != QStringLiteral("1,234"))
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// An empty list gives an empty text, and a single item comes back without a joining word. From
// three items on, English sets a comma before that word and German does not. The items themselves
// are never translated.
TEST(Formatting, AndAndOrListsInEnglishAndGerman)
{
    const QStringList statuses = {"Active", "Planning", "Paused", "Idea"};
    const struct {
        qsizetype count;
        ListKind kind;
        QString english;
        QString german;
    } cases[] = {
        {0, ListKind::conjunction, "", ""},
        {1, ListKind::conjunction, "Active", "Active"},
        {2, ListKind::conjunction, "Active and Planning", "Active und Planning"},
        {3, ListKind::conjunction, "Active, Planning, and Paused", "Active, Planning und Paused"},
        {0, ListKind::disjunction, "", ""},
        {1, ListKind::disjunction, "Active", "Active"},
        {2, ListKind::disjunction, "Active or Planning", "Active oder Planning"},
        {3, ListKind::disjunction, "Active, Planning, or Paused", "Active, Planning oder Paused"},
        {4, ListKind::disjunction, "Active, Planning, Paused, or Idea", "Active, Planning, Paused oder Idea"},
    };
    for (const auto &c : cases) {
        // `first` requires a count no larger than the list, so a row can ask for at most the four
        // statuses above.
        const QStringList items = statuses.first(c.count);
        EXPECT_EQ(formattedList(items, c.kind, "en_US"), c.english) << c.count;
        EXPECT_EQ(formattedList(items, c.kind, "de_DE"), c.german) << c.count;
    }
}

// Units step by 1000, and larger ones show more decimals: 1,500 bytes round to 2 KB, 1,234,567
// give 1.2 MB, and 1,234,567,890 give 1.23 GB. 999,999 bytes would round to 1000 KB and therefore
// move up to 1 MB. Zero is a case of its own, written as a word and in KB.
TEST(Formatting, ByteCountsInDecimalUnitsInEnglishAndGerman)
{
    const struct {
        qint64 bytes;
        QString english;
        QString german;
    } cases[] = {
        {0, "Zero KB", "Null KB"},
        // ICU's German joins some of these with a no-break space.
        {1, "1 byte", u"1\u00A0Byte"_qs},
        {999, "999 bytes", "999 Byte"},
        {1'500, "2 KB", "2 KB"},
        {1'234'567, "1.2 MB", "1,2 MB"},
        {1'234'567'890, "1.23 GB", u"1,23\u00A0GB"_qs},
        // The unit follows the rounded value, and no zero fraction is written.
        {999'999, "1 MB", "1 MB"},
        {2'000'000, "2 MB", "2 MB"},
        {1'000'000'000'000, "1 TB", "1 TB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formattedByteCount(c.bytes, "en_US"), c.english) << c.bytes;
        EXPECT_EQ(formattedByteCount(c.bytes, "de_DE"), c.german) << c.bytes;
    }
}

// English shortens to two significant digits here, so 12,345 becomes 12K. German leaves thousands
// whole and shortens only the million; it also groups 12.345 but not 1234. A negative count is
// treated like its positive one with the sign in front.
TEST(Formatting, CompactCountsInEnglishAndGerman)
{
    const struct {
        qint64 count;
        QString english;
        QString german;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1'234, "1.2K", "1234"},
        {12'345, "12K", "12.345"},
        {1'234'567, "1.2M", u"1,2\u00A0Mio."_qs},
        {-12'345, "-12K", "-12.345"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compactNumber(c.count, "en_US"), c.english) << c.count;
        EXPECT_EQ(compactNumber(c.count, "de_DE"), c.german) << c.count;
    }
}
