#pragma once

#include <functional>
#include <initializer_list>

// File systems differ in what they can do: FAT has no hard links, some FUSE mounts cannot
// rename without replacing. A test meets such a file system by running its check in a
// child process in which those system calls fail as they would there (a seccomp filter
// answers them with an error number before the kernel runs them).
namespace quorvel::test {

struct FailingSystemCall {
    long number; // SYS_… from <sys/syscall.h>
    int error;   // the errno it fails with
};

// What runWithFailingSystemCalls returns when the check gave no status of its own.
inline constexpr int failingSystemCallsRunFailed = -1;

// Runs `check` in a forked child (runInChild) in which the given system calls fail, and
// returns its result; 255 when the filter could not be installed.
int runWithFailingSystemCalls(std::initializer_list<FailingSystemCall> calls, const std::function<int()> &check);

} // namespace quorvel::test
