/*
 * Runs real programs on pseudo-terminals and checks what the child inherits, how its output and
 * end are reported, how input queues, and what remains after stopping. Output comes in on a reader
 * thread through a handler set before the start, while the tests wait with waitUntil for a
 * condition to hold. The end arrives as a signal carrying the raw wait status. The scripts need
 * /proc, a POSIX shell and the usual tools.
 */
#include "QuorvelCore/Terminal/PtyProcess.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The output arrives on the reader thread; the test reads it on its own.
struct ChildRun {
    std::unique_ptr<PtyProcess> process = std::make_unique<PtyProcess>();
    std::mutex lock;
    QByteArray received;
    bool finished = false;

    ChildRun()
    {
        process->setOutputHandler([this](const char *data, qsizetype size) {
            const std::lock_guard guard(lock);
            received.append(data, size);
        });
        QObject::connect(process.get(), &PtyProcess::finished, [this] { finished = true; });
    }
    QByteArray output()
    {
        const std::lock_guard guard(lock);
        return received;
    }
    // The environment is the whole of what the child gets, not an addition to the test's own. The
    // empty last argument leaves the size at its default, which the first test sees as 24 rows by
    // 80 columns.
    bool start(const QString &script, const QString &folder = QDir::rootPath(),
        QStringList environment = {"PATH=/usr/bin:/bin"})
    {
        return process->start("/bin/sh", "sh", {"-c", script}, environment, folder, {});
    }
};

QStringList openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

bool hasChildren()
{
    // A zombie or a live child of ours, whatever it was.
    siginfo_t info {};
    // WNOWAIT leaves an exited child waitable, so looking here does not take its status away from
    // the code that reaps it. The info is zeroed first because a WNOHANG call that finds nothing
    // reports no pid.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

} // namespace

TEST(PtyProcess, ChildStartsCleanInItsFolderWithItsEnvironment)
{
    TempDir dir;
    // The application ignores SIGPIPE and may block signals; none of it reaches the child.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
    ChildRun run;
    ASSERT_TRUE(run.start("pwd; echo \"[$ONLY]\" \"[$HOME]\"; grep -E '^Sig(Ign|Blk)' /proc/self/status; "
                          "ls -1 /proc/self/fd; stty size",
        dir.path(), {"PATH=/usr/bin:/bin", "ONLY=this"}))
        << run.process->errorMessage().toStdString();
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::signal(SIGPIPE, previous);
    ASSERT_TRUE(waitUntil([&] { return run.finished; }));
    // The terminal turns each newline the child writes into CR LF; dropping the CRs lets the lines
    // be compared as written.
    const QString output = QString::fromUtf8(run.output()).remove('\r');
    EXPECT_TRUE(output.startsWith(dir.path() + "\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("[this] []"));
    EXPECT_TRUE(output.contains("SigIgn:\t0000000000000000")) << output.toStdString();
    EXPECT_TRUE(output.contains("SigBlk:\t0000000000000000"));
    // ls sees 0, 1, 2 and the folder it lists, nothing else.
    EXPECT_TRUE(output.contains("0\n1\n2\n3\n24 80")) << output.toStdString();
}

TEST(PtyProcess, UnusableFolderOrProgramEndsWith127)
{
    ChildRun missingFolder;
    // Start returns true even so; the failure shows up as text on the terminal and as an exit
    // status.
    ASSERT_TRUE(missingFolder.start("echo ran", "/nonexistent/folder"));
    int status = -1;
    QObject::connect(missingFolder.process.get(), &PtyProcess::finished, [&](int s) { status = s; });
    ASSERT_TRUE(waitUntil([&] { return missingFolder.finished; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    EXPECT_TRUE(missingFolder.output().contains("can't open the folder /nonexistent/folder"));
    EXPECT_FALSE(missingFolder.output().contains("ran"));

    PtyProcess process;
    bool finished = false;
    QObject::connect(&process, &PtyProcess::finished, [&](int s) {
        status = s;
        finished = true;
    });
    ASSERT_TRUE(process.start("/nonexistent/shell", "-shell", {}, {}, "/", {}));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(WEXITSTATUS(status), 127);
}

TEST(PtyProcess, PipesBreakQuietlyAndWritesNeverBlock)
{
    ChildRun pipe;
    // head leaves after one line, and yes is then killed by SIGPIPE without a word. Were the
    // signal still ignored in the child, yes would get a write error and print it.
    ASSERT_TRUE(pipe.start("yes | head -1"));
    ASSERT_TRUE(waitUntil([&] { return pipe.finished; }));
    EXPECT_EQ(pipe.output(), "y\r\n") << "no Broken pipe";

    // A child that reads nothing: a large write returns at once and waits in the queue.
    ChildRun idle;
    // With canonical mode off, the terminal's input buffer fills and stays full; in canonical mode
    // the excess of an unended line would be discarded and the queue could drain.
    ASSERT_TRUE(idle.start("stty -icanon; sleep 30"));
    QElapsedTimer timer;
    timer.start();
    idle.process->write(QByteArray(4 << 20, 'x'));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_GT(idle.process->pendingWriteSize(), 0);
    idle.process->stop();
}

TEST(PtyProcess, WindowSizeAndForegroundGroup)
{
    ChildRun run;
    // Job control puts each command in a process group of its own, so the foreground group is the
    // shell's while it reads and sleep's afterwards. The read also holds stty back until the new
    // size is set.
    ASSERT_TRUE(run.start("set -m; read line; stty size; sleep 30"));
    EXPECT_TRUE(waitUntil([&] { return run.process->foregroundProcessGroup() == run.process->pid(); }));
    // Columns come first here, then rows, while stty prints rows first: hence 30 100.
    run.process->setSize({100, 30, 800, 600});
    run.process->write("go\r");
    EXPECT_TRUE(waitUntil([&] { return run.output().contains("30 100"); })) << run.output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return run.process->foregroundProcessGroup() != run.process->pid(); }))
        << "sleep runs in the foreground";
    run.process->stop();
    EXPECT_EQ(run.process->foregroundProcessGroup(), -1);
    EXPECT_FALSE(run.process->isRunning());
}

TEST(PtyProcess, StoppingEndsEvenStubbornShellsAndLeavesNothingBehind)
{
    ASSERT_TRUE(waitUntil([] { return !hasChildren(); }));
    const QStringList descriptorsBefore = openDescriptors();
    {
        // A shell that ignores SIGHUP: SIGKILL follows after two seconds.
        ChildRun stubborn;
        ASSERT_TRUE(stubborn.start("trap '' HUP; echo ready; while :; do sleep 1; done"));
        ASSERT_TRUE(waitUntil([&] { return stubborn.output().contains("ready"); }));
        QElapsedTimer timer;
        timer.start();
        // Destroying the object has to end the child by itself, with no stop() before it. The 4 s
        // bound below leaves room for the 2 s that pass before SIGKILL.
        stubborn.process.reset();
        EXPECT_TRUE(waitUntil([] { return !hasChildren(); }, 5000));
        EXPECT_LT(timer.elapsed(), 4000);
    }
    std::vector<std::unique_ptr<ChildRun>> runs;
    for (int i = 0; i < 50; ++i) {
        runs.push_back(std::make_unique<ChildRun>());
        ASSERT_TRUE(runs.back()->start("echo started; exec sleep 60"));
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(runs.begin(), runs.end(), [](const auto &run) { return run->output().contains("started"); });
    }));
    runs.clear();
    EXPECT_TRUE(waitUntil([] { return !hasChildren(); }, 5000)) << "every child is reaped";
    EXPECT_TRUE(waitUntil([&] { return openDescriptors() == descriptorsBefore; }, 5000))
        << descriptorsBefore.join(" ").toStdString() << " / " << openDescriptors().join(" ").toStdString();
}

TEST(PtyProcess, EndIsReportedAfterTheLastOutputAndStoppingIsPrompt)
{
    // The child ends while most of what it wrote still waits in the terminal.
    ChildRun flood;
    // The output is a single run of x with no newline, so the terminal adds no CRs and the count
    // stays exactly 1,000,000.
    ASSERT_TRUE(flood.start("head -c 1000000 /dev/zero | tr '\\0' x"));
    ASSERT_TRUE(waitUntil([&] { return flood.finished; }));
    EXPECT_EQ(flood.output().size(), 1000000);

    // A program that never stops writing: stop() returns at once, and the handler is not
    // called again once it has.
    auto process = std::make_unique<PtyProcess>();
    std::atomic<qint64> calls = 0;
    std::atomic<bool> stopped = false;
    std::atomic<bool> calledAfterStop = false;
    process->setOutputHandler([&](const char *, qsizetype) {
        ++calls;
        if (stopped)
            calledAfterStop = true;
    });
    ASSERT_TRUE(process->start("/usr/bin/yes", "yes", {}, {}, "/", {}));
    ASSERT_TRUE(waitUntil([&] { return calls > 10; }));
    QElapsedTimer timer;
    timer.start();
    process->stop();
    stopped = true;
    EXPECT_LT(timer.elapsed(), 500);
    QThread::msleep(50);
    EXPECT_FALSE(calledAfterStop);
    // The counters were declared after process and would be destroyed before it, so the object
    // whose handler refers to them goes first here.
    process.reset();
}

TEST(PtyProcess, WritesFromSeveralThreadsArriveWholeAndInOrder)
{
    // The child takes nothing at first, so most writes wait in the queue and go out as
    // the terminal takes them.
    TempDir dir;
    const QString file = dir.filePath("received");
    ChildRun run;
    // Raw mode passes the bytes on unchanged and without echo. READY is printed after it is set,
    // so no record is written in the old mode.
    ASSERT_TRUE(run.start(QStringLiteral("stty raw -echo; printf READY; sleep 0.5; exec cat > '%1'").arg(file)));
    ASSERT_TRUE(waitUntil([&] { return run.output().contains("READY"); }));
    constexpr int records = 20000;
    // Each record is eight bytes, such as t000042 and a newline, so the stream can be cut at
    // multiples of eight; both threads together write 2 × 20,000 × 8 = 320,000 bytes.
    const auto record
        = [](char source, int number) { return source + QByteArray::number(number).rightJustified(6, '0') + '\n'; };
    std::thread other([&] {
        for (int i = 0; i < records; ++i)
            run.process->write(record('t', i));
    });
    for (int i = 0; i < records; ++i)
        run.process->write(record('m', i));
    other.join();
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        QFile recorded(file);
        if (!recorded.open(QIODevice::ReadOnly))
            return false; // not made yet
        received = recorded.readAll();
        return received.size() >= 2 * records * 8;
    }));
    ASSERT_EQ(received.size(), 2 * records * 8);
    // The next number due from each thread. The two may interleave freely, but each one's own
    // records must come in sequence, and a torn record matches neither.
    int next[2] = {0, 0};
    bool inOrder = true;
    for (qsizetype at = 0; at < received.size(); at += 8) {
        const QByteArray one = received.mid(at, 8);
        const int source = one.startsWith('m') ? 0 : one.startsWith('t') ? 1 : -1;
        if (source < 0 || one != record(one[0], next[source])) {
            inOrder = false;
            ADD_FAILURE() << "at " << at << ": " << one.toStdString();
            break;
        }
        ++next[source];
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(run.process->pendingWriteSize(), 0);
}
