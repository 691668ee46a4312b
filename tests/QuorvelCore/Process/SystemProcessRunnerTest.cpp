#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

const QString sh = QStringLiteral("/bin/sh");
const QString root = QStringLiteral("/");

ProcessOutcome shell(const QString &script, double timeout = 20, std::optional<qint64> limit = std::nullopt)
{
    return SystemProcessRunner().run(sh, {QStringLiteral("-c"), script}, {}, root, timeout, limit);
}

QByteArray patternBytes(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) % 251);
    return bytes;
}

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(SystemProcessRunnerTest, ReturnsBothStreamsByteForByteWithTheExitStatus)
{
    const auto outcome = shell(QStringLiteral("printf 'out\\000put'; printf 'err\\n' >&2; exit 3"));
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome->exitCode, 3);
    EXPECT_EQ(outcome->standardOutput, QByteArray("out\0put", 7));
    EXPECT_EQ(outcome->standardError, QByteArray("err\n"));
    EXPECT_FALSE(outcome->outputLimitReached);
}

TEST(SystemProcessRunnerTest, ChildWithoutInputSeesItsEndAtOnce)
{
    const auto outcome = SystemProcessRunner().run(QStringLiteral("/bin/cat"), {}, {}, root, 20);
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome->exitCode, 0);
    EXPECT_TRUE(outcome->standardOutput.isEmpty());
}

TEST(SystemProcessRunnerTest, InputArrivesExactlyAndIsEchoedWhileStillBeingWritten)
{
    // Far more than a pipe holds: cat writes back while input is still going in, so a
    // runner that wrote all input before reading would block.
    for (const QByteArray &input : {QByteArray("a\0b\n", 4), patternBytes(3 * 1024 * 1024, 7)}) {
        const auto outcome = SystemProcessRunner().run(QStringLiteral("/bin/cat"), {}, {}, root, input, 30);
        ASSERT_TRUE(outcome.hasValue());
        EXPECT_EQ(outcome->exitCode, 0);
        EXPECT_TRUE(outcome->standardOutput == input) << "input of " << input.size() << " bytes";
    }
}

TEST(SystemProcessRunnerTest, ChildThatNeverReadsItsInputNeitherBlocksNorEndsTheApplication)
{
    const QByteArray input = patternBytes(4 * 1024 * 1024, 1);
    // Exits at once without reading: the writes hit a closed pipe.
    const auto closed = SystemProcessRunner().run(sh, {QStringLiteral("-c"), QStringLiteral("exec 0<&-; echo gone")},
                                                  {}, root, input, 20);
    ASSERT_TRUE(closed.hasValue());
    EXPECT_EQ(closed->standardOutput, QByteArray("gone\n"));
    // Never reads and never exits: the time-out still ends it.
    const auto stuck =
        SystemProcessRunner().run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, root, input, 0.3);
    ASSERT_FALSE(stuck.hasValue());
    EXPECT_EQ(stuck.error(), ProcessRunError::timedOut());
}

TEST(SystemProcessRunnerTest, ChildStartsInTheFolderItIsGiven)
{
    // The application's own working folder never reaches the child.
    test::TempDir dir;
    const QString applicationFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/etc")));
    const auto inFolder = SystemProcessRunner().run(QStringLiteral("/bin/pwd"), {QStringLiteral("-P")}, {}, dir.path(), 20);
    const auto withInput =
        SystemProcessRunner().run(QStringLiteral("/bin/pwd"), {QStringLiteral("-P")}, {}, QStringLiteral("/usr"), "x", 20);
    QDir::setCurrent(applicationFolder);
    ASSERT_TRUE(inFolder.hasValue());
    EXPECT_EQ(inFolder->standardOutput, dir.path().toUtf8() + '\n');
    ASSERT_TRUE(withInput.hasValue());
    EXPECT_EQ(withInput->standardOutput, QByteArray("/usr\n"));

    // A folder that is relative, missing or no folder at all starts nothing.
    const QString file = dir.write(QStringLiteral("file"), "x");
    for (const QString &folder : {QString(), QStringLiteral("etc"), dir.filePath(QStringLiteral("gone")), file}) {
        const auto outcome = SystemProcessRunner().run(QStringLiteral("/bin/pwd"), {}, {}, folder, 20);
        ASSERT_FALSE(outcome.hasValue()) << qPrintable(folder);
        EXPECT_EQ(outcome.error().kind, ProcessRunError::Kind::launchFailed);
        EXPECT_TRUE(outcome.error().text.contains(u"working folder")) << qPrintable(outcome.error().text);
    }
}

TEST(SystemProcessRunnerTest, StandardErrorIsKeptUpToItsLimit)
{
    const auto flood = shell(QStringLiteral("head -c 8M /dev/zero >&2; echo done"), 60, 10);
    ASSERT_TRUE(flood.hasValue());
    EXPECT_EQ(flood->standardError.size(), ProcessResult::standardErrorLimit);
    EXPECT_TRUE(flood->standardErrorCut);
    EXPECT_EQ(flood->standardOutput, QByteArray("done\n"));
    EXPECT_EQ(flood->exitCode, 0) << "the child is never cut off for what it says on standard error";

    const auto exact = shell(QStringLiteral("head -c 1M /dev/zero >&2"));
    ASSERT_TRUE(exact.hasValue());
    EXPECT_EQ(exact->standardError.size(), ProcessResult::standardErrorLimit);
    EXPECT_FALSE(exact->standardErrorCut);
}

TEST(SystemProcessRunnerTest, EverythingWrittenBeforeTheExitIsRead)
{
    // With no grace at all, only reading what sits in the pipes when the exit is seen keeps
    // the tail of many small writes.
    QByteArray expected;
    for (int i = 0; i < 3000; ++i)
        expected += "line " + QByteArray::number(i) + '\n';
    const QString script =
        QStringLiteral("i=0; while [ $i -lt 3000 ]; do echo \"line $i\"; echo \"line $i\" >&2; i=$((i+1)); done");
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto outcome = SystemProcessRunner(0).run(sh, {QStringLiteral("-c"), script}, {}, root, 20);
        ASSERT_TRUE(outcome.hasValue());
        ASSERT_EQ(outcome->standardOutput, expected) << "attempt " << attempt;
        ASSERT_EQ(outcome->standardError, expected) << "attempt " << attempt;
        EXPECT_FALSE(outcome->outputCutAtExit);
    }
}

TEST(SystemProcessRunnerTest, ProgramsThatCannotStartFailToLaunch)
{
    test::TempDir dir;
    const QString notExecutable = dir.write(QStringLiteral("script.sh"), "#!/bin/sh\necho hi\n");
    const struct {
        QString executable;
        QStringList arguments;
        ProcessEnvironment environment;
        QString folder = root;
    } cases[] = {
        {QStringLiteral("/nonexistent/program"), {}, {}},
        {notExecutable, {}, {}},
        {dir.path(), {}, {}},
        // No search of PATH, even when the environment names one.
        {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")}, {{"PATH", "/usr/bin:/bin"}}},
        // Nor a path relative to the working folder, where a repository could hold a program of that name.
        {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")}, {}, QStringLiteral("/bin")},
        {QStringLiteral("bin/sh"), {QStringLiteral("-c"), QStringLiteral("true")}, {}},
        {QStringLiteral("./sh"), {QStringLiteral("-c"), QStringLiteral("true")}, {}, QStringLiteral("/bin")},
        // A NUL would cut the argument short: refused rather than passed changed.
        {sh, {QStringLiteral("-c"), QStringLiteral("echo a") + QChar(0) + QStringLiteral("b")}, {}},
        {sh, {QStringLiteral("-c"), QStringLiteral("true")}, {{"A=B", "c"}}},
    };
    for (const auto &c : cases) {
        const auto outcome = SystemProcessRunner().run(c.executable, c.arguments, c.environment, c.folder, 20);
        ASSERT_FALSE(outcome.hasValue()) << qPrintable(c.executable);
        EXPECT_EQ(outcome.error().kind, ProcessRunError::Kind::launchFailed);
        EXPECT_FALSE(outcome.error().text.isEmpty());
    }
    const auto missing = SystemProcessRunner().run(QStringLiteral("/nonexistent/program"), {}, {}, root, 20);
    EXPECT_TRUE(missing.error().text.contains(QStringLiteral("No such file or directory")))
        << qPrintable(missing.error().text);
}

TEST(SystemProcessRunnerTest, EnvironmentIsExactlyTheGivenOne)
{
    const auto given = SystemProcessRunner().run(
        QStringLiteral("/usr/bin/env"), {}, {{"B_VAR", "two words"}, {"A_VAR", "é=1"}, {"EMPTY", ""}}, root, 20);
    ASSERT_TRUE(given.hasValue());
    QStringList lines = QString::fromUtf8(given->standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A_VAR=é=1"), QStringLiteral("B_VAR=two words"),
                                  QStringLiteral("EMPTY=")}));

    const auto empty = SystemProcessRunner().run(QStringLiteral("/usr/bin/env"), {}, {}, root, 20);
    ASSERT_TRUE(empty.hasValue());
    EXPECT_EQ(empty->standardOutput, QByteArray());
}

TEST(SystemProcessRunnerTest, ChildStartsInItsOwnGroupWithCleanSignalsAndNoExtraDescriptors)
{
    // A descriptor of ours without close-on-exec, an ignored SIGPIPE and a blocked SIGUSR1
    // must all stay behind.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    struct sigaction previousPipe = {};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previousPipe);
    sigset_t usr1, previousMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &previousMask);

    const auto signalState = SystemProcessRunner().run(
        QStringLiteral("/bin/grep"), {QStringLiteral("-E"), QStringLiteral("^Sig(Ign|Blk)"), QStringLiteral("/proc/self/status")},
        {}, root, 20);
    const auto descriptors = shell(QStringLiteral("test -e /proc/$$/fd/%1 && echo open || echo closed").arg(leaked));
    const auto group = shell(QStringLiteral("echo $$; cut -d' ' -f5 /proc/$$/stat"));

    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    ::close(leaked);

    ASSERT_TRUE(signalState.hasValue());
    const QList<QByteArray> masks = signalState->standardOutput.trimmed().split('\n');
    ASSERT_EQ(masks.size(), 2) << signalState->standardOutput.constData();
    // glibc's own two signals (32 and 33) are kept ignored by posix_spawn; every program
    // built on glibc installs its handlers for them again. All other signals must be clean.
    const quint64 glibcInternal = (quint64(1) << 31) | (quint64(1) << 32);
    for (const QByteArray &line : masks) {
        bool ok = false;
        const quint64 bits = line.mid(line.indexOf('\t') + 1).toULongLong(&ok, 16);
        EXPECT_TRUE(ok) << line.constData();
        EXPECT_EQ(bits & ~glibcInternal, 0u) << line.constData();
    }
    ASSERT_TRUE(descriptors.hasValue());
    EXPECT_EQ(descriptors->standardOutput, QByteArray("closed\n"));
    ASSERT_TRUE(group.hasValue());
    const QList<QByteArray> ids = group->standardOutput.trimmed().split('\n');
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], ids[1]) << "the child leads its own process group";
    EXPECT_NE(ids[1].toLongLong(), ::getpgrp());
}

TEST(SystemProcessRunnerTest, ChildEndedBySignalReportsShellStyleExitCode)
{
    const auto outcome = shell(QStringLiteral("kill -KILL $$"));
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome->exitCode, 128 + SIGKILL);
}

TEST(SystemProcessRunnerTest, TimeOutTerminatesTheGroupFirstPolitely)
{
    test::TempDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    const auto outcome = shell(
        QStringLiteral("trap 'echo term > \"%1\"; exit 0' TERM; echo partial; sleep 30 & wait").arg(marker), 0.3);
    ASSERT_FALSE(outcome.hasValue());
    EXPECT_EQ(outcome.error(), ProcessRunError::timedOut());
    EXPECT_EQ(dir.read(QStringLiteral("marker")), QByteArray("term\n"));
}

TEST(SystemProcessRunnerTest, TimeOutKillsAChildThatIgnoresTerminate)
{
    test::TempDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const auto outcome =
        shell(QStringLiteral("trap '' TERM; echo $$ > \"%1\"; while :; do sleep 0.05; done").arg(pidFile), 0.3);
    ASSERT_FALSE(outcome.hasValue());
    EXPECT_EQ(outcome.error(), ProcessRunError::timedOut());
    const pid_t pid = dir.read(QStringLiteral("pid")).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(processExists(pid));
}

// True while `pid` runs; a zombie left to an init that does not reap counts as gone.
bool processRuns(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Whether `condition` becomes true within five seconds.
template<typename Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 100; ++i) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

TEST(SystemProcessRunnerTest, GroupMemberThatIgnoresTerminateIsKilledAfterTheShellEnds)
{
    // The shell dies of the terminate request at once, but the sleeper it left behind in
    // its group ignores the request; it must still get the kill that follows.
    const struct {
        const char *script;
        double timeout;
        std::optional<qint64> limit;
    } cases[] = {
        {"(trap '' TERM; exec sleep 30) & echo $! > \"%1\"; wait", 0.5, std::nullopt},
        {"(trap '' TERM; exec sleep 30) & echo $! > \"%1\"; sleep 0.2; yes", 20, 10},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const auto outcome = shell(QString::fromUtf8(c.script).arg(pidFile), c.timeout, c.limit);
        const pid_t sleeper = dir.read(QStringLiteral("pid")).trimmed().toInt();
        ASSERT_GT(sleeper, 0) << c.script;
        const bool gone = eventually([&] { return !processRuns(sleeper); });
        if (!gone)
            ::kill(sleeper, SIGKILL);
        EXPECT_TRUE(gone) << c.script;
        if (c.limit)
            EXPECT_TRUE(outcome.hasValue() && outcome->outputLimitReached) << c.script;
        else
            EXPECT_FALSE(outcome.hasValue()) << c.script;
    }
}

TEST(SystemProcessRunnerTest, FinishingBeforeTheTimeOutIsNotATimeOut)
{
    const auto outcome = shell(QStringLiteral("sleep 0.2; echo ok"), 3);
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome->standardOutput, QByteArray("ok\n"));
}

TEST(SystemProcessRunnerTest, GrandchildHoldingTheOutputDoesNotKeepTheRunWaiting)
{
    // The sleeper inherits standard output and outlives the shell; the run must not wait
    // for it (the time-out of 20 s would turn waiting into a failure).
    const auto outcome = shell(QStringLiteral("sleep 60 & echo $!; exit 4"), 20);
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome->exitCode, 4);
    EXPECT_TRUE(outcome->outputCutAtExit) << "the sleeper still held the output";
    const pid_t sleeper = outcome->standardOutput.trimmed().toInt();
    ASSERT_GT(sleeper, 0);
    ::kill(sleeper, SIGKILL);
}

TEST(SystemProcessRunnerTest, ChildStaysUnreapedUntilItsGroupHasBeenKilled)
{
    // The shell dies of the terminate request while a member of its group ignores it. Until
    // that member has been killed, the shell's number names the group, so the shell must not
    // be reaped (its number could go to a new group that the late kill would then hit).
    test::TempDir dir;
    const QString pids = dir.filePath(QStringLiteral("pids"));
    const auto outcome =
        shell(QStringLiteral("(trap '' TERM; exec sleep 30) & echo $$ $! > \"%1\"; wait").arg(pids), 0.5);
    ASSERT_FALSE(outcome.hasValue());
    const QList<QByteArray> ids = dir.read(QStringLiteral("pids")).trimmed().split(' ');
    ASSERT_EQ(ids.size(), 2);
    const pid_t shellPid = ids[0].toInt();
    const pid_t sleeper = ids[1].toInt();
    ASSERT_GT(shellPid, 0);
    ASSERT_GT(sleeper, 0);

    EXPECT_TRUE(processRuns(sleeper));
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(shellPid))) << "reaped before the group was killed";
    const bool gone =
        eventually([&] { return !processRuns(sleeper) && !QFile::exists(QStringLiteral("/proc/%1").arg(shellPid)); });
    if (!gone)
        ::kill(sleeper, SIGKILL);
    EXPECT_TRUE(gone) << "the sleeper is killed and the shell reaped afterwards";
}

TEST(SystemProcessRunnerTest, EndRunsEndsEveryRunOfThatRunnerAndKillsWhatIgnoresTheRequest)
{
    test::TempDir dir;
    SystemProcessRunner runner;
    SystemProcessRunner copy = runner;
    SystemProcessRunner other;
    // The file says the script is under way, once what comes before it is done.
    const auto script = [&](const QString &name, const QString &rest, const QString &before = {}) {
        return QStringList{
            QStringLiteral("-c"), QStringLiteral("%1touch '%2'; %3").arg(before, dir.filePath(name), rest)};
    };
    // A pool of its own: the global one has only as many threads as cores, and on two
    // cores the third run would wait for the first. Made last, it is ended (and waits for
    // the runs) before what they use goes away.
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    auto polite = QtConcurrent::run(&pool, [&] { return runner.run(sh, script("polite", "sleep 60"), {}, root, 120); });
    auto stubborn = QtConcurrent::run(&pool, [&, copy]() mutable {
        return copy.run(sh, script("stubborn", "sleep 60", "trap '' TERM; "), {}, root, QByteArray("input"), 120);
    });
    auto untouched =
        QtConcurrent::run(&pool, [&] { return other.run(sh, script("other", "sleep 2; exit 5"), {}, root, 120); });
    const bool started = eventually([&] {
        return QFile::exists(dir.filePath("polite")) && QFile::exists(dir.filePath("stubborn"))
               && QFile::exists(dir.filePath("other"));
    });
    if (!started) {
        runner.endRuns();
        other.endRuns();
    }
    ASSERT_TRUE(started);

    runner.endRuns();

    const auto ended = polite.result();
    ASSERT_TRUE(ended.hasValue());
    EXPECT_EQ(ended->exitCode, 128 + SIGTERM);
    const auto killed = stubborn.result();
    ASSERT_TRUE(killed.hasValue());
    EXPECT_EQ(killed->exitCode, 128 + SIGKILL);
    const auto kept = untouched.result();
    ASSERT_TRUE(kept.hasValue());
    EXPECT_EQ(kept->exitCode, 5);
}

TEST(SystemProcessRunnerTest, OutputLimitKeepsThatManyBytesAndEndsTheChild)
{
    const struct {
        const char *script;
        qint64 limit;
        qsizetype expectedSize;
        bool reached;
    } cases[] = {
        {"head -c 50M /dev/zero", 1000, 1000, true},
        {"yes", 70000, 70000, true},
        {"printf abc", 3, 3, false},
        {"printf abc", 0, 0, true},
        {"printf abc", 10, 3, false},
    };
    for (const auto &c : cases) {
        const auto outcome = shell(QString::fromUtf8(c.script), 20, c.limit);
        ASSERT_TRUE(outcome.hasValue()) << c.script;
        EXPECT_EQ(outcome->standardOutput.size(), c.expectedSize) << c.script;
        EXPECT_EQ(outcome->outputLimitReached, c.reached) << c.script;
    }
}

TEST(SystemProcessRunnerTest, ConcurrentRunsKeepTheirOwnStreams)
{
    QList<int> seeds;
    for (int i = 0; i < 8; ++i)
        seeds << i;
    const QList<bool> results = QtConcurrent::blockingMapped(seeds, [](int seed) {
        const QByteArray input = patternBytes(300 * 1024 + seed, seed);
        const auto outcome = SystemProcessRunner().run(QStringLiteral("/bin/cat"), {}, {}, root, input, 30);
        return outcome.hasValue() && outcome->standardOutput == input;
    });
    EXPECT_EQ(results, QList<bool>(8, true));
}

int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

TEST(SystemProcessRunnerTest, RunsLeaveNoDescriptorsBehind)
{
    const int before = openDescriptorCount();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(SystemProcessRunner().run(QStringLiteral("/bin/cat"), {}, {}, root, QByteArray("x"), 20).hasValue());
        ASSERT_TRUE(shell(QStringLiteral("yes"), 20, 10).hasValue());
    }
    EXPECT_FALSE(SystemProcessRunner().run(QStringLiteral("/nonexistent"), {}, {}, root, 20).hasValue());
    EXPECT_FALSE(shell(QStringLiteral("sleep 30"), 0.05).hasValue());
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(ProcessResultTest, StderrTextReplacesInvalidBytesAndKeepsLineFeeds)
{
    ProcessResult result;
    result.standardError = QByteArray("caf\xff\n");
    EXPECT_EQ(result.stderrText(), QStringLiteral("caf\uFFFD\n"));
}

} // namespace
} // namespace quorvel
