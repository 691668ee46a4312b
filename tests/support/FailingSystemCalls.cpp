/*
 * Builds a seccomp filter from a list of calls and errors, and installs it in a forked child
 * before the check runs there. A filter cannot be removed once installed, so the calling process
 * never takes it on itself.
 */
#include "support/FailingSystemCalls.h"

#include "support/ChildProcess.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>

#include <vector>

namespace quorvel::test {

namespace {

// Installs the filter in the calling process; false when the kernel refuses it.
bool installFilter(std::initializer_list<FailingSystemCall> calls)
{
    std::vector<sock_filter> program;
    // Another architecture's calls go through unchanged.
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    // On a match this skips the next instruction, which allows the call; otherwise it falls
    // through to it.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const FailingSystemCall &call : calls) {
        // Each call adds a pair: a match falls through to the error return, a mismatch skips it to
        // the next pair. If a number is listed twice, the first error wins.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call.number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(call.error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without this flag the kernel refuses a filter from an unprivileged process, so it is set
    // first.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

} // namespace

int runWithFailingSystemCalls(std::initializer_list<FailingSystemCall> calls, const std::function<int()> &check)
{
    const int status = runInChild([&] { return installFilter(calls) ? check() : 255; });
    return status == childRunFailed ? failingSystemCallsRunFailed : status;
}

} // namespace quorvel::test
