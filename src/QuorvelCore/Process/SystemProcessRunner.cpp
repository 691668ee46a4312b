#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "QuorvelCore/Process/SpawnSetup.h"

#include "QuorvelShared/Foundation/FileDescriptor.h"
#include "QuorvelShared/Foundation/SystemError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {

// One run going on, as endRuns sees it.
struct RunningChild {
    pid_t group = -1;
    // Written to wake the run when it is ended.
    FileDescriptor wake;
    std::atomic<bool> ended{false};
};

// The runs of one runner and its copies that have a child. A run leaves before it reaps
// its child, so every group signalled here is still the child's.
class SystemProcessRunner::Runs {
public:
    void add(RunningChild *child)
    {
        std::lock_guard lock(m_mutex);
        m_children.push_back(child);
    }

    void remove(RunningChild *child)
    {
        std::lock_guard lock(m_mutex);
        m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    }

    void endAll()
    {
        std::lock_guard lock(m_mutex);
        for (RunningChild *child : m_children) {
            if (child->ended.exchange(true))
                continue;
            ::kill(-child->group, SIGTERM);
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(child->wake.get(), &one, sizeof one);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<RunningChild *> m_children;
};

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr qsizetype readChunkSize = 64 * 1024;
constexpr qsizetype writeChunkSize = 64 * 1024;
// How much is read from the pipes in one wake-up before input is written again.
constexpr qint64 readPerWake = 1024 * 1024;
// After SIGKILL, how long the run still waits for the child before it leaves the reaping
// to a background thread (a child stuck in the kernel cannot die at once).
constexpr Milliseconds reapGiveUpDelay{5000};
// Without a process descriptor, how often the child's exit is checked.
constexpr Milliseconds exitPollInterval{10};

// Moves a descriptor to 3 or above, so that the child's dup2 onto 0, 1 and 2 can never
// overwrite another of its ends (the application may run with a standard stream closed).
bool moveAboveStandardStreams(FileDescriptor &descriptor)
{
    if (descriptor.get() > 2)
        return true;
    const int moved = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    descriptor = FileDescriptor(moved);
    return true;
}

bool makePipe(FileDescriptor &readEnd, FileDescriptor &writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = FileDescriptor(fds[0]);
    writeEnd = FileDescriptor(fds[1]);
    return true;
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Blocks SIGPIPE on this thread for a run, so that writing to a child that closed its input
// gives EPIPE instead of ending the application; a SIGPIPE raised meanwhile is consumed.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&m_pipeOnly);
        sigaddset(&m_pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipeOnly, &m_previousMask);
    }
    ~SigpipeBlock()
    {
        if (!m_wasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{0, 0};
                while (sigtimedwait(&m_pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    }
    SigpipeBlock(const SigpipeBlock &) = delete;
    SigpipeBlock &operator=(const SigpipeBlock &) = delete;

private:
    sigset_t m_pipeOnly;
    sigset_t m_previousMask;
    bool m_wasPending = false;
};

// Text that cannot be passed to exec intact: a NUL would silently cut it short.
bool hasNul(const QByteArray &bytes)
{
    return bytes.contains('\0');
}

int pollTimeoutMilliseconds(Clock::time_point now, Clock::time_point until)
{
    if (until <= now)
        return 0;
    const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
    const auto milliseconds = (remaining + 999) / 1000;
    return static_cast<int>(std::min<long long>(milliseconds, 60 * 60 * 1000));
}

// One run of one child, from spawn to result.
//
// The child is never reaped before the run is done with its process group: its exit is
// seen with WNOWAIT, so while a late SIGKILL may still go to the group, the group's number
// (the child's own) stays taken and cannot name another group.
class Run {
public:
    Run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
        const QString &workingFolder, const QByteArray *input, double timeoutSeconds,
        std::optional<qint64> outputLimit, int exitGraceMilliseconds, SystemProcessRunner::Runs &runs)
        : m_runs(runs)
        , m_executable(executable)
        , m_arguments(arguments)
        , m_environment(environment)
        , m_workingFolder(workingFolder)
        , m_input(input && !input->isEmpty() ? input : nullptr)
        , m_outputLimit(outputLimit)
        , m_exitGrace(std::max(0, exitGraceMilliseconds))
    {
        if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0)
            timeoutSeconds = timeoutSeconds > 0 ? 1e7 : 0;
        m_timeout = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::min(timeoutSeconds, 1e7)));
    }

    ProcessOutcome execute()
    {
        if (auto failure = spawn())
            return unexpected(*failure);
        drain();
        if (m_running.group > 0)
            m_runs.remove(&m_running);
        release();
        if (m_timedOut)
            return unexpected(ProcessRunError::timedOut());
        ProcessResult result;
        result.exitCode = m_exitCode;
        result.standardOutput = std::move(m_stdout);
        result.standardError = std::move(m_stderr);
        result.outputLimitReached = m_limitReached;
        result.standardErrorCut = m_stderrCut;
        result.outputCutAtExit = m_cutAtExit;
        return result;
    }

private:
    enum class Stream { output, error };

    // Why the working folder cannot be entered, or nothing when it can.
    std::optional<ProcessRunError> workingFolderFailure() const
    {
        if (!m_workingFolder.startsWith(u'/'))
            return ProcessRunError::launchFailed(
                QStringLiteral("The working folder “%1” is not an absolute path.").arg(m_workingFolder));
        struct stat info {};
        if (::stat(QFile::encodeName(m_workingFolder).constData(), &info) != 0)
            return ProcessRunError::launchFailed(
                QStringLiteral("The working folder “%1”: %2").arg(m_workingFolder, systemErrorText(errno)));
        if (!S_ISDIR(info.st_mode))
            return ProcessRunError::launchFailed(
                QStringLiteral("The working folder “%1” is not a folder.").arg(m_workingFolder));
        return std::nullopt;
    }

    std::optional<ProcessRunError> spawn()
    {
        const QByteArray path = m_executable.toUtf8();
        const QByteArray folder = QFile::encodeName(m_workingFolder);
        std::vector<QByteArray> argumentBytes;
        argumentBytes.reserve(size_t(m_arguments.size()) + 1);
        argumentBytes.push_back(path);
        for (const QString &argument : m_arguments)
            argumentBytes.push_back(argument.toUtf8());
        std::vector<QByteArray> environmentBytes;
        environmentBytes.reserve(size_t(m_environment.size()));
        for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it) {
            const QByteArray name = it.key().toUtf8();
            if (name.isEmpty() || name.contains('='))
                return ProcessRunError::launchFailed(
                    QStringLiteral("The environment variable name “%1” is not valid.").arg(it.key()));
            environmentBytes.push_back(name + '=' + it.value().toUtf8());
        }
        if (path.isEmpty())
            return ProcessRunError::launchFailed(QStringLiteral("No program was named."));
        // A relative path would name a program in the child's working folder, which may be
        // a repository's: only a program named by its absolute path is started.
        if (!path.startsWith('/'))
            return ProcessRunError::launchFailed(
                QStringLiteral("The program “%1” is not named by an absolute path.").arg(m_executable));
        for (const QByteArray &bytes : argumentBytes) {
            if (hasNul(bytes))
                return ProcessRunError::launchFailed(QStringLiteral("An argument contains a NUL character."));
        }
        for (const QByteArray &bytes : environmentBytes) {
            if (hasNul(bytes))
                return ProcessRunError::launchFailed(
                    QStringLiteral("An environment value contains a NUL character."));
        }
        if (hasNul(folder))
            return ProcessRunError::launchFailed(QStringLiteral("The working folder contains a NUL character."));
        if (auto failure = workingFolderFailure())
            return failure;

        std::vector<char *> argv = nullTerminated(argumentBytes);
        std::vector<char *> envp = nullTerminated(environmentBytes);

        FileDescriptor childInput;
        FileDescriptor childOutput;
        FileDescriptor childError;
        if (m_input) {
            if (!makePipe(childInput, m_stdinWrite))
                return launchFailure(errno);
        } else {
            childInput = FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!childInput.isOpen())
                return launchFailure(errno);
        }
        if (!makePipe(m_stdoutRead, childOutput) || !makePipe(m_stderrRead, childError))
            return launchFailure(errno);
        for (FileDescriptor *descriptor : {&childInput, &childOutput, &childError}) {
            if (!moveAboveStandardStreams(*descriptor))
                return launchFailure(errno);
        }
        for (FileDescriptor *descriptor : {&m_stdinWrite, &m_stdoutRead, &m_stderrRead}) {
            if (descriptor->isOpen() && !setNonBlocking(descriptor->get()))
                return launchFailure(errno);
        }

        SpawnSetup setup(folder);
        setup.copyStream(childInput.get(), STDIN_FILENO);
        setup.copyStream(childOutput.get(), STDOUT_FILENO);
        setup.copyStream(childError.get(), STDERR_FILENO);
        const int error = setup.spawn(m_pid, path.constData(), argv.data(), envp.data());
        if (error != 0) {
            m_pid = -1;
            // The folder may have gone since it was checked: say so rather than blame the program.
            if (auto failure = workingFolderFailure())
                return failure;
            return launchFailure(error);
        }
        m_started = Clock::now();
        m_pidfd = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
        // Without a way to be woken, the run can't be ended early: it still ends at its time-out.
        m_running.wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (m_running.wake.isOpen()) {
            m_running.group = m_pid;
            m_runs.add(&m_running);
        }
        return std::nullopt;
    }

    ProcessRunError launchFailure(int error) const
    {
        return ProcessRunError::launchFailed(m_executable + QStringLiteral(": ") + systemErrorText(error));
    }

    void terminateGroup(Clock::time_point now)
    {
        if (m_terminating)
            return;
        m_terminating = true;
        ::kill(-m_pid, SIGTERM);
        m_killAt = now + Milliseconds(SystemProcessRunner::killDelayMilliseconds);
    }

    // Looks at the child without reaping it.
    void checkExit()
    {
        if (m_exited)
            return;
        for (;;) {
            siginfo_t info {};
            if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
                if (info.si_pid == 0)
                    return;
                m_exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
                markExited();
                return;
            }
            if (errno == EINTR)
                continue;
            // Someone else reaped it (SIGCHLD ignored): its status is lost.
            m_exitCode = -1;
            m_reaped = true;
            markExited();
            return;
        }
    }

    // Everything the child wrote before it exited is in the pipes now: it is read at once,
    // however long this thread was kept from running, before any grace applies.
    void markExited()
    {
        m_exited = true;
        m_exitedAt = Clock::now();
        m_pidfd.close();
        m_stdinWrite.close();
        // What waits in a pipe now, and one chunk more to see its end: a process left behind
        // that keeps writing cannot hold the run here.
        for (auto [descriptor, stream] : {std::pair{&m_stdoutRead, Stream::output}, std::pair{&m_stderrRead, Stream::error}}) {
            int waiting = 0;
            if (descriptor->isOpen() && ::ioctl(descriptor->get(), FIONREAD, &waiting) != 0)
                waiting = 0;
            readFrom(*descriptor, stream, qint64(waiting) + readChunkSize);
        }
    }

    // Reads until the pipe is empty, has ended or `budget` bytes were taken; closes the
    // descriptor when the stream has ended or failed.
    void readFrom(FileDescriptor &descriptor, Stream stream, qint64 budget)
    {
        QByteArray &into = stream == Stream::output ? m_stdout : m_stderr;
        qint64 taken = 0;
        while (descriptor.isOpen() && taken < budget) {
            // Standard output past its limit is never read: one byte more shows that there is more.
            qint64 want = readChunkSize;
            if (stream == Stream::output && m_outputLimit)
                want = std::min<qint64>(want, std::max<qint64>(0, *m_outputLimit - into.size()) + 1);
            const bool keeps = stream == Stream::output || into.size() < ProcessResult::standardErrorLimit;
            if (stream == Stream::error && keeps)
                want = std::min<qint64>(want, ProcessResult::standardErrorLimit - into.size());
            const qsizetype before = into.size();
            char *target = nullptr;
            if (!keeps) {
                if (!m_scratch)
                    m_scratch = std::make_unique<char[]>(size_t(readChunkSize));
                target = m_scratch.get();
            } else {
                if (into.capacity() - before < want)
                    into.reserve(std::max<qsizetype>(into.capacity() * 2, before + want));
                into.resize(before + want);
                target = into.data() + before;
            }
            const ssize_t count = ::read(descriptor.get(), target, size_t(want));
            if (keeps)
                into.resize(before + std::max<ssize_t>(count, 0));
            if (count > 0) {
                taken += count;
                if (!keeps)
                    m_stderrCut = true;
                if (stream == Stream::output && m_outputLimit && into.size() > *m_outputLimit) {
                    into.resize(*m_outputLimit);
                    m_limitReached = true;
                    descriptor.close();
                    terminateGroup(Clock::now());
                }
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            descriptor.close();
        }
    }

    void writeInput()
    {
        while (m_stdinWrite.isOpen()) {
            const qsizetype remaining = m_input->size() - m_inputWritten;
            if (remaining <= 0) {
                m_stdinWrite.close();
                return;
            }
            const ssize_t count =
                ::write(m_stdinWrite.get(), m_input->constData() + m_inputWritten, std::min(remaining, writeChunkSize));
            if (count > 0) {
                m_inputWritten += count;
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // The child closed its input (EPIPE) or another error: ignored, the run goes on.
            m_stdinWrite.close();
            return;
        }
    }

    void drain()
    {
        SigpipeBlock sigpipeBlock;
        const Clock::time_point deadline = m_started + m_timeout;
        const Milliseconds grace = m_exitGrace;
        Clock::time_point giveUpAt = Clock::time_point::max();
        if (m_stdinWrite.isOpen())
            writeInput();

        // Without a process descriptor the child is looked at on every wake-up; with one,
        // only when it says the child has changed.
        bool childChanged = true;
        for (;;) {
            if (!m_exited && (childChanged || !m_pidfd.isOpen()))
                checkExit();
            const Clock::time_point now = Clock::now();
            if (!m_exited) {
                if (!m_terminating && m_running.ended.load())
                    terminateGroup(now);
                if (!m_terminating && now >= deadline) {
                    m_timedOut = true;
                    terminateGroup(now);
                }
                if (m_terminating && !m_killSent && now >= m_killAt) {
                    ::kill(-m_pid, SIGKILL);
                    m_killSent = true;
                    giveUpAt = now + reapGiveUpDelay;
                }
                if (m_killSent && now >= giveUpAt) {
                    m_abandoned = true;
                    return;
                }
            } else {
                if (m_timedOut)
                    return;
                if (!m_stdoutRead.isOpen() && !m_stderrRead.isOpen())
                    return;
                // What is still open is held by a process the child left behind.
                if (now >= m_exitedAt + grace) {
                    m_cutAtExit = true;
                    return;
                }
            }

            Clock::time_point wakeAt = Clock::time_point::max();
            if (m_exited) {
                wakeAt = m_exitedAt + grace;
            } else {
                wakeAt = m_terminating ? (m_killSent ? giveUpAt : m_killAt) : deadline;
                if (!m_pidfd.isOpen())
                    wakeAt = std::min(wakeAt, now + exitPollInterval);
            }

            pollfd fds[5];
            nfds_t count = 0;
            int stdoutIndex = -1, stderrIndex = -1, stdinIndex = -1, pidIndex = -1;
            if (!m_exited && !m_terminating && m_running.wake.isOpen())
                fds[count++] = {m_running.wake.get(), POLLIN, 0};
            if (m_stdoutRead.isOpen()) {
                stdoutIndex = int(count);
                fds[count++] = {m_stdoutRead.get(), POLLIN, 0};
            }
            if (m_stderrRead.isOpen()) {
                stderrIndex = int(count);
                fds[count++] = {m_stderrRead.get(), POLLIN, 0};
            }
            if (m_stdinWrite.isOpen()) {
                stdinIndex = int(count);
                fds[count++] = {m_stdinWrite.get(), POLLOUT, 0};
            }
            if (!m_exited && m_pidfd.isOpen()) {
                pidIndex = int(count);
                fds[count++] = {m_pidfd.get(), POLLIN, 0};
            }
            childChanged = false;
            const int ready = ::poll(fds, count, pollTimeoutMilliseconds(now, wakeAt));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                // poll itself failed: fall back to looking at the child every few milliseconds.
                childChanged = true;
                std::this_thread::sleep_for(exitPollInterval);
                continue;
            }
            if (ready == 0)
                continue;
            if (stdoutIndex >= 0 && fds[stdoutIndex].revents)
                readFrom(m_stdoutRead, Stream::output, readPerWake);
            if (stderrIndex >= 0 && fds[stderrIndex].revents)
                readFrom(m_stderrRead, Stream::error, readPerWake);
            if (stdinIndex >= 0 && fds[stdinIndex].revents)
                writeInput();
            childChanged = pidIndex >= 0 && fds[pidIndex].revents;
        }
    }

    // Reaps the child. When its group was asked to terminate, others of the group may ignore
    // the request: they get the kill at its time all the same, from a thread of its own so
    // that the run returns now, and only then is the child reaped, so that the group's number
    // cannot have been handed to another group meanwhile.
    void release()
    {
        if (m_reaped || m_pid <= 0)
            return;
        const pid_t pid = m_pid;
        if (m_abandoned) {
            // The child did not die even after SIGKILL; a thread of its own waits for it so
            // that it does not stay a zombie.
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return;
        }
        if (m_terminating && !m_killSent) {
            const Clock::time_point killAt = m_killAt;
            std::thread([pid, killAt] {
                std::this_thread::sleep_until(killAt);
                ::kill(-pid, SIGKILL);
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    SystemProcessRunner::Runs &m_runs;
    RunningChild m_running;
    const QString &m_executable;
    const QStringList &m_arguments;
    const ProcessEnvironment &m_environment;
    const QString &m_workingFolder;
    const QByteArray *m_input;
    std::optional<qint64> m_outputLimit;
    Milliseconds m_exitGrace;
    Clock::duration m_timeout{};

    pid_t m_pid = -1;
    FileDescriptor m_pidfd;
    FileDescriptor m_stdinWrite;
    FileDescriptor m_stdoutRead;
    FileDescriptor m_stderrRead;
    qsizetype m_inputWritten = 0;
    QByteArray m_stdout;
    QByteArray m_stderr;
    // Where standard error past its limit is read to and dropped; made when first needed.
    std::unique_ptr<char[]> m_scratch;

    Clock::time_point m_started;
    Clock::time_point m_killAt;
    Clock::time_point m_exitedAt;
    bool m_terminating = false;
    bool m_killSent = false;
    bool m_timedOut = false;
    bool m_limitReached = false;
    bool m_stderrCut = false;
    bool m_cutAtExit = false;
    bool m_exited = false;
    bool m_reaped = false;
    bool m_abandoned = false;
    int m_exitCode = -1;
};

} // namespace

std::shared_ptr<SystemProcessRunner::Runs> SystemProcessRunner::makeRuns()
{
    return std::make_shared<Runs>();
}

void SystemProcessRunner::endRuns()
{
    m_runs->endAll();
}

ProcessOutcome SystemProcessRunner::run(const QString &executable, const QStringList &arguments,
                                        const ProcessEnvironment &environment, const QString &workingFolder,
                                        double timeoutSeconds, std::optional<qint64> outputLimit)
{
    return Run(executable, arguments, environment, workingFolder, nullptr, timeoutSeconds, outputLimit,
               m_exitGraceMilliseconds, *m_runs)
        .execute();
}

ProcessOutcome SystemProcessRunner::run(const QString &executable, const QStringList &arguments,
                                        const ProcessEnvironment &environment, const QString &workingFolder,
                                        const QByteArray &input, double timeoutSeconds,
                                        std::optional<qint64> outputLimit)
{
    return Run(executable, arguments, environment, workingFolder, &input, timeoutSeconds, outputLimit,
               m_exitGraceMilliseconds, *m_runs)
        .execute();
}

} // namespace quorvel
