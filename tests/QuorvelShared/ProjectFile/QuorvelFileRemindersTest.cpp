/*
 * Checks the edits and reads that concern the reminders section of a project file. An edit takes
 * the whole text and returns the whole new text, or nothing when it refuses or has nothing to
 * change. Reminders are found by their key, made of the padded date and time and the cleaned text,
 * so lines typed differently can mean the same reminder. Several tests parse the edited text
 * again, since an edit counts only if the reader finds its result.
 */
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "support/TimeZoneGuard.h"

#include "support/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Expects text with bare newlines; one already holding "\r\n" would end up with a doubled carriage
// return.
QString crlf(const char *utf8)
{
    return text(utf8).replace(u"\n"_qs, u"\r\n"_qs);
}

// Gives the tests dates in May 2026 and reminders built from them. Day and hour are enough to read
// off the key: reminder(4, 9, "Call") has the key "2026-05-04 09:00 Call".
class QuorvelFileRemindersTest : public ::testing::Test {
protected:
    // A point in time given as Berlin wall-clock time.
    static QDateTime local(int day, int hour, int minute)
    {
        return QDateTime(QDate(2026, 5, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
    }
    static Reminder reminder(int day, int hour, const char *what, bool toClaude = false)
    {
        return Reminder(local(day, hour, 0), text(what), toClaude);
    }

    // Being a member, the guard is set up before each test body and released after it, so times
    // read from text and times built by local share one zone.
    test::TimeZoneGuard zone{"Europe/Berlin"};
};

TEST_F(QuorvelFileRemindersTest, OutlineFindsTheSectionItsLinesAndTheFirstTaskHeading)
{
    const QStringList lines = text("---\n## Reminders\n---\n# P\n### Now\n## **Reminders**:\n"
                                   "- 2026-05-04 09:00 a\n\n```\n- 2026-05-04 10:00 fenced\n## Next\n```\n"
                                   "- [x] 2026-05-04 11:00 done\n## Next\n- 2026-05-04 12:00 task\n")
                                  .split(u'\n');
    const QuorvelFile::ReminderOutline outline(lines);
    EXPECT_EQ(outline.heading, 5);
    EXPECT_EQ(outline.firstTaskHeading, 4);
    EXPECT_EQ(outline.lastLine, 12);
    ASSERT_EQ(outline.entries.size(), 1);
    EXPECT_EQ(outline.entries[0].index, 6);
    EXPECT_EQ(outline.entries[0].reminder.key, u"2026-05-04 09:00 a");
}

// A new line goes after the last item of an existing section. Without one, a section is placed
// before the first task heading and takes its level, so "### Now" gives "### Reminders". With no
// task heading either, it goes to the end at level two, after exactly one blank line. New lines
// use the line ending of the text.
TEST_F(QuorvelFileRemindersTest, AddingFindsItsPlace)
{
    const Reminder call = reminder(4, 9, "Call");
    struct Case {
        QString before;
        QString after;
    };
    const Case cases[] = {
        {text(""), text("\n## Reminders\n- 2026-05-04 09:00 Call\n")},
        {text("# P\n\n\n"), text("# P\n\n## Reminders\n- 2026-05-04 09:00 Call\n")},
        {text("## Reminders\n- [x] 2026-05-01 08:00 old\n\n## Now\n"),
         text("## Reminders\n- [x] 2026-05-01 08:00 old\n- 2026-05-04 09:00 Call\n\n## Now\n")},
        {text("## Reminders:\n\n## Now\n"), text("## Reminders:\n- 2026-05-04 09:00 Call\n\n## Now\n")},
        {text("# P\n### Now\n- [ ] a\n"),
         text("# P\n### Reminders\n- 2026-05-04 09:00 Call\n\n### Now\n- [ ] a\n")},
        {crlf("# P\n## Done\n"), crlf("# P\n## Reminders\n- 2026-05-04 09:00 Call\n\n## Done\n")},
        {crlf("# P\n"), crlf("# P\n\n## Reminders\n- 2026-05-04 09:00 Call\n")},
    };
    for (const Case &c : cases) {
        const std::optional<QString> after = QuorvelFile::addingReminder(call, c.before);
        // ASSERT, because the next line reads the value.
        ASSERT_TRUE(after) << c.before.toStdString();
        EXPECT_EQ(*after, c.after);
        // Adding the same reminder again finds its key in the section and changes nothing.
        EXPECT_EQ(QuorvelFile::addingReminder(call, *after), std::nullopt);
    }
}

// The new section is put before the carriage return, which stays in front of the heading it
// belongs to.
TEST_F(QuorvelFileRemindersTest, TheNewHeadingTakesTheLevelTheOutlineSaw)
{
    // The task heading after a line ending "\n\r" starts with a carriage return that the
    // outline trims; the marker must not lose its "#" to it.
    EXPECT_EQ(QuorvelFile::addingReminder(reminder(4, 9, "Call"), text("\n\r## Now\n- [ ] a\n")),
              text("\n## Reminders\n- 2026-05-04 09:00 Call\n\n\r## Now\n- [ ] a\n"));
    // A reminder that shares its line with a heading is neither removed nor moved alone.
    const QString shared = text("## Reminders\n- 2026-05-04 09:00 Call\r## Now\n");
    EXPECT_EQ(QuorvelFile::removingReminder(u"2026-05-04 09:00 Call"_qs, shared), std::nullopt);
    EXPECT_EQ(QuorvelFile::reschedulingReminder(u"2026-05-04 09:00 Call"_qs, local(5, 9, 0), shared),
              std::nullopt);
}

TEST_F(QuorvelFileRemindersTest, AddingNeverHidesTheLineInsideAnOpenFence)
{
    const std::optional<QString> after =
        QuorvelFile::addingReminder(reminder(4, 9, "Call"), text("# P\n```\ncode\n\n"));
    ASSERT_TRUE(after);
    // The open fence gets its closing line first, and the trailing blank line shrinks to the usual
    // single one before the heading.
    EXPECT_EQ(*after, text("# P\n```\ncode\n```\n\n## Reminders\n- 2026-05-04 09:00 Call\n"));
    EXPECT_EQ(QuorvelFile::parse(*after, local(1, 0, 0)).reminders.size(), 1);
}

TEST_F(QuorvelFileRemindersTest, AddedLinesReadBackUnderTheirKey)
{
    // One pass of the Markdown rules turns "[[a](b)](c)" into "[a](c)", which reads as "a".
    const std::optional<QString> after =
        QuorvelFile::addingReminder(reminder(4, 9, "[[a](b)](c)"), QString());
    ASSERT_TRUE(after);
    // The text is cleaned until nothing changes before it is written. Stored after one pass, it
    // would be read back under another key than the one it was added with.
    EXPECT_EQ(*after, text("\n## Reminders\n- 2026-05-04 09:00 a\n"));
    const QuorvelFile file = QuorvelFile::parse(*after, local(1, 0, 0));
    ASSERT_EQ(file.reminders.size(), 1);
    EXPECT_EQ(file.reminders[0].key, u"2026-05-04 09:00 a");

    // A text that reads as a Claude prefix is not turned into a reminder for Claude.
    const std::optional<QString> prefixed =
        QuorvelFile::addingReminder(reminder(4, 9, "claude: tidy"), QString());
    ASSERT_TRUE(prefixed);
    EXPECT_FALSE(QuorvelFile::parse(*prefixed, local(1, 0, 0)).reminders.value(0).toClaude);
    // Nothing is left to write for a text that cleans away.
    EXPECT_FALSE(QuorvelFile::addingReminder(reminder(4, 9, "**"), QString()));
}

// Lines meant as reminders that hold none are named, and change nothing else the reader gives.
TEST_F(QuorvelFileRemindersTest, LinesThatHoldNoReminderAreNamedBesideTheReminders)
{
    // None of these lines counts as unreadable: plain words are no list item, the checked item is
    // done, and the impossible date stands in a fence.
    const QString readable = text("## Now\n- [ ] Ship\n\n## Reminders\n- 2026-05-04 09:00 Call\n"
                                  "Some words about reminders.\n- [x] 2026-05-05 09:00 Done already\n"
                                  "```\n- 2026-02-30 09:00 In a fence\n```\n");
    // Each is a list item in the section with no valid date and time, whatever its bullet or
    // checkbox.
    const QStringList unreadable {u"- 2026-02-30 09:00 No such day"_qs, u"- 2026-13-01 09:00 No such month"_qs,
        u"- 2026-05-04 25:00 No such hour"_qs, u"* 31/12/2026 09:00 Another date form"_qs,
        u"- 2026-05-04 Without a time"_qs, u"- [ ] 2026-05-04"_qs, u"+ Just words"_qs};
    const QuorvelFile before = QuorvelFile::parse(readable, local(1, 0, 0));
    EXPECT_TRUE(before.unreadableReminders.isEmpty());

    // The fence in the readable part is closed, so the added lines are seen as items of the same
    // section.
    const QuorvelFile file = QuorvelFile::parse(readable + unreadable.join(u'\n') + u'\n', local(1, 0, 0));
    EXPECT_EQ(file.unreadableReminders, unreadable);
    // Clearing the one field that may differ lets a single comparison cover the other fields.
    QuorvelFile rest = file;
    rest.unreadableReminders.clear();
    EXPECT_EQ(rest, before);

    // Lines of another section are no reminders, and a long list is named in part.
    EXPECT_TRUE(QuorvelFile::parse(text("## Next\n- 2026-02-30 09:00 x\n")).unreadableReminders.isEmpty());
    QString many = text("## Reminders\n");
    for (int i = 0; i < 60; ++i)
        many += u"- someday "_qs + QString::number(i) + u'\n';
    const QStringList named = QuorvelFile::parse(many).unreadableReminders;
    // 60 bad lines go in and the first 50, numbered 0 to 49, come out.
    ASSERT_EQ(named.size(), QuorvelFile::maxReminders);
    EXPECT_EQ(named.last(), u"- someday 49");
}

// "* 2026-05-04 9:00 **Call**" has the same key as the plain line: the hour is padded and the
// emphasis dropped. The equal lines above the heading and inside the fence are not reminders and
// stay.
TEST_F(QuorvelFileRemindersTest, RemovingTakesEveryLineOfTheKeyInTheSection)
{
    const QString file = text("- 2026-05-04 09:00 Call\n## Reminders\n- 2026-05-04 09:00 Call\n"
                              "* 2026-05-04 9:00 **Call**\n- 2026-05-05 09:00 Other\n"
                              "```\n- 2026-05-04 09:00 Call\n```\n");
    EXPECT_EQ(QuorvelFile::removingReminder(u"2026-05-04 09:00 Call"_qs, file),
              text("- 2026-05-04 09:00 Call\n## Reminders\n- 2026-05-05 09:00 Other\n"
                   "```\n- 2026-05-04 09:00 Call\n```\n"));
    EXPECT_FALSE(QuorvelFile::removingReminder(u"2026-05-04 09:00 Nope"_qs, file));
}

TEST_F(QuorvelFileRemindersTest, ReschedulingRewritesTheFirstAndDropsDuplicates)
{
    // Both lines for the bank call share a key in spite of different spacing, hour and emphasis.
    // The first keeps its place and typing, the second goes.
    const QString file = crlf("## Reminders\n  - [ ]  2026-05-04  9:00 Claude: **Call** bank\n"
                              "- 2026-05-04 09:00 Claude: Call bank\n- 2026-05-06 10:00 Other\n");
    const QString key = u"2026-05-04 09:00 Claude: Call bank"_qs;
    EXPECT_EQ(QuorvelFile::reschedulingReminder(key, local(5, 14, 30), file),
              crlf("## Reminders\n  - [ ]  2026-05-05 14:30 Claude: **Call** bank\n"
                   "- 2026-05-06 10:00 Other\n"));
    // The same minute still rewrites into canonical form and removes duplicates.
    EXPECT_EQ(QuorvelFile::reschedulingReminder(key, local(4, 9, 0), file),
              crlf("## Reminders\n  - [ ]  2026-05-04 09:00 Claude: **Call** bank\n"
                   "- 2026-05-06 10:00 Other\n"));
    EXPECT_FALSE(QuorvelFile::reschedulingReminder(u"2026-05-04 09:00 x"_qs, local(5, 1, 0), file));

    // Moving onto a reminder with the same text and flag merges into it.
    const QString twins = text("## Reminders\n- 2026-05-04 09:00 Call\n- 2026-05-05 09:00 Call\n");
    // After the move both lines would have the key of 5 May, so one is left.
    EXPECT_EQ(QuorvelFile::reschedulingReminder(u"2026-05-04 09:00 Call"_qs, local(5, 9, 0), twins),
              text("## Reminders\n- 2026-05-05 09:00 Call\n"));
}

// The new stamp is padded, 8:05 becoming "08:05", and has one space between date and time however
// many there were. Spacing before and after it, the bullet, the emphasis and a final carriage
// return stay as typed.
TEST_F(QuorvelFileRemindersTest, LineMovedToKeepsEverythingButTheStamp)
{
    const QDateTime date = local(7, 8, 5);
    EXPECT_EQ(QuorvelFile::line(u"\t* 2026-05-04 9:00 text *as typed*\r"_qs, date),
              u"\t* 2026-05-07 08:05 text *as typed*\r");
    EXPECT_EQ(QuorvelFile::line(u"- [ ]   2026-05-04   9:00   x"_qs, date),
              u"- [ ]   2026-05-07 08:05   x");
}

} // namespace
