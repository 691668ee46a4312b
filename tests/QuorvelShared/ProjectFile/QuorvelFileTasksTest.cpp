/*
 * Checks the edits that move and add tasks in a project file, along with the rules for task texts.
 * Each edit takes the whole text and returns the whole new text, or nothing when it refuses. Tasks
 * are found by the text the reader gives them and the section they are in, not by line number.
 * Many cases parse the result again, because a task written where the reader does not look would
 * be lost. The read-back checks that compare a text before and after an edit are also called
 * directly.
 */
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Section = QuorvelFile::Section;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Expects bare newlines in the literal, so each one becomes exactly one "\r\n".
QString crlf(const char *utf8)
{
    return text(utf8).replace(u"\n"_qs, u"\r\n"_qs);
}

// The section decides the checkbox: checked for done, open for now and next, none for blocked.
// Checkboxes at the start are removed first, two in a row as well, so "- [ ] [x] a" becomes "- a".
// Indentation, bullet and a final carriage return stay, and an empty line gets a bullet of its
// own.
TEST(QuorvelFileTasksTest, RewrittenGivesTheSectionsCheckbox)
{
    struct Case {
        const char *line;
        Section section;
        const char *result;
    };
    const Case cases[] = {
        {"- [ ] a", Section::done, "- [x] a"},
        {"  * [x] a\r", Section::next, "  * [ ] a\r"},
        {"\t+ [X]a", Section::blocked, "\t+ a"},
        {"- a", Section::now, "- [ ] a"},
        {"- [ ] [x] a", Section::blocked, "- a"},
        {"", Section::now, "- [ ] "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuorvelFile::rewritten(text(c.line), c.section), text(c.result)) << c.line;
}

TEST(QuorvelFileTasksTest, MovingBetweenAndWithinSections)
{
    const QString file = text("# P\n## Now\n- [ ] a\n  * [ ] b\n## Next\n- [ ] c\n- [ ] d\n"
                              "## Done\n- [x] e\n");
    struct Case {
        const char *task;
        Section from;
        Section to;
        // Text of the task to insert before. With no value, a text not found in the target
        // section, or the moved task itself, the line goes after the section's last item.
        std::optional<QString> before;
        const char *result;
    };
    // The line moves with its own indentation and bullet: "  * [ ] b" arrives in Done as "  * [x]
    // b". The last row has no Blocked heading to go to, so a section is added at the end after a
    // blank line, and its item has no checkbox.
    const Case cases[] = {
        {"b", Section::now, Section::done, std::nullopt,
         "# P\n## Now\n- [ ] a\n## Next\n- [ ] c\n- [ ] d\n## Done\n- [x] e\n  * [x] b\n"},
        {"e", Section::done, Section::next, u"d"_qs,
         "# P\n## Now\n- [ ] a\n  * [ ] b\n## Next\n- [ ] c\n- [ ] e\n- [ ] d\n## Done\n"},
        {"c", Section::next, Section::next, u"c"_qs, // before itself: end of the section
         "# P\n## Now\n- [ ] a\n  * [ ] b\n## Next\n- [ ] d\n- [ ] c\n## Done\n- [x] e\n"},
        {"a", Section::now, Section::next, u"gone"_qs,
         "# P\n## Now\n  * [ ] b\n## Next\n- [ ] c\n- [ ] d\n- [ ] a\n## Done\n- [x] e\n"},
        {"a", Section::now, Section::blocked, std::nullopt,
         "# P\n## Now\n  * [ ] b\n## Next\n- [ ] c\n- [ ] d\n## Done\n- [x] e\n\n## Blocked\n- a\n"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> moved =
            QuorvelFile::moving(text(c.task), c.from, c.to, c.before, file);
        ASSERT_TRUE(moved) << c.task;
        EXPECT_EQ(*moved, text(c.result)) << c.task;
    }
    // The task exists, but in Now. The search is limited to the section named as its source, so an
    // outdated request changes nothing.
    EXPECT_FALSE(QuorvelFile::moving(u"a"_qs, Section::next, Section::done, std::nullopt, file));
    EXPECT_FALSE(QuorvelFile::moving(u"zzz"_qs, Section::now, Section::done, std::nullopt, file));
}

TEST(QuorvelFileTasksTest, MovingIntoAnEmptyHeadingAndTheFirstOfTwins)
{
    const QString file = text("### Now\n- [ ] a\n- [ ] a\n### Done\n");
    // Two tasks with the same text cannot be told apart by a call, so one call moves one of them
    // and leaves the other. Done has no item yet, and the task goes right under its heading.
    EXPECT_EQ(QuorvelFile::moving(u"a"_qs, Section::now, Section::done, std::nullopt, file),
              text("### Now\n- [ ] a\n### Done\n- [x] a\n"));
    // A new section takes the level of the first task heading, after trailing blanks go.
    EXPECT_EQ(QuorvelFile::moving(u"a"_qs, Section::now, Section::next, std::nullopt,
                                  file + u"\n\n  \n"_qs),
              text("### Now\n- [ ] a\n### Done\n\n### Next\n- [ ] a\n"));
}

TEST(QuorvelFileTasksTest, CarriageReturnsAreKeptAndGivenToNewLines)
{
    // The text uses "\r\n", so the blank line, heading and item that the edits write must use it
    // too.
    const QString file = crlf("## Now\n- [ ] a\n");
    // Now loses its last task but keeps its heading.
    EXPECT_EQ(QuorvelFile::moving(u"a"_qs, Section::now, Section::blocked, std::nullopt, file),
              crlf("## Now\n\n## Blocked\n- a\n"));
    EXPECT_EQ(QuorvelFile::adding(u"b"_qs, Section::now, file), crlf("## Now\n- [ ] a\n- [ ] b\n"));
    EXPECT_EQ(QuorvelFile::adding(u"b"_qs, Section::done, file),
              crlf("## Now\n- [ ] a\n\n## Done\n- [x] b\n"));
}

TEST(QuorvelFileTasksTest, Adding)
{
    const QString file = text("## Now\n- [ ] a\n- [x] done\n## Next\n\nNotes\n");
    // An open task with this text is already in Now, so it is refused for Next as well.
    EXPECT_FALSE(QuorvelFile::adding(u"a"_qs, Section::next, file));
    // Here the only match is checked. A finished task does not stand in the way of a new one with
    // the same text.
    EXPECT_EQ(QuorvelFile::adding(u"done"_qs, Section::now, file),
              text("## Now\n- [ ] a\n- [x] done\n- [ ] done\n## Next\n\nNotes\n"));
    // The typed checkbox is dropped, and Next supplies an open one. The item goes right under the
    // empty heading, before the blank line and the notes.
    EXPECT_EQ(QuorvelFile::adding(u"[x] b"_qs, Section::next, file),
              text("## Now\n- [ ] a\n- [x] done\n## Next\n- [ ] b\n\nNotes\n"));
    // With no heading to copy a level from, a new section gets level two.
    EXPECT_EQ(QuorvelFile::adding(u"b"_qs, Section::next, u""_qs), text("\n## Next\n- [ ] b\n"));
    // The last line has no newline, so one is added before the blank line; otherwise the heading
    // would join the notes.
    EXPECT_EQ(QuorvelFile::adding(u"b"_qs, Section::blocked, u"Notes"_qs),
              text("Notes\n\n## Blocked\n- b\n"));
    // Items inside a fence or under another heading are not tasks.
    const QString hidden = text("## Ideas\n- [ ] a\n## Now\n```\n- [ ] a\n```\n");
    // Neither existing "a" is a task, so nothing counts as a duplicate. Nor does the fenced one
    // mark the end of Now's items, so the new line goes under the heading and before the fence.
    EXPECT_EQ(QuorvelFile::adding(u"a"_qs, Section::now, hidden),
              text("## Ideas\n- [ ] a\n## Now\n- [ ] a\n```\n- [ ] a\n```\n"));
    // New items go after the last item of the section, under its second heading too.
    EXPECT_EQ(QuorvelFile::adding(u"c"_qs, Section::now,
                                  text("## Now\n- [ ] a\n## Next\n## Now\n- [ ] b\nx\n")),
              text("## Now\n- [ ] a\n## Next\n## Now\n- [ ] b\n- [ ] c\nx\n"));
    // In a batch, a task already there is skipped and the others are still added: "a" is open in
    // Now, "z" is new.
    EXPECT_EQ(QuorvelFile::adding(QList<QuorvelFile::NewTask>{{u"a"_qs, Section::now},
                                                               {u"z"_qs, Section::now}},
                                  file),
              text("## Now\n- [ ] a\n- [x] done\n- [ ] z\n## Next\n\nNotes\n"));
}

TEST(QuorvelFileTasksTest, ANewSectionIsNeverAppendedInsideAnOpenFence)
{
    // Without closing the fence, the reader would never see the new task.
    const QString file = text("## Now\n- [ ] a\n````sh\nmake\n");
    // The fence was opened by four backticks, so its closing line needs four as well. Three would
    // be read as code.
    const std::optional<QString> added = QuorvelFile::adding(u"b"_qs, Section::next, file);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, text("## Now\n- [ ] a\n````sh\nmake\n````\n\n## Next\n- [ ] b\n"));
    EXPECT_EQ(QuorvelFile::parse(*added).next.value(0).text, u"b");

    // Taking the task out leaves the open fence as the last line. It is closed with tildes to
    // match, using the line ending of the text, before the Done section follows.
    const std::optional<QString> moved =
        QuorvelFile::moving(u"a"_qs, Section::now, Section::done, std::nullopt, crlf("## Now\n- [ ] a\n~~~\n"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, crlf("## Now\n~~~\n~~~\n\n## Done\n- [x] a\n"));
    EXPECT_EQ(QuorvelFile::parse(*moved).done.value(0).text, u"a");
}

// Both moves carry the unusual characters along unchanged, into a new section and into one that
// exists.
TEST(QuorvelFileTasksTest, MovedTasksKeepTheIndentationTheReaderTrims)
{
    // A no-break space or a line separator before the bullet is indentation too: taking
    // it for the bullet would lose the task.
    EXPECT_EQ(QuorvelFile::moving(u"task"_qs, Section::now, Section::done, std::nullopt,
                                  u"## Now\n\u00A0- [ ] task\n"_qs),
              u"## Now\n\n## Done\n\u00A0- [x] task\n");
    EXPECT_EQ(QuorvelFile::moving(u"task"_qs, Section::now, Section::next, std::nullopt,
                                  u"## Now\n\u2003\u2028- [ ] task\n## Next\n"_qs),
              u"## Now\n## Next\n\u2003\u2028- [ ] task\n");
}

TEST(QuorvelFileTasksTest, EditsSeeTheLinesTheReaderSees)
{
    // A carriage return alone splits a line for the reader: here it closes the fence, so a
    // new section must not close it again (which would open a fence and hide the task).
    const std::optional<QString> added =
        QuorvelFile::adding(u"b"_qs, Section::next, u"## Now\n- [ ] a\n```\r```\n"_qs);
    ASSERT_TRUE(added);
    // Exact text, to show that no third fence line was written: the second, after the carriage
    // return, already closed the block.
    EXPECT_EQ(*added, u"## Now\n- [ ] a\n```\r```\n\n## Next\n- [ ] b\n");
    EXPECT_EQ(QuorvelFile::parse(*added).next.value(0).text, u"b");

    // A heading that shares its line with another is no place to insert after: the task
    // would land under the other heading.
    const std::optional<QString> apart =
        QuorvelFile::adding(u"b"_qs, Section::next, u"## Next\r## Ideas\n- [ ] x\n"_qs);
    ASSERT_TRUE(apart);
    // Where the task goes is left open here; what counts is that the reader finds it under Next.
    EXPECT_EQ(QuorvelFile::parse(*apart).next.value(0).text, u"b");

    // A task that shares its line with another cannot be moved alone.
    EXPECT_EQ(QuorvelFile::moving(u"a"_qs, Section::now, Section::done, std::nullopt,
                                  u"## Now\n- [ ] a\r- [ ] b\n"_qs),
              std::nullopt);
}

TEST(QuorvelFileTasksTest, AddedTextsAreComparedAsTheBoardShowsThem)
{
    // Markdown that reads as nothing is never written; emphasis does not make a second task.
    EXPECT_EQ(QuorvelFile::adding(u"**"_qs, Section::now, u"## Now\n"_qs), std::nullopt);
    // The emphasis is written as typed, but comparison uses the cleaned text. "Fix build" is
    // therefore a duplicate of it, in another section too.
    const std::optional<QString> once = QuorvelFile::adding(u"**Fix** build"_qs, Section::now, u"## Now\n"_qs);
    ASSERT_TRUE(once);
    EXPECT_EQ(QuorvelFile::adding(u"**Fix** build"_qs, Section::now, *once), std::nullopt);
    EXPECT_EQ(QuorvelFile::adding(u"Fix build"_qs, Section::next, *once), std::nullopt);
    // Moving a task whose text begins like a checkbox would change its text.
    EXPECT_EQ(QuorvelFile::moving(u"[x] a"_qs, Section::now, Section::blocked, std::nullopt,
                                  u"## Now\n- [ ] [x] a\n"_qs),
              std::nullopt);
}

// Each check gets the text before and after an edit plus what the edit promised. It must hold for
// the promised change and for the rest of the content, so a result that does its job but loses
// something else fails.
TEST(QuorvelFileTasksTest, ChecksRefuseResultsTheReaderReadsOtherwise)
{
    using namespace projectfile;
    // Task b and the front matter are there to be lost: a check that looked at task a alone would
    // miss both.
    const QString file = text("---\nstatus: idea\n---\n## Now\n- [ ] a\n- [ ] b\n## Done\n");
    // Each result differs from the promise in one way.
    EXPECT_FALSE(statusReadsBack(file, text("---\nstatus: active\n---\n## Now\n- [ ] a\n"), ProjectStatus::active));
    // The text is unchanged and so still reads as idea, not the status that was promised.
    EXPECT_FALSE(statusReadsBack(file, file, ProjectStatus::active));
    EXPECT_TRUE(statusReadsBack(file, text("---\nstatus: active\n---\n## Now\n- [ ] a\n- [ ] b\n## Done\n"),
                                ProjectStatus::active));
    EXPECT_FALSE(moveReadsBack(file, text("## Now\n- [ ] b\n## Done\n- [x] a\n"), u"a"_qs, Section::now,
                               Section::done)); // the front matter went
    EXPECT_FALSE(moveReadsBack(file, text("---\nstatus: idea\n---\n## Now\n- [ ] b\n## Done\n- [ ] a\n"),
                               u"a"_qs, Section::now, Section::done)); // not checked
    EXPECT_TRUE(moveReadsBack(file, text("---\nstatus: idea\n---\n## Now\n- [ ] b\n## Done\n- [x] a\n"),
                              u"a"_qs, Section::now, Section::done));
    EXPECT_FALSE(additionReadsBack(file, text("---\nstatus: idea\n---\n## Now\n- [ ] a\n- [ ] c\n## Done\n"),
                                   u"c"_qs, Section::now)); // b went
    // The text ends with the Done heading, so a line added at the end belongs to Done although Now
    // was promised.
    EXPECT_FALSE(additionReadsBack(file, file + u"- [ ] c\n"_qs, u"c"_qs, Section::now)); // into Done
    const QString reminders = text("## Reminders\n- 2026-05-04 09:00 a\n- 2026-05-05 09:00 b\n");
    // With no new reminder given, just the one named by the key may go. Here b is gone as well.
    EXPECT_FALSE(remindersReadBack(reminders, text("## Reminders\n"), u"2026-05-04 09:00 a"_qs, std::nullopt));
    EXPECT_TRUE(remindersReadBack(reminders, text("## Reminders\n- 2026-05-05 09:00 b\n"),
                                  u"2026-05-04 09:00 a"_qs, std::nullopt));
}

// A new text is trimmed and cleaned, or refused outright. Trimming covers spaces, no-break spaces
// included, but a newline or a zero-width space makes the text invalid even at the end.
TEST(QuorvelFileTasksTest, NewTaskText)
{
    EXPECT_EQ(QuorvelFile::newTaskText(u"  Ship it \u00A0"_qs), u"Ship it");
    EXPECT_EQ(QuorvelFile::newTaskText(u"x"_qs.repeated(200)), u"x"_qs.repeated(200));
    // The longest text allowed has 200 characters.
    EXPECT_FALSE(QuorvelFile::newTaskText(u"x"_qs.repeated(201)));
    EXPECT_FALSE(QuorvelFile::newTaskText(u"   "_qs));
    EXPECT_FALSE(QuorvelFile::newTaskText(u"Ship\n"_qs));
    EXPECT_FALSE(QuorvelFile::newTaskText(u"Ship\u200B"_qs));
    // Plain until it stays plain: "[[a](b)](c)" needs two passes.
    EXPECT_EQ(QuorvelFile::newTaskText(u" **Fix** [[a](b)](c) "_qs), u"Fix a");
    EXPECT_FALSE(QuorvelFile::newTaskText(u"**"_qs));
    // A first character that joins the space after the bullet would hide the task.
    for (const QString &joining : {u"\u0301a"_qs, u"\uFE0Fa"_qs, u"\u200Da"_qs, u"\U0001F3FBa"_qs})
        EXPECT_FALSE(QuorvelFile::newTaskText(joining)) << joining.toStdString();
    // Adding applies the same rule itself, so a caller that skips newTaskText cannot write such a
    // line.
    EXPECT_FALSE(QuorvelFile::adding(u"\u0301a"_qs, Section::blocked, u"## Blocked\n"_qs));
    // A mark after the first letter joins that letter and leaves the space after the bullet alone.
    EXPECT_EQ(QuorvelFile::newTaskText(u"a\u0301"_qs), u"a\u0301");
}

TEST(QuorvelFileTasksTest, TasksToCopy)
{
    // The sections stand in the reverse of the order expected below, so the result cannot simply
    // follow the text. The long item is part of Now; it has no checkbox but counts as open.
    const QuorvelFile source = QuorvelFile::parse(
        text("## Done\n- [x] old\n## Blocked\n- wait\n## Next\n- [ ] later\n## Now\n- [ ] now\n- "
             "[x] finished\n- ")
        + u"y"_qs.repeated(196));
    const QList<QuorvelFile::NewTask> copied = QuorvelFile::tasksToCopy(source, u" web "_qs);
    // Open tasks come in the order Now, Next, Blocked. The Done section and the checked item in
    // Now are left out, which leaves four of six.
    ASSERT_EQ(copied.size(), 4);
    EXPECT_EQ(copied[0], (QuorvelFile::NewTask{u"web: now"_qs, Section::now}));
    // The prefix "web: " takes 5 characters, and with 196 more the text would be 201 long, one
    // over the limit. It is cut to 5 + 194 and ends in an ellipsis, 200 in all.
    EXPECT_EQ(copied[1].text, u"web: "_qs + u"y"_qs.repeated(194) + u"…"_qs);
    EXPECT_EQ(copied[2], (QuorvelFile::NewTask{u"web: later"_qs, Section::next}));
    EXPECT_EQ(copied[3], (QuorvelFile::NewTask{u"web: wait"_qs, Section::blocked}));
    // A blank name adds no prefix, not even the colon.
    EXPECT_EQ(QuorvelFile::tasksToCopy(source, u"  "_qs).value(0).text, u"now");
}

} // namespace
