/*
 * Covers a runnable command with its display name: which texts are accepted, how the name is
 * chosen and shortened, and what identifies a command. Creation trims the command, checks that it
 * is plain text of limited length, and returns an empty optional if not. A bad name never prevents
 * creation, because the command text takes its place. Placing a command in a subfolder changes its
 * name and its identity, but not the text that is run.
 */
#include "QuorvelShared/Projects/RunCommand.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Reads up to the terminating zero, so a text that contains U+0000 cannot be built with it.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(RunCommand, PlainTextRefusesBreaksControlsFormatsAndUnassigned)
{
    struct Case {
        QString text;
        bool plain;
    };
    QString loneSurrogate = "a";
    // Half of a surrogate pair cannot be written as an escape in a literal, so it is appended as a
    // single code unit.
    loneSurrogate.append(QChar(0xDC00));
    // Empty text counts as plain here; creation refuses it separately. Combining marks, wide
    // spaces and emoji pass, but an emoji pair held together by a joiner does not.
    const Case cases[] = {
        {QString(), true},
        {u(u"npm run dev -- --port=3000 \"$HOME\" 'x'"), true},
        {u(u"caf\u00E9 e\u0301 \u00A0\u3000 \U0001F600 \u2026"), true}, // marks, Zs, emoji
        {"a\nb", false},
        {"a\rb", false},
        {"a\tb", false},
        {u(u"a\u2028b"), false},                              // Zl
        {u(u"a\u2029b"), false},                              // Zp
        {u(u"a\u0085"), false},                               // NEL is Cc
        {u(u"zero\u200Bwidth"), false},                       // Cf
        {u(u"\U0001F468\u200D\U0001F469"), false},            // joined by ZWJ (Cf)
        {u(u"\u202Eevil"), false},                            // bidi override
        {QString(QChar(0xFEFF)), false},                      // byte-order mark
        {u(u"\uE000"), false},                                // private use
        {u(u"\U000F0000"), false},                            // supplementary private use
        {u(u"\u0378"), false},                                // unassigned
        {loneSurrogate, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunCommand::isPlainText(c.text), c.plain) << c.text.toStdString();
}

TEST(RunCommand, MakingTrimsAndBoundsTheCommand)
{
    // Trimming comes before the plain-text check: the tab at the end is removed, though a tab
    // inside a command is refused. The ideographic space U+3000 is trimmed as well.
    const auto trimmedCommand = RunCommand::make("Dev", u(u" \u3000npm run dev\t "));
    ASSERT_TRUE(trimmedCommand);
    EXPECT_EQ(trimmedCommand->command(), "npm run dev");
    EXPECT_EQ(trimmedCommand->name(), "Dev");
    EXPECT_FALSE(trimmedCommand->asksFirst());
    EXPECT_EQ(trimmedCommand->folderPath(), std::nullopt);
    EXPECT_TRUE(RunCommand::make("x", "rm -rf build", true)->asksFirst());

    // 500 user-perceived characters, some of them several UTF-16 units long.
    const QString fiveHundred = QString(498, QLatin1Char('a')) + u(u"e\u0301\U0001F600");
    // The 498 letters, one accented "e" and one emoji make 500 characters but 502 UTF-16 units.
    // The check makes sure the text sits exactly on the limit before one more letter goes over it.
    ASSERT_EQ(graphemeCount(fiveHundred), 500);
    EXPECT_TRUE(RunCommand::make("n", fiveHundred));
    EXPECT_FALSE(RunCommand::make("n", fiveHundred + "b"));

    for (const QString &refused : {QString(), QString("   "), QString("make\nrun"), QString("a\rb"),
                                   QString("a\tb"), u(u"ls\u200B"),
                                   u(u"echo \U0001F468\u200D\U0001F469"), u(u"echo \uE000")})
        EXPECT_FALSE(RunCommand::make("Name", refused)) << refused.toStdString();
    // The same emoji alone is accepted, so it is the joiner that got the pair above refused.
    EXPECT_TRUE(RunCommand::make("Name", u(u"echo \U0001F468")));
}

TEST(RunCommand, NameFallsBackToTheCommandAndIsCut)
{
    // A name that is empty, blank or not plain text is replaced by the command after trimming, so
    // " make " gives "make".
    for (const QString &name : {QString(), QString("   "), QString("a\tb"), u(u"\uE000")})
        EXPECT_EQ(RunCommand::make(name, " make ")->name(), "make") << name.toStdString();
    EXPECT_EQ(RunCommand::make("  Build all  ", "make")->name(), "Build all");

    const QString sixty(60, QLatin1Char('n'));
    EXPECT_EQ(RunCommand::make(sixty, "make")->name(), sixty);
    // The ellipsis counts towards the 60 characters: 61 letters become 59 and the ellipsis.
    EXPECT_EQ(RunCommand::make(sixty + "x", "make")->name(), QString(59, QLatin1Char('n')) + u(u"\u2026"));
    // A long command used as the name is cut, the command itself is not.
    const QString longCommand = "echo " + QString(100, QLatin1Char('z'));
    const auto fromCommand = RunCommand::make(QString(), longCommand);
    EXPECT_EQ(graphemeCount(fromCommand->name()), 60);
    EXPECT_EQ(fromCommand->command(), longCommand);
}

TEST(RunCommand, IdentityAndSubfolders)
{
    // The id is the command alone, or the folder path, a bar and the command once a folder is set.
    // The name is not part of it, so renaming keeps the identity, while equality does look at the
    // name.
    RunCommand command = *RunCommand::make("Dev", "npm run dev", true);
    EXPECT_EQ(command.id(), "npm run dev");
    command.setFolderPath(QStringLiteral("/p/web"));
    EXPECT_EQ(command.id(), "/p/web|npm run dev");

    // The folder's name goes in front of the command's own, and the flag to ask first is carried
    // over; losing it would let such a command run without the question.
    const auto inWeb = RunCommand::make("Dev", "npm run dev", true)->inFolder("web", "/p/web");
    ASSERT_TRUE(inWeb);
    EXPECT_EQ(inWeb->name(), "web: Dev");
    EXPECT_EQ(inWeb->folderPath(), QStringLiteral("/p/web"));
    EXPECT_TRUE(inWeb->asksFirst());
    EXPECT_EQ(inWeb->id(), command.id());
    EXPECT_FALSE(*inWeb == command); // same identity, different name
    RunCommand renamed = *RunCommand::make("web: Dev", "npm run dev", true);
    renamed.setFolderPath(QStringLiteral("/p/web"));
    EXPECT_TRUE(*inWeb == renamed);

    // The prefix is added before the cut: 70 letters plus ": Dev" are 75 characters, so the
    // command's own name is lost entirely.
    const auto longFolder = RunCommand::make("Dev", "npm run dev")->inFolder(QString(70, QLatin1Char('w')), "/p/w");
    ASSERT_TRUE(longFolder);
    EXPECT_EQ(longFolder->name(), QString(59, QLatin1Char('w')) + u(u"\u2026"));
    // A folder name that is not plain text makes the name the command.
    EXPECT_EQ(RunCommand::make("Dev", "make")->inFolder("we\tb", "/p/x")->name(), "make");
}
