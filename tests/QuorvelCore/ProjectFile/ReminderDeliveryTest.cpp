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
    for (const QString &text : {u"-v"_qs, u"--help"_qs, u"  -x"_qs, u""_qs, u"  "_qs,
                                u"a\u200Bb"_qs, u"x"_qs.repeated(201)})
        EXPECT_FALSE(ReminderDelivery::shellArgument(forClaude(text))) << text.toStdString();
    EXPECT_EQ(ReminderDelivery::shellArgument(forClaude(u"  Call the bank - urgent "_qs)),
              u"'Call the bank - urgent'");
    EXPECT_EQ(ReminderDelivery::shellArgument(forClaude(u"x"_qs.repeated(200))),
              u"'"_qs + u"x"_qs.repeated(200) + u"'"_qs);
}

TEST(ReminderDeliveryTest, ArgumentsReachPosixShellsUnchanged)
{
    for (const QString &text : {u"It's $HOME and `date`"_qs, u"a'b\\'c"_qs}) {
        const std::optional<QString> argument = ReminderDelivery::shellArgument(forClaude(text));
        ASSERT_TRUE(argument);
        for (const QString &shell : {u"/bin/sh"_qs, u"/usr/bin/bash"_qs, u"/usr/bin/zsh"_qs})
            EXPECT_EQ(echoedBy(shell, *argument), text) << shell.toStdString();
    }
}

} // namespace
