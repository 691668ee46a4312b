/*
 * Runs one shell command and turns its outcome, good or bad, into a text that a test can compare.
 */
#include "support/ShellEcho.h"

#include <QProcess>

namespace quorvel::test {

QString echoedBy(const QString &shell, const QString &argument)
{
    QProcess process;
    // The argument is appended unquoted, because the shell's own parsing of it is what gets
    // observed.
    process.start(shell, {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + argument});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QStringLiteral("<failed: ") + shell + QStringLiteral(": ") + process.errorString()
               + QLatin1Char(' ') + QString::fromUtf8(process.readAllStandardError())
               + QLatin1Char('>');
    QByteArray output = process.readAllStandardOutput();
    // An unquoted a b prints two NULs and gives "<not one word: a|b|>".
    if (output.count('\0') != 1 || !output.endsWith('\0'))
        return QStringLiteral("<not one word: ") + QString::fromUtf8(output.replace('\0', "|"))
               + QLatin1Char('>');
    output.chop(1);
    return QString::fromUtf8(output);
}

} // namespace quorvel::test
