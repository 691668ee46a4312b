#pragma once

#include <QString>

#include <functional>

// Permission checks that hold for root too. Root passes every permission check, so a
// test that needs a file it cannot open hands the file's tree to nobody and makes the
// check in a child process that runs as nobody:nogroup.
//
//   TempDir dir;
//   dir.write("secret", "x"); chmod(..., 0);
//   ASSERT_TRUE(handToUnprivilegedUser(dir.path()));
//   EXPECT_EQ(runUnprivileged([&] { return QFile(path).open(QIODevice::ReadOnly) ? 1 : 0; }), 0);
namespace quorvel::test {

// What runUnprivileged returns when the check gave no status of its own: the fork
// failed, the child could not drop its privileges, or it died from a signal.
inline constexpr int unprivilegedRunFailed = -1;

// Runs `check` in a forked child and returns its result as the child's exit status
// (so 0 to 255). When the test runs as root the child first drops to nobody:nogroup
// (no supplementary groups); otherwise it keeps the test's own user. The check runs in
// the child, so GoogleTest assertions in it are lost: it returns a status instead.
int runUnprivileged(std::function<int()> check);

// When the test runs as root, makes nobody:nogroup the owner of `path` and everything
// below it (links themselves, never their targets); otherwise does nothing. False when
// an item could not be handed over.
bool handToUnprivilegedUser(const QString &path);

} // namespace quorvel::test
