#pragma once

#include <functional>

namespace quorvel::test {

// What runInChild returns when the check gave no status of its own: the fork failed or
// the child died from a signal.
inline constexpr int childRunFailed = -1;

// Runs `check` in a forked child and returns its result as the child's exit status (0 to
// 255). The child ends with _exit, so it runs none of the parent's exit handlers (nor the
// leak check); GoogleTest assertions made in it are lost, so the check returns a status.
// Checks that change the whole process (its user, its limits, its system calls) run here.
int runInChild(const std::function<int()> &check);

// The same, for a check that might never return: a child still running after `seconds`
// is killed and the result is childRunFailed, so a hang fails the test instead of
// stopping the run.
int runInChildWithin(const std::function<int()> &check, int seconds);

} // namespace quorvel::test
