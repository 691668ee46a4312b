/*
 * Runs a check in a forked child and turns the way the child ended into an int, either waiting
 * without limit or polling up to a deadline.
 */
#include "support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>

namespace quorvel::test {

int runInChild(const std::function<int()> &check)
{
    // Output still buffered here would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return childRunFailed;
    if (child == 0)
        ::_exit(check() & 0xFF);
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status))
        return childRunFailed;
    return WEXITSTATUS(status);
}

int runInChildWithin(const std::function<int()> &check, int seconds)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return childRunFailed;
    if (child == 0)
        ::_exit(check() & 0xFF);
    // Polls about every 10 ms, so 2 seconds make 200 polls; with 0 the child is killed at once.
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : childRunFailed;
        ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return childRunFailed;
}

} // namespace quorvel::test
