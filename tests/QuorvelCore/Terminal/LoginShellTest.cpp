/*
 * Checks which shell is chosen for a terminal and how it is then described. Each row feeds a SHELL
 * value through a fake environment lookup and compares the executable and dialect that result.
 * Where SHELL can't be used, the expected shell is worked out from the password entry of the user
 * running the test, so the rows don't assume a particular account.
 */
#include "QuorvelCore/Terminal/LoginShell.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <pwd.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using Dialect = LoginShell::Dialect;

TEST(LoginShell, ChosenFromShellThenPasswordDatabaseThenBash)
{
    TempDir dir;
    const QString notExecutable = dir.write("shell", "#!/bin/sh\n");
    const QString linkToSh = dir.filePath("sh");
    ASSERT_TRUE(QFile::link("/bin/sh", linkToSh));
    const QString passwordShell = QFile::decodeName(::getpwuid(::getuid())->pw_shell);
    const auto passwordChoice = LoginShell::dialectOf(passwordShell) ? passwordShell : QStringLiteral("/bin/bash");
    struct Case {
        QByteArray shell;
        QString executable;
        Dialect dialect;
    };
    // A program that isn't a known shell leads straight to bash, while a SHELL that is empty,
    // relative or not executable leads to the password entry first.
    const Case cases[] = {
        {"/bin/bash", "/bin/bash", Dialect::ansiC},
        {"/usr/bin/zsh", "/usr/bin/zsh", Dialect::ansiC},
        {"/usr/bin/fish", "/usr/bin/fish", Dialect::fish},
        {"/bin/dash", "/bin/dash", Dialect::plain},
        // sh is judged by what it is: dash on Debian.
        {linkToSh.toUtf8(), linkToSh, Dialect::plain},
        // Not a shell we can type into: bash instead.
        {"/usr/bin/python3", "/bin/bash", Dialect::ansiC},
        {notExecutable.toUtf8(), passwordChoice, *LoginShell::dialectOf(passwordChoice)},
        {"", passwordChoice, *LoginShell::dialectOf(passwordChoice)},
        {"relative/bash", passwordChoice, *LoginShell::dialectOf(passwordChoice)},
    };
    for (const Case &c : cases) {
        const LoginShell shell = LoginShell::choose([&](const char *name) {
            return QByteArray(name) == "SHELL" ? c.shell : QByteArray();
        });
        EXPECT_EQ(shell.executable, c.executable) << c.shell.toStdString();
        EXPECT_EQ(shell.dialect, c.dialect) << c.shell.toStdString();
    }
    // By Unix convention, a leading dash in its process name tells a shell to act as a login
    // shell.
    EXPECT_EQ((LoginShell{"/usr/bin/fish", Dialect::fish}.processName()), "-fish");
    EXPECT_EQ((LoginShell{"/usr/bin/fish", Dialect::fish}.family()), ShellFamily::fish);
    EXPECT_EQ((LoginShell{"/bin/dash", Dialect::plain}.family()), ShellFamily::posix);
}
