/*
 * Checks how the home folder is chosen from HOME, with the password database as the fallback, and
 * how paths inside it are shortened with a tilde. Both tests change HOME through a guard, and the
 * first also checks that the guard restores the variable when its scope ends.
 */
#include "QuorvelShared/Foundation/HomeFolder.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;

namespace {

TEST(HomeFolder, AbsoluteHomeWinsAndAnythingElseFallsBackToThePasswordDatabase)
{
    const passwd *entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because the entry lies in storage that a later getpwuid call may overwrite.
    const QString database = QFile::decodeName(entry->pw_dir);
    // Noted separately, since qgetenv gives an empty array both for an unset and for an empty
    // variable.
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    const QByteArray home = qgetenv("HOME");
    {
        EnvironmentGuard environment;
        const struct {
            const char *home; // nullptr: unset
            QString expected;
        } cases[] = {
            {"/srv/some home/", u"/srv/some home"_qs},
            {"/tmp//x/./y", u"/tmp/x/y"_qs},
            {"relative/home", database},
            {"~", database},
            {"", database},
            {nullptr, database},
        };
        for (const auto &c : cases) {
            if (c.home)
                environment.set("HOME", c.home);
            else
                environment.unset("HOME");
            EXPECT_EQ(homeFolder(), c.expected) << (c.home ? c.home : "(unset)");
        }
    }
    // The guard gave the variable back.
    EXPECT_EQ(qEnvironmentVariableIsSet("HOME"), hadHome);
    EXPECT_EQ(qgetenv("HOME"), home);
}

TEST(HomeFolder, AbbreviatedPathShortensOnlyTheHomeFolderAndWhatIsInsideIt)
{
    EnvironmentGuard environment("HOME", QStringLiteral("/home/ann"));
    // The match must end at a folder boundary: "/home/anna/code" begins with the text "/home/ann"
    // but is not inside it. Case counts, and a relative path stays as it is.
    const struct {
        QString path;
        QString shown;
    } cases[] = {
        {"/home/ann", "~"},
        {"/home/ann/code", "~/code"},
        {"/home/ann/code/a b/", "~/code/a b/"},
        {"/home/anna/code", "/home/anna/code"},
        {"/home/Ann/code", "/home/Ann/code"},
        {"/srv/home/ann", "/srv/home/ann"},
        {"home/ann/x", "home/ann/x"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(abbreviatedPath(c.path), c.shown) << qPrintable(c.path);
}

} // namespace
