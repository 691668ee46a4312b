#include "support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quorvel::test {

int runInChild(const std::function<int()> &check)
{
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

} // namespace quorvel::test
