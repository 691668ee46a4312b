/*
 * Starts a real shell through startDetached while the parent holds awkward signal and descriptor
 * state, then reads what the child recorded about itself. The parent's state is put back before
 * the first assertion, so a failed check can't pass it on to later tests. Since the child runs on
 * its own, both its output and its reaping are polled with a deadline.
 */
#include "QuorvelCore/Process/DetachedStart.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

TEST(DetachedStart, CleanChildInItsFolderAndReaped)
{
    TempDir dir;
    const QString folder = dir.mkdir("work folder");
    const QString record = dir.filePath("record");
    // The application ignores SIGPIPE, may block signals and has descriptors open.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
    const int leaked = ::open("/dev/null", O_RDONLY); // not close-on-exec
    // After -c and the script, sh takes record as $0 and the rest as "$@", so the brackets show
    // that the space and the $(x) arrive unsplit and unexpanded.
    const auto started = startDetached("/bin/sh", {"-c", "{ pwd; printf '[%s]' \"$@\"; echo; grep -E '^Sig(Ign|Blk)' /proc/self/status; ls -1 /proc/self/fd; } > \"$0\"", record, "a b", "$(x)"}, folder);
    ::close(leaked);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::signal(SIGPIPE, previous);
    ASSERT_TRUE(started) << started.error().toStdString();

    QDeadlineTimer deadline(5000);
    while (!dir.read("record").contains("\n3\n") && !deadline.hasExpired())
        QThread::msleep(10);
    const QString output = QString::fromUtf8(dir.read("record"));
    EXPECT_TRUE(output.startsWith(folder + "\n[a b][$(x)]\n")) << output.toStdString();
    // glibc keeps its own two real-time signals (32 and 33) to itself; no other is ignored.
    const qsizetype ignored = output.indexOf("SigIgn:\t");
    ASSERT_GE(ignored, 0);
    // Signal n is bit n - 1, so 0x3 << 31 masks out 32 and 33, while an inherited SIGPIPE (13)
    // would show as 0x1000.
    EXPECT_EQ(output.mid(ignored + 8, 16).toULongLong(nullptr, 16) & ~(0x3ULL << 31), 0u) << output.toStdString();
    EXPECT_TRUE(output.contains("SigBlk:\t0000000000000000"));
    EXPECT_TRUE(output.endsWith("0\n1\n2\n3\n")) << "nothing above 2 but ls's own folder: " << output.toStdString();

    // No zombie stays: the child is reaped.
    deadline = QDeadlineTimer(5000);
    bool childLeft = true;
    while (childLeft && !deadline.hasExpired()) {
        siginfo_t info {};
        // WNOWAIT only looks: without it this call would reap the child itself and prove nothing.
        // With WNOHANG, si_pid stays 0 when no child has exited yet.
        childLeft = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
        QThread::msleep(10);
    }
    EXPECT_FALSE(childLeft);

    EXPECT_FALSE(startDetached("/nonexistent/program", {}, folder));
}
