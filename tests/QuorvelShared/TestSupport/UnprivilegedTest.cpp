/*
 * Checks the helpers that run code as an unprivileged user. One test compares opening a mode 000
 * file with opening a readable one, in and outside the run; the other checks how a plain result
 * and a death by signal come back.
 */
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

bool opens(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

TEST(Unprivileged, PermissionsHoldInsideTheUnprivilegedRun)
{
    TempDir dir;
    const QString closed = dir.write(QStringLiteral("sub/closed"), "secret");
    const QString open = dir.write(QStringLiteral("sub/open"), "public");
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
    ASSERT_TRUE(handToUnprivilegedUser(dir.path()));

    // Root passes every permission check; anyone else is held off by mode 000.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(opens(closed), root);
    const int status = runUnprivileged([&] {
        // Started as root, the run must also have given up group 0 and its supplementary groups;
        // otherwise only the user is checked. Each failure has its own status, so the number tells
        // which check failed.
        if (::geteuid() == 0 || (root && (::getegid() == 0 || ::getgroups(0, nullptr) != 0)))
            return 1;
        if (opens(closed))
            return 2;
        if (!opens(open)) // the tree itself is reachable: only the mode keeps `closed` shut
            return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(Unprivileged, ResultsAndDeathsAreReported)
{
    EXPECT_EQ(runUnprivileged([] { return 7; }), 7);
    EXPECT_EQ(runUnprivileged([]() -> int { ::raise(SIGKILL); return 0; }), unprivilegedRunFailed);
}

} // namespace
