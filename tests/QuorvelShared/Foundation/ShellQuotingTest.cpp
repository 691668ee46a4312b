/*
 * Sends quoted texts through installed shells and expects each text back unchanged, then pins the
 * exact quoted form of two short ones. A quoting rule that a shell reads differently therefore
 * fails here even if it looks right on paper.
 */
#include "QuorvelShared/Foundation/ShellQuoting.h"

#include "support/QStringPrinter.h"
#include "support/ShellEcho.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::echoedBy;

namespace {

const QStringList hostileTexts{
    u""_qs,
    u"plain"_qs,
    u"Don't"_qs,
    u"'"_qs,
    u"''' ''"_qs,
    u"\\"_qs,
    u"back\\slash \\' \\\\ ends with \\"_qs,
    u"a;b|c&d > e < f && g || h"_qs,
    u"$(rm -rf /tmp/never) `id` ${HOME} $HOME"_qs,
    u"  spaces  and\ttab  "_qs,
    u"!! * ? [a] ~root #x %s %%"_qs,
    u"\"double\" \\\"escaped\\\""_qs,
    u"Grüße 🇩🇪 日本 👋🏽 e\u0301"_qs,
    u"-n"_qs,
};

TEST(ShellQuoting, HostileTextsReachRealShellsAsOneUnchangedArgument)
{
    const struct {
        QString shell;
        ShellFamily family;
    } shells[] = {
        {u"/bin/dash"_qs, ShellFamily::posix},
        {u"/usr/bin/bash"_qs, ShellFamily::posix},
        {u"/usr/bin/fish"_qs, ShellFamily::fish},
    };
    for (const auto &shell : shells) {
        for (const QString &text : hostileTexts)
            EXPECT_EQ(echoedBy(shell.shell, shellQuoted(text, shell.family)), text) << shell.shell.toStdString();
    }
}

TEST(ShellQuoting, PosixWordsWithoutBackslashReadAlikeInFish)
{
    // Command lines made before the shell is known are POSIX-quoted; fish reads them the
    // same unless the text holds a backslash.
    for (const QString &text : hostileTexts) {
        if (text.contains(u'\\'))
            continue;
        EXPECT_EQ(echoedBy(u"/usr/bin/fish"_qs, shellQuoted(text)), text);
    }
    // The quote is closed, an escaped quote added, and the quoting opened again.
    EXPECT_EQ(shellQuoted(u"a'b"_qs), u"'a'\\''b'"_qs);
    // fish can escape both characters inside one pair of quotes.
    EXPECT_EQ(shellQuoted(u"a'b\\"_qs, ShellFamily::fish), u"'a\\'b\\\\'"_qs);
}

} // namespace
