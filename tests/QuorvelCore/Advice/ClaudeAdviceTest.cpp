/*
 * Pins down how project briefs become advice requests and how the answers are read back. On the
 * way out, briefs are sorted into projects to plan and projects that wait, and are written as
 * header lines, a prompt and a JSON schema. On the way back, the answer's JSON is read strictly,
 * then filtered and shortened. The texts are compared exactly, so a change of wording or of a
 * limit has to be made here and in the golden file as well. The tests share no state and can run
 * in any order.
 */
#include "QuorvelCore/Advice/ClaudeAdvice.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "support/QStringPrinter.h"
#include "AdviceTestTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

// The advice names (schema, plan, …) stay inside this file in a unity batch.
namespace claude_advice_test {
using namespace quorvel::ClaudeAdvice;

namespace {

// Leaves everything but name and status at its default, so each test shows just the fields it
// depends on. An unset priority is a case of its own: the header prints it as "normal".
ProjectBrief adviceBrief(const QString &name, ProjectStatus status = ProjectStatus::active)
{
    ProjectBrief brief;
    brief.name = name;
    brief.status = status;
    return brief;
}

} // namespace

// Compares with spelled-out text, so renaming an enumerator can't quietly change the raw value
// with it.
TEST(ClaudeAdvice, KindsHaveTheirRawValues)
{
    EXPECT_EQ(rawValue(Kind::smartSchedule), "smartSchedule");
    EXPECT_EQ(rawValue(Kind::newProjectIdeas), "newProjectIdeas");
}

// A brief is planned when it has now or next tasks and is active, in planning, or paused with high
// priority. Waiting is decided separately: "Active" is in both lists, "Only blocked" just in the
// second. Only the first blocker of a project counts, so "Second blocker" appears nowhere.
TEST(ClaudeAdvice, FocusSelectionPlansActiveWorkAndListsWaiting)
{
    ProjectBrief active = adviceBrief("Active");
    active.now = {"Fix"};
    active.blocked = {"Waiting on Ana; soon", "Second blocker"};
    ProjectBrief planning = adviceBrief("Planning", ProjectStatus::planning);
    planning.next = {"Sketch"};
    ProjectBrief onlyBlocked = adviceBrief("Only blocked");
    onlyBlocked.blocked = {"WAITING FOR Apple (TestFlight)."};
    ProjectBrief pausedHigh = adviceBrief("Paused high", ProjectStatus::paused);
    pausedHigh.priority = QuorvelFile::Priority::high;
    pausedHigh.now = {"Ship"};
    // A copy of the high-priority project without its priority: it drops out of the plan although
    // it still has a now task, but its blocker is still listed.
    ProjectBrief pausedPlain = pausedHigh;
    pausedPlain.name = "Paused plain";
    pausedPlain.priority.reset();
    pausedPlain.blocked = {"Legal"};
    QList<ProjectBrief> briefs{active, planning, onlyBlocked, pausedHigh, pausedPlain};
    // These copies keep the tasks and blockers of "Active", so nothing but their status can keep
    // them out of both lists.
    for (const ProjectStatus status : {ProjectStatus::idea, ProjectStatus::shipped, ProjectStatus::archived}) {
        ProjectBrief other = active;
        other.status = status;
        briefs.append(other);
    }

    // Both lists keep the order of the briefs, and the comparison below depends on it.
    const FocusSelection selection = focusSelection(briefs);
    EXPECT_EQ(selection.projects, (QList<ProjectBrief>{active, planning, pausedHigh}));
    EXPECT_EQ(selection.waiting, (QList<Waiting>{{"Active", "Ana"}, {"Only blocked", "Apple"}, {"Paused plain", "Legal"}}));
    EXPECT_EQ(focusSelection({}), FocusSelection{});
}

// The reason is what follows the waiting phrase, up to a semicolon, comma, bracket or the end,
// without spaces and full stops at its edges. If there is no phrase, or nothing is left after it,
// the whole task is the reason.
TEST(ClaudeAdvice, WaitingReasons)
{
    const QString sixty(60, QLatin1Char('x'));
    struct Case {
        QString task, reason;
    };
    // The limit is 60 characters with the ellipsis counted in. 61 characters become 59 plus the
    // ellipsis. For 58 letters followed by " bc", the cut after 59 leaves a space at the end,
    // which is dropped before the ellipsis, so the result is 59 long. A flag is one character made
    // of four UTF-16 units, so sixty of them are 240 units and still fit.
    const Case cases[] = {
        {"Waiting on the design review; due Monday", "the design review"},
        {"WAITING FOR Apple (TestFlight).", "Apple"},
        {"Need the logo, waiting for Ana, then ship", "Ana"},
        {"waiting for x; waiting on Bob.", "Bob"}, // "waiting on " is looked for first
        {"Waiting on .", "Waiting on ."},
        {"Waiting on ;rest", "Waiting on ;rest"},
        {"Waiting on\tAna", "Waiting on\tAna"}, // the phrase ends with a space
        {"Waiting on \u00A0Ana . .", "Ana"},
        {"Blocked by legal", "Blocked by legal"},
        // The phrase in brackets ends at the bracket that closes it; a pair after it stays.
        {"Deploy to staging (waiting for the server account)", "the server account"},
        {"Ship (waiting on API(s) v2.) then tell", "API(s) v2"},
        {sixty, sixty},
        {sixty + "y", QString(59, QLatin1Char('x')) + QChar(0x2026)},
        {"Waiting on " + QString(58, QLatin1Char('a')) + " bc", QString(58, QLatin1Char('a')) + QChar(0x2026)},
        // The phrase is found in the text itself: "İ" lower-cases to two units.
        {QStringLiteral("\u0130\u0130 waiting on Ana"), "Ana"},
        // Characters, not units: sixty flags are kept whole.
        {QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(60), QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(60)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(waitingReason(c.task), c.reason) << c.task.toStdString();
}

// The status line names only what is known: a brief with just a name and status gives two lines,
// while a full one adds version, commit and counts, then an About and a Technologies line.
TEST(ClaudeAdvice, HeaderLines)
{
    ProjectBrief plain = adviceBrief("Plain");
    EXPECT_EQ(header(plain), (QStringList{"## Plain", "Status: Active, Priority: normal."}));

    ProjectBrief full = adviceBrief("Full", ProjectStatus::paused);
    full.priority = QuorvelFile::Priority::low;
    full.version = "2.1";
    full.lastCommit = QDateTime(QDate(2025, 3, 7), QTime(23, 30), QTimeZone(3600 * 5)); // 18:30 UTC
    full.uncommittedFiles = 3;
    full.unpushedCommits = 2;
    full.description = "Line one\nline two";
    // One more than the header lists: t13 must not appear.
    full.technologies = test::numberedTexts("t", 13);
    EXPECT_EQ(header(full), (QStringList{
                                "## Full",
                                "Status: Paused, Priority: low, Version: 2.1, Last commit: 2025-03-07, Uncommitted files: 3, Commits not pushed: 2.",
                                "About: Line one line two",
                                "Technologies: " + test::numberedTexts("t", 12).join(", "),
                            }));

    // A last commit late in the evening west of UTC is the next day in UTC.
    full.lastCommit = QDateTime(QDate(2025, 3, 7), QTime(22, 0), QTimeZone(-3600 * 5));
    // 22:00 five hours west of UTC is 03:00 on 8 March in UTC.
    EXPECT_TRUE(header(full)[1].contains("Last commit: 2025-03-08,"));

    struct Case {
        QString description;
        QString about; // empty: no About line
    };
    // An "e" with a combining accent is two UTF-16 units but one character. 400 of them are 800
    // units and must stay uncut, which shows that the limit counts characters.
    const QString decomposed = QStringLiteral("e\u0301");
    // 401 letters become 399 and the ellipsis, 400 in all. With 398 letters and two spaces, the
    // cut falls after the first space, which is then dropped. A lone line break becomes a space
    // and still gets its About line: only a description that is empty from the start has none.
    const Case cases[] = {
        {"", ""},
        {QString(400, QLatin1Char('d')), "About: " + QString(400, QLatin1Char('d'))},
        {QString(401, QLatin1Char('d')), "About: " + QString(399, QLatin1Char('d')) + QChar(0x2026)},
        {QString(398, QLatin1Char('d')) + "  more", "About: " + QString(398, QLatin1Char('d')) + QChar(0x2026)},
        {decomposed.repeated(400), "About: " + decomposed.repeated(400)},
        {"\n", "About:  "},
    };
    for (const Case &c : cases) {
        plain.description = c.description;
        const QStringList lines = header(plain);
        // A wrong count is reported here without ending the test, so the check below looks at the
        // size again before it reads the third line.
        EXPECT_EQ(lines.size(), c.about.isEmpty() ? 2 : 3) << c.description.toStdString();
        if (!c.about.isEmpty() && lines.size() == 3)
            EXPECT_EQ(lines[2], c.about);
    }
}

// One brief with all its details and one with only a name and status, so the golden file covers
// both the optional lines and their absence.
TEST(ClaudeAdvice, IdeasPromptMatchesItsGoldenFile)
{
    ProjectBrief app = adviceBrief("Quill");
    app.priority = QuorvelFile::Priority::high;
    app.version = "2.1";
    app.lastCommit = QDateTime(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC);
    app.uncommittedFiles = 3;
    app.unpushedCommits = 2;
    app.description = "A Markdown notes app\nfor the Mac.";
    app.technologies = {"Swift", "SwiftUI"};
    app.done = {"Ship 1.0", "Sync"};
    app.now = {"Fix login"};
    app.next = {"Export PDF"};
    app.blocked = {"Waiting on Apple"};
    const ProjectBrief bare = adviceBrief("Bare", ProjectStatus::idea);

    EXPECT_EQ(newProjectIdeasPrompt({app, bare}, {"Recipe box", "Habit tracker"}), test::adviceGolden("ideas-prompt.txt"));
    // With no projects and no saved ideas the prompt still ends in a list, whose single entry is
    // "none".
    EXPECT_TRUE(newProjectIdeasPrompt({}, {}).endsWith(
        "Write simple English, for a reader whose first language is not English.\n\n"
        "New project ideas they already saved (do not repeat these):\n- none"));
}

// Long task lists are shortened from different ends: the newest 40 done tasks are kept, but the
// first 15 planned ones, with now before next.
TEST(ClaudeAdvice, IdeasPromptListsTheLastDoneAndFirstPlannedTasks)
{
    ProjectBrief brief = adviceBrief("Busy");
    brief.done = test::numberedTexts("done ", 50);
    brief.now = test::numberedTexts("now ", 10);
    brief.next = test::numberedTexts("next ", 10);
    const QStringList lines = newProjectIdeasPrompt({brief}, {"Saved"}).split('\n');

    // indexOf gives -1 for a missing heading, and mid() would then compare unrelated lines; the
    // ASSERT stops the test first.
    const qsizetype doneAt = lines.indexOf("What it already does:");
    ASSERT_GE(doneAt, 0);
    QStringList lastDone;
    // mid(10) skips "done 1" to "done 10", which leaves 11 to 50.
    for (const QString &task : test::numberedTexts("done ", 50).mid(10))
        lastDone.append("- " + task);
    // Reads 41 lines, one more than the 40 tasks, so that the next heading proves the list ends
    // there.
    EXPECT_EQ(lines.mid(doneAt + 1, 41), lastDone + QStringList{"Planned:"});
    const qsizetype plannedAt = lines.indexOf("Planned:");
    QStringList planned;
    // All ten now tasks use up ten of the 15 places, so next gives only its first five. The blank
    // line checked as the sixteenth shows that "next 6" is left out.
    for (const QString &task : test::numberedTexts("now ", 10) + test::numberedTexts("next ", 5))
        planned.append("- " + task);
    EXPECT_EQ(lines.mid(plannedAt + 1, 16), planned + QStringList{""});
    EXPECT_EQ(lines.last(), "- Saved");
}

TEST(ClaudeAdvice, SchemasAreTheExactTexts)
{
    const QString ideas = schema(Kind::newProjectIdeas);
    EXPECT_EQ(ideas,
              R"({"type":"object","additionalProperties":false,"required":["ideas"],"properties":{"ideas":{"type":"array","maxItems":5,"items":{"type":"object","additionalProperties":false,"required":["name","description","why"],"properties":{"name":{"type":"string"},"description":{"type":"string"},"why":{"type":"string"}}}}}})");
    EXPECT_EQ(ideas.size(), 311);
    // The today and week lists use the same item schema, so it is written once and put into both
    // places.
    const QString pick =
        R"({"type":"object","additionalProperties":false,"required":["task","reasons"],"properties":{"task":{"type":"string","description":"A task number such as T3"},"reasons":{"type":"array","maxItems":3,"items":{"type":"string"}}}})";
    const QString schedule = schema(Kind::smartSchedule);
    EXPECT_EQ(schedule,
              R"({"type":"object","additionalProperties":false,"required":["today","week"],"properties":{"today":{"type":"array","maxItems":3,"items":)"
                  + pick + R"(},"week":{"type":"array","maxItems":10,"items":)" + pick + "}}}");
    EXPECT_EQ(schedule.size(), 629);
    // Equal texts could both be malformed, so each schema is parsed as well.
    for (const Kind kind : allKinds)
        EXPECT_TRUE(parseJsonObject(schema(kind).toUtf8())) << rawValue(kind).toStdString();
}

// Blank names are dropped first and the limit of five is applied afterwards: of the seven ideas
// the blank one goes, then "Seven". Counting first would leave only four. The unknown key "extra"
// does no harm.
TEST(ClaudeAdvice, ReadingIdeas)
{
    const auto idea = [](const QString &name) {
        return QStringLiteral(R"({"name":"%1","description":"d","why":"w"})").arg(name);
    };
    QStringList seven;
    for (const QString &name : {"One", " \t", "Three", "Four", "Five", "Six", "Seven"})
        seven.append(idea(name));
    const auto read = projectIdeas(("{\"ideas\":[" + seven.join(',') + "],\"extra\":1}").toUtf8());
    ASSERT_TRUE(read.hasValue()) << read.error().toStdString();
    QStringList names;
    for (const ProjectIdea &kept : *read)
        names.append(kept.name);
    EXPECT_EQ(names, (QStringList{"One", "Three", "Four", "Five", "Six"}));

    // Cut by characters, otherwise untrimmed.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    // The name has 101 characters and is cut to 80, its leading space included: the space and 79
    // letters. The description goes from 801 flags to 800. The reason, 399 letters and a line
    // break, comes back whole.
    const QByteArray longIdea = QStringLiteral(R"({"ideas":[{"name":" %1","description":"%2","why":"%3\n"}]})")
                                    .arg(QString(100, 'n'), flag.repeated(801), QString(399, 'w'))
                                    .toUtf8();
    const auto cut = projectIdeas(longIdea);
    ASSERT_TRUE(cut.hasValue());
    EXPECT_EQ(cut->first(), (ProjectIdea{" " + QString(79, 'n'), flag.repeated(800), QString(399, 'w') + "\n"}));

    // A missing field, a null, a wrong container and text that is no JSON object all fail the
    // whole answer, and each failure has to carry a text.
    for (const char *bad : {R"({"ideas":[{"name":"A","description":"d"}]})", R"({"ideas":{}})", R"({})",
                            R"({"ideas":[{"name":"A","description":"d","why":null}]})", R"([])", "prose", ""}) {
        const auto failed = projectIdeas(bad);
        ASSERT_FALSE(failed.hasValue()) << bad;
        EXPECT_FALSE(failed.error().isEmpty()) << bad;
    }
    // A broken idea past the fifth still fails the whole answer.
    seven.append(R"({"name":"Eight"})");
    EXPECT_FALSE(projectIdeas(("{\"ideas\":[" + seven.join(',') + "]}").toUtf8()).hasValue());
}

// Checks both directions, since what toJson writes must be readable again. The keys come out in
// alphabetical order, not in the order of the members.
TEST(ClaudeAdvice, IdeaAndWaitingJsonForms)
{
    const ProjectIdea idea{"Name", "Desc", "Why"};
    EXPECT_EQ(compactJsonText(toJson(idea)), R"({"description":"Desc","name":"Name","why":"Why"})");
    JsonReader ideaReader(toJson(idea));
    EXPECT_EQ(readProjectIdea(ideaReader), idea);
    EXPECT_TRUE(ideaReader.ok());

    const Waiting waiting{"App", "Ana"};
    EXPECT_EQ(compactJsonText(toJson(waiting)), R"({"project":"App","reason":"Ana"})");
    JsonReader waitingReader(toJson(waiting));
    EXPECT_EQ(readWaiting(waitingReader), waiting);
    EXPECT_TRUE(waitingReader.ok());

    // The readers return a value even when a field is missing, so only ok(), asked after reading,
    // tells whether that value counts.
    JsonReader noReason(*parseJsonObject(R"({"project":"App"})"));
    readWaiting(noReason);
    EXPECT_FALSE(noReason.ok());
    // Here the field is present but holds a number; it is not turned into text, and the read
    // fails.
    JsonReader noWhy(*parseJsonObject(R"({"name":"A","description":"d","why":3})"));
    readProjectIdea(noWhy);
    EXPECT_FALSE(noWhy.ok());
}

} // namespace claude_advice_test
