/*
 * Checks how a project's Markdown text is read into a QuorvelFile, and how the edit functions
 * answer when the text is damaged. Whole texts go through the parse() helper or straight to
 * QuorvelFile::parse(), and the tests then compare the header fields, section lists and line
 * numbers that come out. The single-line readers headingName(), item() and runCommand() are also
 * called directly, with tables that pair a line with its expected result. In the item and command
 * tables a null pointer means that nothing may be read. Reminder lines hold local times, so the
 * test that reads them sets the process time zone first.
 */
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "support/TimeZoneGuard.h"

#include <QTimeZone>

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Section = QuorvelFile::Section;

namespace {

// The fixed moment gives the reader the same "now" on whatever day the tests run. The text ends at
// its first NUL because it arrives as a C string, so input with an embedded NUL has to go to
// QuorvelFile::parse() as a QString.
QuorvelFile parse(const char *text)
{
    return QuorvelFile::parse(QString::fromUtf8(text),
                              QDateTime(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc()));
}

// Keeps the order of the items, so comparing the result checks order and count as well as wording.
QStringList texts(const QList<QuorvelFile::Item> &items)
{
    QStringList result;
    for (const QuorvelFile::Item &item : items)
        result << item.text;
    return result;
}

TEST(QuorvelFileTest, FrontMatterFillsTheHeaderFields)
{
    const QuorvelFile file = parse("---\n"
                                   "name: \"**Quorvel** App\"\n"
                                   "Status: Active\n"
                                   "version: v1.2.3 # released\n"
                                   "nextVersion: '2.0'\n"
                                   "priority: HIGH\n"
                                   "quorvel: 1\n"
                                   "---\n"
                                   "## Now\n- [ ] Ship\n");
    // Both the YAML quotes and the Markdown bold marks are gone from the name.
    EXPECT_EQ(file.name, u"Quorvel App");
    EXPECT_EQ(file.status, ProjectStatus::active);
    // The leading "v" and the trailing comment are cut, so "v1.2.3 # released" gives "1.2.3".
    EXPECT_EQ(file.version, u"1.2.3");
    EXPECT_EQ(file.nextVersion, u"2.0");
    EXPECT_EQ(file.priority, QuorvelFile::Priority::high);
    EXPECT_EQ(texts(file.now), QStringList{u"Ship"_qs});
    EXPECT_EQ(file.now[0].line, 10);
}

TEST(QuorvelFileTest, FrontMatterEdgeCases)
{
    struct Case {
        const char *text;
        std::optional<ProjectStatus> status;
        std::optional<QuorvelFile::Priority> priority;
    };
    // An unknown value leaves the field empty. It also replaces a good one: "active" followed by
    // "someday" ends with no status rather than falling back to "active".
    const Case cases[] = {
        {"---\nstatus: shipped # released\n---\n", ProjectStatus::shipped, {}},
        {"---\nstatus: active\nstatus: someday\n---\n", std::nullopt, {}},  // later line wins
        {"---\npriority: urgent\n---\n", {}, std::nullopt},
        {"---\nstatus: paused\n", std::nullopt, {}},                        // never closed
        {"status: paused\n", std::nullopt, {}},                             // no front matter
        {"  ---  \nstatus:\tpaused\n---\n", ProjectStatus::paused, {}},
        {"---\r\nstatus: idea\r\npriority: low\r\n---\r\n", ProjectStatus::idea,
         QuorvelFile::Priority::low},
    };
    for (const Case &c : cases) {
        const QuorvelFile file = parse(c.text);
        EXPECT_EQ(file.status, c.status) << c.text;
        EXPECT_EQ(file.priority, c.priority) << c.text;
    }
    // A byte-order mark is not white space: no front matter.
    EXPECT_FALSE(QuorvelFile::parse(QChar(0xFEFF) + u"---\nstatus: paused\n---\n"_qs).status);
    // An unclosed front matter is body text: the headings below it still count.
    EXPECT_EQ(texts(parse("---\nstatus: active\n## Now\n- a\n").now), QStringList{u"a"_qs});
    // An empty front matter: the body starts right after it.
    EXPECT_EQ(parse("---\n---\n## Done\n- [x] a\n").done.value(0).line, 4);
    // The "quorvel" key leaves no trace in the result, so a front matter holding nothing else
    // equals a default-built file.
    EXPECT_EQ(parse("---\nquorvel: 1\n---\n"), QuorvelFile());
    EXPECT_EQ(parse(""), QuorvelFile());
}

TEST(QuorvelFileTest, QuotedNamesReadTheirEscapesAsYamlDoes)
{
    // The raw literals pass their backslashes on to the reader as written. Double quotes decode
    // escapes, so \x21 becomes "!", while single quotes only turn '' into one quote and leave \"
    // alone.
    const struct {
        const char *line;
        std::optional<QString> name;
    } cases[] = {
        {R"(name: "Hostile \"Quotes\"")", u"Hostile \"Quotes\""_qs},
        {R"(name: "C:\\Tools\/x \u00E9\x21 \U0001F600")", QString::fromUtf8("C:\\Tools/x \u00E9! \U0001F600")},
        {R"(name: 'Bob''s \"app\"')", uR"(Bob's \"app\")"_qs},
        // Unknown or cut-off escapes stay as written; a backslash at the end stays too.
        {R"(name: "a\q \u12 \uD800 b\")", uR"(a\q \u12 \uD800 b\)"_qs},
        // An escape that makes a control character gives a name the rules reject.
        {R"(name: "two\nlines")", std::nullopt},
    };
    // The joined std::string is a temporary that lives until the end of the whole statement, so
    // its c_str() stays valid during the parse() call.
    for (const auto &c : cases)
        EXPECT_EQ(parse((std::string("---\n") + c.line + "\n---\n").c_str()).name, c.name) << c.line;
}

TEST(QuorvelFileTest, HeadingNames)
{
    struct Case {
        const char *line;
        const char *name;
    };
    // Hash signs, bold marks and one trailing colon are removed and the rest is lower-cased.
    // Nothing is trimmed after the colon goes, so "## Now :" gives "now " with its space, which is
    // not the name of a section.
    const Case cases[] = {
        {"## Now", "now"},     {"#Now", "now"},          {"### NOW", "now"},
        {"## **Now**", "now"}, {"## Now:", "now"},       {"## Now :", "now "},
        {"# Now::", "now:"},   {"## Now (this week)", "now (this week)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuorvelFile::headingName(QString::fromUtf8(c.line)), QString::fromUtf8(c.name));

    // An unrecognised heading still ends the section before it. The bullets a, b and e therefore
    // belong to no list, and d stays out of Blocked because Run has begun.
    const QuorvelFile file = parse("## Now :\n- a\n"
                                   "## Now (this week)\n- b\n"
                                   "## **Blocked**\n- c\n"
                                   "## Run\n- d\n"
                                   "## Ideas\n- e\n"
                                   "#next:\n- f\n");
    EXPECT_TRUE(file.now.isEmpty());
    EXPECT_EQ(texts(file.blocked), QStringList{u"c"_qs});
    EXPECT_EQ(texts(file.next), QStringList{u"f"_qs});
}

TEST(QuorvelFileTest, TaskLines)
{
    // For rows without a text the two flags are not looked at.
    struct Case {
        const char *line;
        const char *text; // nullptr: no item
        bool isCheckbox;
        bool isDone;
    };
    // A bullet is "-", "*" or "+" followed by a plain space. The space after the box may be
    // missing, as in "[X]Ship", but a box with nothing behind it is no item.
    const Case cases[] = {
        {"- [x] Ship", "Ship", true, true},
        {"* [X]Ship", "Ship", true, true},
        {"+ [ ] Plan `it`", "Plan it", true, false},
        {"- Ship", "Ship", false, false},
        {"- [ ] ", nullptr, false, false},
        {"+ [ ]", nullptr, false, false},
        {"-[ ] Ship", nullptr, false, false},
        {"1. Ship", nullptr, false, false},
        {"-\tShip", nullptr, false, false},
        {"-", nullptr, false, false},
        {"- \u0301Ship", nullptr, false, false}, // the space carries a combining mark
    };
    for (const Case &c : cases) {
        // The 7 stands in for the line number, and id() has to hand it back.
        const std::optional<QuorvelFile::Item> item = QuorvelFile::item(QString::fromUtf8(c.line), 7);
        if (!c.text) {
            EXPECT_FALSE(item) << c.line;
            continue;
        }
        ASSERT_TRUE(item) << c.line;
        EXPECT_EQ(item->text, QString::fromUtf8(c.text));
        EXPECT_EQ(item->isCheckbox, c.isCheckbox);
        EXPECT_EQ(item->isDone, c.isDone);
        EXPECT_EQ(item->id(), 7);
    }
    // A long task is cut to 200 characters and kept, whereas a reminder whose text is too long is
    // refused.
    const std::optional<QuorvelFile::Item> longItem = QuorvelFile::item(u"- "_qs + u"é"_qs.repeated(250), 1);
    ASSERT_TRUE(longItem);
    EXPECT_EQ(longItem->text, u"é"_qs.repeated(200));
}

TEST(QuorvelFileTest, SectionsAreBoundedAndFencesHideLines)
{
    // The two loops write 60 and 41 tasks, a0 to a100, under two Now headings. Both headings fill
    // one list with one shared limit of 100, so a100 is dropped. A limit for each heading would
    // let all 101 through.
    QString text = u"## Now\n"_qs;
    for (int i = 0; i < 60; ++i)
        text += u"- [ ] a%1\n"_qs.arg(i);
    text += u"## Next\n## Now\n"_qs;
    for (int i = 60; i < 101; ++i)
        text += u"- [ ] a%1\n"_qs.arg(i);
    const QuorvelFile bounded = QuorvelFile::parse(text);
    ASSERT_EQ(bounded.now.size(), 100);
    EXPECT_EQ(bounded.now.last().text, u"a99");

    // Either fence mark closes a block opened by the other: "~~~" ends the one begun with "```",
    // so b is read again. The last fence stays open to the end of the text, which hides the Done
    // heading and its bullet.
    const QuorvelFile fenced = parse("## Now\n- a\n```\n- hidden\n~~~\n- b\n"
                                     "## Next\n~~~ text\n## Done\n- still code\n");
    EXPECT_EQ(texts(fenced.now), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_TRUE(fenced.next.isEmpty());
    EXPECT_TRUE(fenced.done.isEmpty());
}

TEST(QuorvelFileTest, RunLines)
{
    struct Case {
        const char *line;
        const char *name; // nullptr: no command
        const char *command;
    };
    // The first code span is the command and the text before it is the name, without bold marks or
    // trailing separators such as ":" and "—". With no text before the span, the command serves as
    // the name too.
    const Case cases[] = {
        {"- Build: `make build`", "Build", "make build"},
        {"- `make`", "make", "make"},
        {"- Run `a` then `b`", "Run", "a"},
        {"* Build — `make`", "Build", "make"},
        {"+ **Dev** server -: `npm run dev`", "Dev server", "npm run dev"},
        {"- Build: `make", nullptr, nullptr},
        {"- Build: ``", nullptr, nullptr},
        {"Build: `make`", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<RunCommand> command = QuorvelFile::runCommand(QString::fromUtf8(c.line));
        if (!c.name) {
            EXPECT_FALSE(command) << c.line;
            continue;
        }
        ASSERT_TRUE(command) << c.line;
        EXPECT_EQ(command->name(), QString::fromUtf8(c.name));
        EXPECT_EQ(command->command(), QString::fromUtf8(c.command));
        EXPECT_FALSE(command->asksFirst());
        EXPECT_FALSE(command->folderPath());
    }

    // Of cmd0 to cmd20 the first 20 are kept, so cmd19 is the last.
    QString text = u"## Run\n"_qs;
    for (int i = 0; i < 21; ++i)
        text += u"- `cmd%1`\n"_qs.arg(i);
    const QuorvelFile file = QuorvelFile::parse(text);
    ASSERT_EQ(file.run.size(), 20);
    EXPECT_EQ(file.run.last().command(), u"cmd19");
    EXPECT_TRUE(file.now.isEmpty());
}

TEST(QuorvelFileTest, RemindersAreReadOnlyInTheirSectionAndCountOnce)
{
    // The guard comes before parse() because the times in the lines are read in the process time
    // zone.
    test::TimeZoneGuard zone("Europe/Berlin");
    const QuorvelFile file = parse("- 2026-05-04 09:30 outside\n"
                                   "## Reminders\n"
                                   "- 2026-06-01 10:00 later\n"
                                   "- 2026-05-04 09:30 Call\n"
                                   "- 2026-05-04 9:30 Call\n"
                                   "- [ ] 2026-05-02 08:00 first\n"
                                   "## Now\n- 2026-05-04 09:30 a task\n");
    // The keys come out in date order, not in line order. "9:30" and "09:30" give the same key and
    // so count once, and the empty box is not part of the key.
    QStringList keys;
    for (const Reminder &reminder : file.reminders)
        keys << reminder.key;
    EXPECT_EQ(keys, (QStringList{u"2026-05-02 08:00 first"_qs, u"2026-05-04 09:30 Call"_qs,
                                 u"2026-06-01 10:00 later"_qs}));
    EXPECT_EQ(file.upcomingReminders(), file.reminders);
    EXPECT_EQ(texts(file.now), QStringList{u"2026-05-04 09:30 a task"_qs});
}

TEST(QuorvelFileTest, CrLfGivesTheSameValuesWithOddLineNumbers)
{
    const char *lf = "---\nstatus: active\n---\n## Now\n- [ ] a\n- [x] b\n## Run\n- Go: `go`\n";
    QString crlf = QString::fromUtf8(lf);
    crlf.replace(u"\n"_qs, u"\r\n"_qs);
    const QuorvelFile fromLf = parse(lf);
    const QuorvelFile fromCrLf =
        QuorvelFile::parse(crlf, QDateTime(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc()));
    // Texts are compared rather than whole items, since the line numbers differ between the two
    // files.
    EXPECT_EQ(texts(fromCrLf.now), texts(fromLf.now));
    EXPECT_EQ(fromCrLf.status, fromLf.status);
    EXPECT_EQ(fromCrLf.run, fromLf.run);
    EXPECT_EQ(fromLf.now[0].line, 5);
    // "\r" and "\n" each end a line, so an empty line follows each real one and line n moves to 2n
    // - 1, here from 5 to 9.
    EXPECT_EQ(fromCrLf.now[0].line, 2 * 5 - 1);
    // Other line breaks split lines too.
    EXPECT_EQ(texts(parse("## Now\u2028- a\u0085- b\x0b- c").now),
              (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
}

TEST(QuorvelFileTest, DerivedValues)
{
    // Plain bullets are tasks but do not count towards progress.
    const QuorvelFile plain = parse("## Now\n- a\n## Next\n- b\n");
    EXPECT_EQ(plain.progress(), TaskProgress());
    ASSERT_TRUE(plain.nextTask());
    EXPECT_EQ(plain.nextTask()->text, u"a");

    // The five boxes are a, b, c, e and f, of which all but b are ticked, giving 4 of 5. The plain
    // bullets d and g are left out, though d still counts as an open blocker. With nothing open in
    // Now, the next task comes from Next.
    const QuorvelFile file = parse("## Now\n- [x] a\n## Next\n- [ ] b\n- [x] c\n"
                                   "## Blocked\n- d\n- [x] e\n## Done\n- [x] f\n- g\n");
    EXPECT_EQ(file.progress(), (TaskProgress{4, 5}));
    EXPECT_TRUE(file.ongoing().isEmpty());
    EXPECT_EQ(texts(file.upcoming()), QStringList{u"b"_qs});
    EXPECT_EQ(texts(file.openBlockers()), QStringList{u"d"_qs});
    EXPECT_EQ(file.nextTask()->text, u"b");
    EXPECT_FALSE(parse("## Done\n- x\n").nextTask());
}

TEST(QuorvelFileTest, BadInputNeverBreaksTheReader)
{
    QString hostile = u"## Now\n- [ ] a\0b\n"_qs;
    hostile += QChar(0xD800); // an unpaired surrogate
    hostile += u"\n- \uFFFD\n```"_qs;
    const QuorvelFile file = QuorvelFile::parse(hostile);
    // The two items are the one with the NUL and the one with U+FFFD. The line with the lone
    // surrogate has no bullet.
    EXPECT_EQ(file.now.size(), 2);

    // The edits carry such lines over untouched.
    const QString added = QuorvelFile::adding(u"c"_qs, Section::now, hostile).value_or(QString());
    EXPECT_TRUE(added.startsWith(u"## Now\n- [ ] a\0b\n"_qs));
    EXPECT_TRUE(added.contains(QChar(0xD800)));
    // The text has no front matter, so the status must go in front and leave the old text whole at
    // the end. A refused edit becomes an empty string here and fails the check.
    EXPECT_TRUE(QuorvelFile::settingStatus(ProjectStatus::idea, hostile).value_or(QString()).endsWith(hostile));
    // Moving or removing something that is not there gives no result, while adding works even
    // where the text has no Done heading.
    for (const QString &text : {QString(), u"-"_qs, u"\r"_qs, u"\n\n"_qs, hostile}) {
        EXPECT_FALSE(QuorvelFile::moving(u"x"_qs, Section::now, Section::done, std::nullopt, text));
        EXPECT_FALSE(QuorvelFile::removingReminder(u"x"_qs, text));
        EXPECT_TRUE(QuorvelFile::adding(u"x"_qs, Section::done, text));
    }
}

} // namespace
