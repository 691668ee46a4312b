/*
 * Checks the sentence built from a task text and its section, and the form of that sentence used
 * as a shell argument. The wording is pinned first, then the refused texts, and last each prompt
 * goes through real shells and the echo is compared with the prompt itself. Both functions return
 * an optional, and a refused text has to leave both empty.
 */
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include "support/QStringPrinter.h"
#include "support/ShellEcho.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::echoedBy;
using Section = QuorvelFile::Section;

namespace {

TEST(TaskChatTest, PromptWordingBySection)
{
    // The spaces around the task are trimmed before it goes into the sentence, so no double space
    // appears before the dashes.
    EXPECT_EQ(TaskChat::prompt(u"  Fix login  "_qs, Section::now),
              u"Let's work on this task from QUORVEL.md: Fix login -- Read the code it touches "
              u"first. Move the task to Now in QUORVEL.md when you start, and check it off and "
              u"move it to Done when it is finished. Ask me if anything is unclear.");
    EXPECT_EQ(TaskChat::prompt(u"Fix login"_qs, Section::next),
              TaskChat::prompt(u"Fix login"_qs, Section::now));
    EXPECT_EQ(TaskChat::prompt(u"Fix login"_qs, Section::blocked),
              u"This task is under Blocked in QUORVEL.md: Fix login -- Help me find out what it "
              u"is waiting on and how to unblock it.");
    EXPECT_EQ(TaskChat::prompt(u"Fix login"_qs, Section::done),
              u"This task is under Done in QUORVEL.md: Fix login -- Answer my questions about it. "
              u"Do not change files unless I ask.");
}

TEST(TaskChatTest, UnacceptableTaskTextsGiveNoPrompt)
{
    // 200 characters is the longest accepted task and 201 is refused. A line break, a tab or the
    // joiner U+200D inside the text refuses it as a whole; nothing is stripped to make it fit.
    EXPECT_TRUE(TaskChat::prompt(u"x"_qs.repeated(200), Section::now));
    for (const QString &task : {u"x"_qs.repeated(201), u"   "_qs, u""_qs, u"a\nb"_qs, u"a\tb"_qs,
                                u"\U0001F468\u200D\U0001F4BB"_qs}) {
        EXPECT_FALSE(TaskChat::prompt(task, Section::now)) << task.toStdString();
        EXPECT_FALSE(TaskChat::shellArgument(task, Section::done)) << task.toStdString();
    }
}

TEST(TaskChatTest, ArgumentsReachEveryShellUnchanged)
{
    // An apostrophe cannot stand inside single quotes, so it is written by closing the quote,
    // adding an escaped one and opening again. The count is 2 because the Now wording brings its
    // own in "Let's", next to the one in "Don't".
    EXPECT_EQ(TaskChat::shellArgument(u"Don't crash"_qs, Section::now).value_or(QString()).count(u"'\\''"_qs), 2);

    const QStringList tasks{u"Don't crash"_qs,     u"$HOME and `id` and $(rm -rf /)"_qs,
                            u"a;b|c&d > e < f"_qs, u"\"quoted\" 'single' '' '''"_qs,
                            u"!! * ? ~root #x"_qs, u"Grüße 🇩🇪 日本"_qs,
                            u"back\\slash \\' \\\\"_qs};
    const QStringList shells{u"/bin/sh"_qs, u"/usr/bin/bash"_qs, u"/usr/bin/zsh"_qs};
    for (const QString &task : tasks) {
        // The wording differs between sections, so each task is tried with all of them.
        for (const Section section : QuorvelFile::allSections()) {
            const std::optional<QString> prompt = TaskChat::prompt(task, section);
            const std::optional<QString> argument = TaskChat::shellArgument(task, section);
            // Both optionals are dereferenced below, so an empty one has to end the test here.
            ASSERT_TRUE(prompt && argument) << task.toStdString();
            for (const QString &shell : shells)
                EXPECT_EQ(echoedBy(shell, *argument), *prompt) << shell.toStdString();
        }
    }
}

} // namespace
