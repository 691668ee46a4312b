/*
 * Picks the shell for the terminal tabs and the dialect it reads. choose() takes the first usable
 * path from the environment or the password database, else the fixed one, and dialectOf() then
 * accepts it or sends choose() back to the fixed one.
 */
#include "QuorvelCore/Terminal/LoginShell.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quorvel {

namespace {

const QString fallbackShell = QStringLiteral("/bin/bash");

bool isExecutableFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString passwordDatabaseShell()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    // A user without an entry gives 0 with `found` null, so both are tested. The strings point
    // into `buffer` and are decoded before it goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell)
        return {};
    return QFile::decodeName(found->pw_shell);
}

} // namespace

QString LoginShell::processName() const
{
    return QLatin1Char('-') + executable.section(QLatin1Char('/'), -1);
}

std::optional<LoginShell::Dialect> LoginShell::dialectOf(const QString &executable)
{
    // Links are followed: an sh that leads to dash is plain, one that leads to bash ansiC. A path
    // that doesn't resolve is judged by its own name.
    const QString real = QFileInfo(executable).canonicalFilePath();
    const QString name = (real.isEmpty() ? executable : real).section(QLatin1Char('/'), -1);
    if (name == QLatin1String("bash") || name == QLatin1String("zsh") || name == QLatin1String("ksh")
        || name == QLatin1String("ksh93"))
        return Dialect::ansiC;
    if (name == QLatin1String("sh") || name == QLatin1String("dash") || name == QLatin1String("mksh")
        || name == QLatin1String("lksh"))
        return Dialect::plain;
    if (name == QLatin1String("fish"))
        return Dialect::fish;
    return std::nullopt;
}

LoginShell LoginShell::choose(const std::function<QByteArray(const char *)> &variable)
{
    QString executable = QFile::decodeName(variable("SHELL"));
    if (!isExecutableFile(executable)) {
        executable = passwordDatabaseShell();
        if (!isExecutableFile(executable))
            executable = fallbackShell;
    }
    if (const auto dialect = dialectOf(executable))
        return {executable, *dialect};
    return {fallbackShell, Dialect::ansiC};
}

LoginShell LoginShell::choose()
{
    // An unset variable gives a null pointer and so an empty array, which choose() treats as no
    // usable path.
    return choose([](const char *name) { return QByteArray(std::getenv(name)); });
}

} // namespace quorvel
