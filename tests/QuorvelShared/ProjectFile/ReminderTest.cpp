/*
 * Checks the rules that turn a day, a time and a text into a Reminder, and the key that identifies
 * it. Reminder::dateFrom() reads local time into a moment and Reminder::stamp() writes it back, so
 * the fixture pins the time zone to Berlin and expected moments are given in UTC.
 * QuorvelFile::reminder() builds on the same rules for whole lines, and a key put behind a bullet
 * must read back as the same reminder. The remaining tests cover which reminders are kept under a
 * limit, snoozing, cleaning of typed text and the JSON form.
 */
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/ProjectFile/Reminder.h"
#include "support/TimeZoneGuard.h"

#include <QJsonObject>
#include <QTimeZone>

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The strings passed in end in "Z", so setTimeZone() changes nothing about the moment. It keeps
// the clock reading rather than converting, so a string with another offset would end up as a
// different moment.
QDateTime utc(const char *text)
{
    QDateTime date = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    date.setTimeZone(QTimeZone::utc());
    return date;
}

// Each test gets its own fixture object, so Berlin time is in force before the test body starts,
// whatever an earlier test did.
class ReminderTest : public ::testing::Test {
protected:
    test::TimeZoneGuard zone{"Europe/Berlin"};
};

TEST_F(ReminderTest, DayAndTimeFollowTheLineRules)
{
    struct Case {
        const char *day;
        const char *time;
        const char *stamp; // nullptr: refused
    };
    // The hour may have one digit, but month, day and minute need two, and stamp() writes the hour
    // padded. Digits must be ASCII, and a day that the calendar lacks is refused rather than moved
    // to the next month.
    const Case cases[] = {
        {"2026-05-04", "9:30", "2026-05-04 09:30"},
        {"2026-05-04", "09:30", "2026-05-04 09:30"},
        {"2024-02-29", "00:00", "2024-02-29 00:00"}, // leap day
        {"2026-02-29", "00:00", nullptr},
        {"2026-04-31", "12:00", nullptr},            // April has 30 days
        {"2026-5-04", "09:30", nullptr},
        {"2026-05-4", "09:30", nullptr},
        {"2026-05-04-", "09:30", nullptr},
        {"2026-05-04", "9:3", nullptr},
        {"2026-05-04", "09:30:00", nullptr},
        {"2026-05-04", "123:00", nullptr},
        {"2026-05-04", "24:00", nullptr},
        {"2026-05-04", "12:60", nullptr},
        {"2026-13-01", "12:00", nullptr},
        {"0000-01-01", "12:00", nullptr},
        {"2026-05-0\u0664", "12:00", nullptr}, // an Arabic-Indic digit
        {"2026-05-04", "+9:30", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> date =
            Reminder::dateFrom(QString::fromUtf8(c.day), QString::fromUtf8(c.time));
        if (!c.stamp) {
            EXPECT_FALSE(date) << c.day << " " << c.time;
            continue;
        }
        ASSERT_TRUE(date) << c.day << " " << c.time;
        EXPECT_EQ(Reminder::stamp(*date), QString::fromLatin1(c.stamp));
    }
}

TEST_F(ReminderTest, DaylightSavingGapAndRepeatedHour)
{
    // 2026-03-29: Berlin's clocks jump from 02:00 to 03:00; 02:30 never happens.
    const std::optional<QDateTime> gap = Reminder::dateFrom(u"2026-03-29"_qs, u"2:30"_qs);
    // The check must stop the test here, because the lines below dereference the optional.
    ASSERT_TRUE(gap);
    EXPECT_EQ(*gap, utc("2026-03-29T01:00:00Z")); // the end of the gap, 03:00 CEST
    EXPECT_EQ(Reminder::stamp(*gap), u"2026-03-29 03:00");

    // 2026-10-25: 02:30 happens twice; the earlier one (CEST) is taken.
    const std::optional<QDateTime> repeated = Reminder::dateFrom(u"2026-10-25"_qs, u"02:30"_qs);
    ASSERT_TRUE(repeated);
    // 02:30 CEST is 00:30 UTC, while the second 02:30, in CET, would be 01:30 UTC. The stamp below
    // is the same for both, so this comparison is the one that tells them apart.
    EXPECT_EQ(*repeated, utc("2026-10-25T00:30:00Z"));
    EXPECT_EQ(Reminder::stamp(*repeated), u"2026-10-25 02:30");

    // Ordinary times on both sides.
    EXPECT_EQ(localDateTime(QDate(2026, 3, 29), QTime(3, 0)), utc("2026-03-29T01:00:00Z"));
    // Berlin is one hour ahead of UTC in January and two in July, so noon becomes 11:00 and 10:00.
    EXPECT_EQ(localDateTime(QDate(2026, 1, 10), QTime(12, 0)), utc("2026-01-10T11:00:00Z"));
    EXPECT_EQ(localDateTime(QDate(2026, 7, 10), QTime(12, 0)), utc("2026-07-10T10:00:00Z"));
    EXPECT_FALSE(localDateTime(QDate(), QTime(12, 0)));

    // The zone is read anew: a change of TZ takes effect at once.
    {
        // This guard applies inside the block. Once it is gone, the same moment is stamped in
        // Berlin time again, 12:00 instead of 06:00.
        test::TimeZoneGuard newYork("America/New_York");
        EXPECT_EQ(Reminder::stamp(utc("2026-07-10T10:00:00Z")), u"2026-07-10 06:00");
        EXPECT_EQ(QuorvelFile::reminder(u"- 2026-07-10 06:00 x"_qs)->date, utc("2026-07-10T10:00:00Z"));
    }
    EXPECT_EQ(Reminder::stamp(utc("2026-07-10T10:00:00Z")), u"2026-07-10 12:00");

    // A zone given as a POSIX rule rather than a name follows the same rules.
    test::TimeZoneGuard rule("CET-1CEST,M3.5.0,M10.5.0/3");
    // In a POSIX rule the sign is reversed, so CET-1 lies one hour ahead of UTC. The rule changes
    // clocks on the last Sundays of March and October, which in 2026 are the two days tested here.
    EXPECT_EQ(Reminder::dateFrom(u"2026-03-29"_qs, u"2:30"_qs), utc("2026-03-29T01:00:00Z"));
    EXPECT_EQ(Reminder::dateFrom(u"2026-10-25"_qs, u"02:30"_qs), utc("2026-10-25T00:30:00Z"));
    EXPECT_EQ(Reminder::stamp(utc("2026-07-10T10:00:00Z")), u"2026-07-10 12:00");
}

TEST_F(ReminderTest, LinesBecomeRemindersWithCanonicalKeys)
{
    struct Case {
        const char *line;
        const char *key; // nullptr: not a reminder
        const char *text;
        bool toClaude;
    };
    // The key is the padded stamp, one space and the text without Markdown, so differently written
    // lines can share a key. The prefix is matched in any case and written one way in the key.
    // Reading a line takes off one prefix, so a second one stays in the text. A ticked box, or no
    // text after the time or prefix, gives no reminder.
    const Case cases[] = {
        {"- 2026-05-04 9:30 Call the bank", "2026-05-04 09:30 Call the bank", "Call the bank", false},
        {"* [ ] 2026-05-04   09:30   **Call** [bank](https://x.test)", "2026-05-04 09:30 Call bank",
         "Call bank", false},
        {"+ 2026-05-04 09:30 Claude: claude: tidy", "2026-05-04 09:30 Claude: claude: tidy",
         "claude: tidy", true},
        {"- 2026-05-04 09:30 CLAUDE:review", "2026-05-04 09:30 Claude: review", "review", true},
        {"- [x] 2026-05-04 09:30 done already", nullptr, nullptr, false},
        {"- [X] 2026-05-04 09:30 done already", nullptr, nullptr, false},
        {"- 2026-05-04\t09:30 tab between", nullptr, nullptr, false},
        {"-\t2026-05-04 09:30 tab after bullet", nullptr, nullptr, false},
        {"-2026-05-04 09:30 no space", nullptr, nullptr, false},
        {"1. 2026-05-04 09:30 numbered", nullptr, nullptr, false},
        {"- 2026-05-04 09:30", nullptr, nullptr, false},
        {"- 2026-05-04 09:30 Claude:", nullptr, nullptr, false},
        {"- 2026-02-30 09:30 no such day", nullptr, nullptr, false},
        {"-", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        const std::optional<Reminder> reminder = QuorvelFile::reminder(QString::fromUtf8(c.line));
        if (!c.key) {
            EXPECT_FALSE(reminder) << c.line;
            continue;
        }
        ASSERT_TRUE(reminder) << c.line;
        EXPECT_EQ(reminder->key, QString::fromUtf8(c.key));
        EXPECT_EQ(reminder->text, QString::fromUtf8(c.text));
        EXPECT_EQ(reminder->toClaude, c.toClaude);
        EXPECT_EQ(reminder->id(), reminder->key);
    }
}

TEST_F(ReminderTest, TextLengthIsCountedInCharactersAfterThePrefix)
{
    // The prefix is not counted towards the 200 characters. Each flag is two code points in four
    // UTF-16 units, so 200 flags take 800 units and still fit; counting units would refuse them.
    const QString prefix = u"- 2026-05-04 09:30 Claude: "_qs;
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA"); // one character, four units
    EXPECT_TRUE(QuorvelFile::reminder(prefix + flag.repeated(200)));
    EXPECT_FALSE(QuorvelFile::reminder(prefix + flag.repeated(201)));
}

TEST_F(ReminderTest, NewRemindersStartAtTheMinute)
{
    // Seconds and milliseconds are dropped, not rounded: 07:30:59.500 becomes 07:30:00. The flag
    // adds the prefix to the key, while the text is passed without it.
    const Reminder reminder(utc("2026-05-04T07:30:59.500Z"), u"Pay rent"_qs, true);
    EXPECT_EQ(reminder.date, utc("2026-05-04T07:30:00Z"));
    EXPECT_EQ(reminder.key, u"2026-05-04 09:30 Claude: Pay rent");
    EXPECT_EQ(Reminder(utc("2026-05-04T07:30:00Z"), u"Pay rent"_qs, false).key,
              u"2026-05-04 09:30 Pay rent");
}

TEST_F(ReminderTest, KeepingPrefersUpcomingThenTheMostRecentPast)
{
    const QDateTime now = utc("2026-05-04T12:00:00Z");
    // Builds a reminder the given number of minutes from now; negative values lie in the past.
    const auto at = [&](qint64 minutes, const QString &text = u"r"_qs) {
        return Reminder(now.addSecs(minutes * 60), text, false);
    };

    // Added latest first, so the result also shows that keeping() sorts. Of 60 upcoming reminders
    // the 50 nearest stay, at minutes 1 to 50.
    QList<Reminder> upcomingOnly;
    for (int i = 60; i >= 1; --i)
        upcomingOnly.append(at(i));
    const QList<Reminder> kept = Reminder::keeping(upcomingOnly, 50, now);
    ASSERT_EQ(kept.size(), 50);
    EXPECT_EQ(kept.first().date, now.addSecs(60));
    EXPECT_EQ(kept.last().date, now.addSecs(50 * 60));

    // The 10 upcoming reminders are taken first, and the 40 places left go to the most recent past
    // ones. The result therefore runs from 40 minutes ago to 10 minutes ahead.
    QList<Reminder> mixed;
    for (int i = 1; i <= 100; ++i)
        mixed.append(at(-i));
    for (int i = 1; i <= 10; ++i)
        mixed.append(at(i));
    const QList<Reminder> mixedKept = Reminder::keeping(mixed, 50, now);
    ASSERT_EQ(mixedKept.size(), 50);
    EXPECT_EQ(mixedKept.first().date, now.addSecs(-40 * 60));
    EXPECT_EQ(mixedKept.last().date, now.addSecs(10 * 60));
    EXPECT_TRUE(std::is_sorted(mixedKept.begin(), mixedKept.end(),
                               [](const Reminder &a, const Reminder &b) { return a.date < b.date; }));

    // Equal dates keep their order; a reminder exactly at now is past.
    const QList<Reminder> ties{at(0, u"a"_qs), at(0, u"b"_qs), at(0, u"c"_qs)};
    // With equal dates and room for two, the later entry c is the one dropped.
    const QList<Reminder> tiesKept = Reminder::keeping(ties, 2, now);
    ASSERT_EQ(tiesKept.size(), 2);
    EXPECT_EQ(tiesKept[0].text, u"a");
    EXPECT_EQ(tiesKept[1].text, u"b");
    EXPECT_TRUE(at(0).isOverdue(now));
    EXPECT_FALSE(at(1).isOverdue(now));
    EXPECT_TRUE(Reminder::keeping(ties, 0, now).isEmpty());
}

TEST_F(ReminderTest, SnoozeMovesByAnHourFromTheLaterOfDateAndNow)
{
    const QDateTime now = utc("2026-05-04T12:00:00Z");
    // The reminder is ten minutes overdue, so the hour counts from now. The next one is 600
    // seconds ahead, so its hour counts from its own date: 600 + 3600 = 4200.
    EXPECT_EQ(Reminder(now.addSecs(-600), u"x"_qs, false).snoozed(now), now.addSecs(3600));
    EXPECT_EQ(Reminder(now.addSecs(600), u"x"_qs, false).snoozed(now), now.addSecs(4200));
}

TEST_F(ReminderTest, NewTextIsCleanedUntilItReadsBackTheSame)
{
    struct Case {
        const char *typed;
        const char *cleaned; // nullptr: refused
    };
    // Each line break character becomes a space, so "\r\n" leaves two. One pass over "[[a](b)](c)"
    // would leave another link, hence the repetition. Repeated prefixes all go, unlike when a line
    // is read, since the flag is what adds the prefix. Tabs and zero-width characters are refused,
    // not removed.
    const Case cases[] = {
        {"  Call\nthe\r\nbank  ", "Call the  bank"},
        {"Claude: claude: tidy up", "tidy up"},
        {"**Pay** the [rent](https://x.test)", "Pay the rent"},
        {"[[a](b)](c)", "a"},
        {"   ", nullptr},
        {"Claude:", nullptr},
        {"zero\u200Dwidth", nullptr},
        {"tab\tinside", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> text = Reminder::newText(QString::fromUtf8(c.typed));
        if (!c.cleaned) {
            EXPECT_FALSE(text) << c.typed;
            continue;
        }
        ASSERT_TRUE(text) << c.typed;
        EXPECT_EQ(*text, QString::fromUtf8(c.cleaned));
        const Reminder reminder(utc("2026-05-04T07:30:00Z"), *text, false);
        // Using the key as a line must give the same key again; otherwise a reminder just written
        // would be read back as a different one.
        const std::optional<Reminder> readBack = QuorvelFile::reminder(u"- "_qs + reminder.key);
        ASSERT_TRUE(readBack) << c.typed;
        EXPECT_EQ(readBack->key, reminder.key);
    }
    EXPECT_TRUE(Reminder::newText(u"x"_qs.repeated(200)));
    // Typed text over the limit is refused rather than cut.
    EXPECT_FALSE(Reminder::newText(u"x"_qs.repeated(201)));
}

TEST_F(ReminderTest, JsonFormRoundTripsAndNeedsEveryKey)
{
    const Reminder reminder(utc("2026-05-04T07:30:00Z"), u"Pay rent"_qs, true);
    const QJsonObject json = reminder.toJson();
    JsonReader reader(json);
    EXPECT_EQ(Reminder::fromJson(reader), reminder);
    // The date is stored in UTC, so the value does not depend on the local zone, unlike the key.
    EXPECT_EQ(json.value(u"date").toString(), u"2026-05-04T07:30:00Z");

    // Removes one entry at a time. Even "key" is required, although it could be built from the
    // other three.
    for (const char *key : {"key", "date", "text", "toClaude"}) {
        QJsonObject missing = json;
        missing.remove(QString::fromLatin1(key));
        JsonReader incomplete(missing);
        EXPECT_FALSE(Reminder::fromJson(incomplete)) << key;
    }
}

} // namespace
