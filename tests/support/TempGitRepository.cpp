/*
 * Drives the real git program on a temporary repository so that results can be repeated. Commands
 * from git and gitStatus go through runGit with a fixed environment, whose dates come from
 * m_clock; commitAll moves that clock before it commits. git fails the test on a non-zero status,
 * while gitStatus leaves the status to the caller.
 */
#include "support/TempGitRepository.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace quorvel::test {

int runGit(const QString &folder, const QStringList &arguments, const QProcessEnvironment &environment,
           QByteArray *output, QByteArray *errorOutput)
{
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/git"));
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start();
    // False on a timeout and also when git could not be started. Both give -1 and leave the output
    // arguments untouched.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (errorOutput)
        *errorOutput = process.readAllStandardError();
    // A crash gives -1 too, which cannot be mistaken for an exit code of git.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TempGitRepository::TempGitRepository(const QStringList &initArguments)
{
    // Naming the branch here keeps it independent of git's built-in default.
    git(QStringList{QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}
        + initArguments);
}

QProcessEnvironment TempGitRepository::environment() const
{
    // Starts empty, so no variable of the calling process, such as GIT_DIR, reaches git.
    QProcessEnvironment environment;
    // Git's form for seconds since 1970 in UTC: a clock of 1060 gives "@1060 +0000". It serves as
    // author and committer date, so equal content and history give equal commit hashes.
    const QString date = QStringLiteral("@%1 +0000").arg(m_clock);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ada Tester"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ada@example.com"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Ada Tester"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("ada@example.com"));
    environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), date);
    environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), date);
    return environment;
}

int TempGitRepository::gitStatus(const QStringList &arguments, QByteArray *output, QByteArray *errorOutput,
                                 const QString &folder) const
{
    const QString where = folder.isEmpty() ? path() : m_dir.filePath(folder);
    return runGit(where, arguments, environment(), output, errorOutput);
}

QByteArray TempGitRepository::git(const QStringList &arguments, const QString &folder) const
{
    QByteArray output;
    QByteArray errorOutput;
    const int status = gitStatus(arguments, &output, &errorOutput, folder);
    EXPECT_EQ(status, 0) << "git " << qPrintable(arguments.join(QLatin1Char(' '))) << ": "
                         << errorOutput.constData();
    return output;
}

// Returns void because the ASSERT macros leave the function on failure, which also skips the reset
// at the end.
void TempGitRepository::fastImport(const QByteArray &stream)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(path());
    process.start(QStringLiteral("/usr/bin/git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
    ASSERT_TRUE(process.waitForStarted());
    process.write(stream);
    // git reads the stream until its input ends, so it would wait on without this.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // fast-import writes objects and branches but not the index or the working tree; the reset
    // fills both from HEAD.
    git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("-q")});
}

QString TempGitRepository::commitAll(const QString &message, qint64 unixTime)
{
    // Must come before the git calls, which read the clock. A negative time means one minute after
    // the last: 1000 becomes 1060. Zero is used as given.
    m_clock = unixTime >= 0 ? unixTime : m_clock + 60;
    git({QStringLiteral("add"), QStringLiteral("-A")});
    // With --allow-empty a commit is made even when no file changed.
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
         message});
    return QString::fromUtf8(git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();
}

} // namespace quorvel::test
