/*
 * Checks how the text of a reminder becomes one quoted shell argument: which texts are refused,
 * and whether an accepted one comes back unchanged from a shell. Both tests build a reminder with
 * forClaude, pass it to shellArgument with a shell family and look at the optional it returns.
 */
#include "QuorvelCore/ProjectFile/ReminderDelivery.h"
#include "QuorvelShared/ProjectFile/Reminder.h"

#include "support/QStringPrinter.h"
#include "support/ShellEcho.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::echoedBy;

namespace {

Reminder forClaude(const QString &text)
{
    return Reminder(QDateTime(QDate(2026, 5, 4), QTime(9, 0), QTimeZone::utc()), text, true);
}

TEST(ReminderDeliveryTest, RefusesWhatCannotBeAPrompt)
{
    // The dash is looked for behind leading spaces, as in "  -x", since a prompt that starts with
    // one would read as an option. 201 characters is one above the longest accepted text.
    for (const QString &text : {u"-v"_qs, u"--help"_qs, u"  -x"_qs, u""_qs, u"  "_qs,
                                u"a\u200Bb"_qs, u"x"_qs.repeated(201)})
        for (const ShellFamily family : {ShellFamily::posix, ShellFamily::fish})
            EXPECT_FALSE(ReminderDelivery::shellArgument(forClaude(text), family)) << text.toStdString();
    EXPECT_EQ(ReminderDelivery::shellArgument(forClaude(u"  Call the bank - urgent "_qs), ShellFamily::posix),
              u"'Call the bank - urgent'");
    EXPECT_EQ(ReminderDelivery::shellArgument(forClaude(u"x"_qs.repeated(200)), ShellFamily::fish),
              u"'"_qs + u"x"_qs.repeated(200) + u"'"_qs);
}

TEST(ReminderDeliveryTest, ArgumentsReachEachShellFamilyUnchanged)
{
    const struct {
        const char *shell;
        ShellFamily family;
    } shells[] = {{"/bin/sh", ShellFamily::posix},
                  {"/usr/bin/bash", ShellFamily::posix},
                  {"/usr/bin/zsh", ShellFamily::posix},
                  {"/usr/bin/fish", ShellFamily::fish}};
    // Backslashes before a quote or at the end would end fish's quoting early.
    for (const QString &text : {u"It's $HOME and `date`"_qs, u"a'b\\'c"_qs, u"foo\\' ; echo INJECTED ; #"_qs,
                                u"ends in \\"_qs}) {
        for (const auto &[shell, family] : shells) {
            const std::optional<QString> argument = ReminderDelivery::shellArgument(forClaude(text), family);
            ASSERT_TRUE(argument);
            EXPECT_EQ(echoedBy(QString::fromLatin1(shell), *argument), text) << shell;
        }
    }
}

} // namespace
