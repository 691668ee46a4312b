#include "QuorvelCore/Process/SystemProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr qsizetype readChunkSize = 64 * 1024;
constexpr qsizetype writeChunkSize = 64 * 1024;
// After SIGKILL, how long the run still waits for the child before it leaves the reaping
// to a background thread (a child stuck in the kernel cannot die at once).
constexpr Milliseconds reapGiveUpDelay{5000};
// Without a process descriptor, how often the child's exit is checked.
constexpr Milliseconds exitPollInterval{10};

QString systemErrorText(int error)
{
    const char *description = strerrordesc_np(error);
    return description ? QString::fromUtf8(description) : QStringLiteral("Error %1").arg(error);
}

// A file descriptor closed when the object goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

// Moves a descriptor to 3 or above, so that the child's dup2 onto 0, 1 and 2 can never
// overwrite another of its ends (the application may run with a standard stream closed).
bool moveAboveStandardStreams(Descriptor &descriptor)
{
    if (descriptor.get() > 2)
        return true;
    const int moved = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    descriptor = Descriptor(moved);
    return true;
}

bool makePipe(Descriptor &readEnd, Descriptor &writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = Descriptor(fds[0]);
    writeEnd = Descriptor(fds[1]);
    return true;
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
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
class Run {
public:
    Run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
        const QByteArray *input, double timeoutSeconds, std::optional<qint64> outputLimit)
        : m_executable(executable)
        , m_arguments(arguments)
        , m_environment(environment)
        , m_input(input && !input->isEmpty() ? input : nullptr)
        , m_outputLimit(outputLimit)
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
        killGroupLater();
        if (m_timedOut)
            return unexpected(ProcessRunError::timedOut());
        ProcessResult result;
        result.exitCode = m_exited ? exitCodeOf(m_status) : -1;
        result.standardOutput = std::move(m_stdout);
        result.standardError = std::move(m_stderr);
        result.outputLimitReached = m_limitReached;
        return result;
    }

private:
    std::optional<ProcessRunError> spawn()
    {
        const QByteArray path = m_executable.toUtf8();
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
        for (const QByteArray &bytes : argumentBytes) {
            if (hasNul(bytes))
                return ProcessRunError::launchFailed(QStringLiteral("An argument contains a NUL character."));
        }
        for (const QByteArray &bytes : environmentBytes) {
            if (hasNul(bytes))
                return ProcessRunError::launchFailed(
                    QStringLiteral("An environment value contains a NUL character."));
        }

        std::vector<char *> argv;
        for (QByteArray &bytes : argumentBytes)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &bytes : environmentBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);

        Descriptor childInput;
        Descriptor childOutput;
        Descriptor childError;
        if (m_input) {
            if (!makePipe(childInput, m_stdinWrite))
                return launchFailure(errno);
        } else {
            childInput = Descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!childInput.isOpen())
                return launchFailure(errno);
        }
        if (!makePipe(m_stdoutRead, childOutput) || !makePipe(m_stderrRead, childError))
            return launchFailure(errno);
        for (Descriptor *descriptor : {&childInput, &childOutput, &childError}) {
            if (!moveAboveStandardStreams(*descriptor))
                return launchFailure(errno);
        }
        for (Descriptor *descriptor : {&m_stdinWrite, &m_stdoutRead, &m_stderrRead}) {
            if (descriptor->isOpen() && !setNonBlocking(descriptor->get()))
                return launchFailure(errno);
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childInput.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childError.get(), STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t allSignals;
        sigfillset(&allSignals);
        posix_spawnattr_setsigdefault(&attributes, &allSignals);
        sigset_t noSignals;
        sigemptyset(&noSignals);
        posix_spawnattr_setsigmask(&attributes, &noSignals);

        const int error = posix_spawn(&m_pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            m_pid = -1;
            return launchFailure(error);
        }
        m_started = Clock::now();
        m_pidfd = Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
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

    void checkExit()
    {
        if (m_exited)
            return;
        for (;;) {
            const pid_t reaped = ::waitpid(m_pid, &m_status, WNOHANG);
            if (reaped == m_pid) {
                markExited();
                return;
            }
            if (reaped == 0)
                return;
            if (errno == EINTR)
                continue;
            // Someone else reaped it (SIGCHLD ignored): its status is lost.
            m_status = -1;
            markExited();
            return;
        }
    }

    void markExited()
    {
        m_exited = true;
        m_exitedAt = Clock::now();
        m_pidfd.close();
        m_stdinWrite.close();
    }

    // Reads what is there; closes the descriptor when the stream has ended or failed.
    void readFrom(Descriptor &descriptor, QByteArray &into, bool limited)
    {
        char buffer[readChunkSize];
        for (int round = 0; round < 4; ++round) {
            const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
            if (count > 0) {
                if (limited && m_outputLimit) {
                    const qint64 room = std::max<qint64>(0, *m_outputLimit - into.size());
                    if (count > room) {
                        into.append(buffer, room);
                        m_limitReached = true;
                        descriptor.close();
                        terminateGroup(Clock::now());
                        return;
                    }
                }
                into.append(buffer, count);
                if (count < static_cast<ssize_t>(sizeof buffer))
                    return;
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            descriptor.close();
            return;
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
        Clock::time_point giveUpAt = Clock::time_point::max();
        if (m_stdinWrite.isOpen())
            writeInput();

        for (;;) {
            checkExit();
            const Clock::time_point now = Clock::now();
            if (!m_exited) {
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
                    leaveToReaper();
                    return;
                }
            } else {
                if (m_timedOut)
                    return;
                if (!m_stdoutRead.isOpen() && !m_stderrRead.isOpen())
                    return;
                if (now >= m_exitedAt + Milliseconds(SystemProcessRunner::exitGraceMilliseconds))
                    return;
            }

            Clock::time_point wakeAt = Clock::time_point::max();
            if (m_exited) {
                wakeAt = m_exitedAt + Milliseconds(SystemProcessRunner::exitGraceMilliseconds);
            } else {
                wakeAt = m_terminating ? (m_killSent ? giveUpAt : m_killAt) : deadline;
                if (!m_pidfd.isOpen())
                    wakeAt = std::min(wakeAt, now + exitPollInterval);
            }

            pollfd fds[4];
            nfds_t count = 0;
            int stdoutIndex = -1, stderrIndex = -1, stdinIndex = -1, pidIndex = -1;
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
            const int ready = ::poll(fds, count, pollTimeoutMilliseconds(now, wakeAt));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                // poll itself failed: fall back to waiting for the child alone.
                std::this_thread::sleep_for(exitPollInterval);
                continue;
            }
            if (ready == 0)
                continue;
            if (stdoutIndex >= 0 && fds[stdoutIndex].revents)
                readFrom(m_stdoutRead, m_stdout, true);
            if (stderrIndex >= 0 && fds[stderrIndex].revents)
                readFrom(m_stderrRead, m_stderr, false);
            if (stdinIndex >= 0 && fds[stdinIndex].revents)
                writeInput();
            (void)pidIndex; // the exit is picked up by checkExit at the top of the loop
        }
    }

    // The direct child has gone after the terminate request, but others of its group may
    // ignore it: they get the kill at its time all the same, from a thread of its own so
    // that the run returns now. The group is checked often, so the kill is not sent once it
    // has emptied (its number could then name another group).
    void killGroupLater()
    {
        if (!m_terminating || m_killSent || ::kill(-m_pid, 0) != 0)
            return;
        const pid_t group = m_pid;
        const Clock::time_point killAt = m_killAt;
        std::thread([group, killAt] {
            for (;;) {
                if (::kill(-group, 0) != 0)
                    return;
                const Clock::time_point now = Clock::now();
                if (now >= killAt)
                    break;
                std::this_thread::sleep_for(std::min<Clock::duration>(killAt - now, Milliseconds(50)));
            }
            ::kill(-group, SIGKILL);
        }).detach();
    }

    // The child did not die even after SIGKILL; a thread of its own waits for it so that it
    // does not stay a zombie, and the run returns.
    void leaveToReaper()
    {
        const pid_t pid = m_pid;
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

    const QString &m_executable;
    const QStringList &m_arguments;
    const ProcessEnvironment &m_environment;
    const QByteArray *m_input;
    std::optional<qint64> m_outputLimit;
    Clock::duration m_timeout{};

    pid_t m_pid = -1;
    Descriptor m_pidfd;
    Descriptor m_stdinWrite;
    Descriptor m_stdoutRead;
    Descriptor m_stderrRead;
    qsizetype m_inputWritten = 0;
    QByteArray m_stdout;
    QByteArray m_stderr;

    Clock::time_point m_started;
    Clock::time_point m_killAt;
    Clock::time_point m_exitedAt;
    bool m_terminating = false;
    bool m_killSent = false;
    bool m_timedOut = false;
    bool m_limitReached = false;
    bool m_exited = false;
    int m_status = 0;
};

} // namespace

ProcessOutcome SystemProcessRunner::run(const QString &executable, const QStringList &arguments,
                                        const ProcessEnvironment &environment, double timeoutSeconds,
                                        std::optional<qint64> outputLimit)
{
    return Run(executable, arguments, environment, nullptr, timeoutSeconds, outputLimit).execute();
}

ProcessOutcome SystemProcessRunner::run(const QString &executable, const QStringList &arguments,
                                        const ProcessEnvironment &environment, const QByteArray &input,
                                        double timeoutSeconds, std::optional<qint64> outputLimit)
{
    return Run(executable, arguments, environment, &input, timeoutSeconds, outputLimit).execute();
}

} // namespace quorvel
