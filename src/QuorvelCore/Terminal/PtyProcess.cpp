#include "QuorvelCore/Terminal/PtyProcess.h"

#include "QuorvelCore/Process/SpawnSetup.h"

#include "QuorvelShared/Foundation/SystemError.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr int killDelayMilliseconds = 2000;
// What the child left when it ended is read up to this many chunks (a program it left
// behind may go on writing without end).
constexpr int ptyProcessDrainChunks = 256;

int openPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

winsize windowSize(PtyProcess::Size size)
{
    winsize result {};
    result.ws_col = static_cast<unsigned short>(std::clamp(size.columns, 1, 0xFFFF));
    result.ws_row = static_cast<unsigned short>(std::clamp(size.rows, 1, 0xFFFF));
    result.ws_xpixel = static_cast<unsigned short>(std::clamp(size.pixelWidth, 0, 0xFFFF));
    result.ws_ypixel = static_cast<unsigned short>(std::clamp(size.pixelHeight, 0, 0xFFFF));
    return result;
}

// Reaps children that were stopped: it outlives the objects that started them, kills a
// child that is still alive after the delay, and waits for exactly that pid. The program
// that held the terminal (its foreground group, when not the child's own) was sent SIGHUP
// too, but one caught between its fork and its exec still has the shell's handler and
// misses it: it hears SIGHUP again once the child is reaped, and what of the group is
// still in the child's session after the delay is killed.
class Reaper : public QObject {
public:
    static void take(pid_t pid, int pidfd, pid_t group)
    {
        auto *reaper = new Reaper(pid, pidfd, group);
        reaper->finishIfReaped();
    }

private:
    Reaper(pid_t pid, int pidfd, pid_t group)
        : QObject(QCoreApplication::instance())
        , m_pid(pid)
        , m_pidfd(pidfd)
        , m_group(group)
    {
        if (m_pidfd >= 0) {
            m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] { finishIfReaped(); });
        } else {
            m_poll = new QTimer(this);
            connect(m_poll, &QTimer::timeout, this, [this] { finishIfReaped(); });
            m_poll->start(50);
        }
        QTimer::singleShot(killDelayMilliseconds, this, [this] {
            if (!m_reaped)
                ::kill(m_pid, SIGKILL);
            killGroup(SIGKILL);
            m_group = -1;
            finishIfReaped();
        });
    }
    ~Reaper() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    // Signals the group while its leader is still in the child's session (its number
    // cannot have been taken by another group then).
    void killGroup(int signal) const
    {
        if (m_group > 0 && ::getsid(m_group) == m_pid)
            ::kill(-m_group, signal);
    }

    void finishIfReaped()
    {
        if (!m_reaped) {
            int status = 0;
            pid_t result;
            do
                result = ::waitpid(m_pid, &status, WNOHANG);
            while (result < 0 && errno == EINTR);
            if (result != m_pid && !(result < 0 && errno == ECHILD))
                return;
            m_reaped = true;
            // This may run inside the notifier's or the timer's signal.
            if (QSocketNotifier *notifier = std::exchange(m_notifier, nullptr)) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
            if (QTimer *poll = std::exchange(m_poll, nullptr)) {
                poll->stop();
                poll->deleteLater();
            }
            if (m_pidfd >= 0)
                ::close(std::exchange(m_pidfd, -1));
            killGroup(SIGHUP);
        }
        // Done once the child is reaped and its program's group is gone.
        if (m_group <= 0 || ::getsid(m_group) != m_pid)
            deleteLater();
    }

    pid_t m_pid;
    int m_pidfd;
    pid_t m_group;
    bool m_reaped = false;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_poll = nullptr;
};

} // namespace

PtyProcess::PtyProcess(QObject *parent)
    : QObject(parent)
{
}

PtyProcess::~PtyProcess()
{
    stop();
}

void PtyProcess::setOutputHandler(std::function<void(const char *, qsizetype)> handler)
{
    m_outputHandler = std::move(handler);
}

bool PtyProcess::start(const QString &executable, const QString &processName, const QStringList &arguments,
    const QStringList &environment, const QString &workingDirectory, Size size)
{
    if (m_pid > 0) {
        m_error = QStringLiteral("The terminal already runs a program.");
        return false;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe
    // calls are allowed.
    std::vector<QByteArray> argumentBytes;
    argumentBytes.push_back(processName.toUtf8());
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toUtf8());
    std::vector<QByteArray> environmentBytes;
    for (const QString &entry : environment)
        environmentBytes.push_back(entry.toUtf8());
    std::vector<char *> argv = nullTerminated(argumentBytes);
    std::vector<char *> envp = nullTerminated(environmentBytes);
    const QByteArray path = QFile::encodeName(executable);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    const QByteArray folderFailure = "quorvel: can't open the folder " + folder + "\r\n";
    const QByteArray execFailure = "quorvel: can't start " + path + "\r\n";

    // What wakes the reader thread; made first, so that a reader is never without it.
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        m_error = QStringLiteral("No pseudo-terminal could be opened: %1.").arg(systemErrorText(errno));
        return false;
    }
    // The master is close-on-exec from the start, so no other child inherits it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        m_error = QStringLiteral("No pseudo-terminal could be opened: %1.").arg(systemErrorText(errno));
        ::close(wake);
        return false;
    }
    char slaveName[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        m_error = QStringLiteral("No pseudo-terminal could be opened: %1.").arg(systemErrorText(errno));
        ::close(master);
        ::close(wake);
        return false;
    }
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        m_error = QStringLiteral("No pseudo-terminal could be opened: %1.").arg(systemErrorText(errno));
        ::close(master);
        ::close(wake);
        return false;
    }
    const winsize initialSize = windowSize(size);
    ::ioctl(slave, TIOCSWINSZ, &initialSize);

    const pid_t pid = ::fork();
    if (pid < 0) {
        m_error = QStringLiteral("The shell couldn’t be started: %1.").arg(systemErrorText(errno));
        ::close(slave);
        ::close(master);
        ::close(wake);
        return false;
    }
    if (pid == 0) {
        // The child: a session of its own with the terminal as its controlling terminal,
        // then rule 7's clean start (default signals, empty mask, nothing above 2).
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        struct sigaction defaultAction { };
        defaultAction.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &defaultAction, nullptr);
        sigset_t empty;
        sigemptyset(&empty);
        ::sigprocmask(SIG_SETMASK, &empty, nullptr);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
            [[maybe_unused]] auto written = ::write(2, folderFailure.constData(), size_t(folderFailure.size()));
            ::_exit(127);
        }
        ::execve(path.constData(), argv.data(), envp.data());
        [[maybe_unused]] auto written = ::write(2, execFailure.constData(), size_t(execFailure.size()));
        ::_exit(127);
    }

    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    {
        const std::lock_guard lock(m_writeLock);
        m_master = master;
    }
    m_pid = pid;
    m_exited = false;
    m_exitStatus = 0;

    m_pidfd = openPidfd(pid);
    if (m_pidfd >= 0) {
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &PtyProcess::childExited);
    } else {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &PtyProcess::childExited);
        poll->start(100);
    }

    m_wake = wake;
    if (!m_buffer)
        m_buffer.reset(new char[readChunkSize]);
    m_stopReading = false;
    m_drainRequested = false;
    m_reader = std::thread([this] { readLoop(); });
    return true;
}

void PtyProcess::wakeReader()
{
    const std::uint64_t one = 1;
    // A full counter already wakes it.
    [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
}

void PtyProcess::readLoop()
{
    const int master = m_master;
    bool ended = false;
    while (!m_stopReading.load()) {
        bool writing;
        {
            const std::lock_guard lock(m_writeLock);
            writing = m_writeWaiting;
        }
        pollfd descriptors[2] {};
        descriptors[0].fd = m_wake;
        descriptors[0].events = POLLIN;
        descriptors[1].events = short((ended ? 0 : POLLIN) | (writing ? POLLOUT : 0));
        // A terminal with nothing to wait for is left out: its hang-up would be reported
        // again and again.
        descriptors[1].fd = descriptors[1].events != 0 ? master : -1;
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing here can mend a failing poll; the reader only waits to be stopped.
            ended = true;
            descriptors[1].revents = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto taken = ::read(m_wake, &count, sizeof count);
        }
        if (m_stopReading.load())
            break;
        if (!ended && (descriptors[1].revents & (POLLIN | POLLHUP | POLLERR)))
            ended = readChunk() == ReadResult::ended;
        if (descriptors[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const std::lock_guard lock(m_writeLock);
            if (m_writeWaiting)
                m_writeWaiting = flushPendingLocked();
        }
        if (m_drainRequested.exchange(false)) {
            // The child has ended: what it wrote before is handed on before the end is
            // reported, however long that takes.
            for (int chunk = 0; !ended && chunk < ptyProcessDrainChunks && !m_stopReading.load(); ++chunk) {
                const ReadResult result = readChunk();
                ended = result == ReadResult::ended;
                if (result != ReadResult::more)
                    break;
            }
            // Not once the terminal was stopped in the meantime.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_master >= 0)
                        emit finished(m_exitStatus);
                },
                Qt::QueuedConnection);
        }
    }
}

PtyProcess::ReadResult PtyProcess::readChunk()
{
    // The terminal hands out a few kilobytes per read: the buffer is filled by as many
    // reads as the terminal has bytes for, so the handler gets large pieces.
    qsizetype filled = 0;
    ReadResult result = ReadResult::more;
    while (filled < readChunkSize) {
        const ssize_t count = ::read(m_master, m_buffer.get() + filled, size_t(readChunkSize - filled));
        if (count > 0) {
            filled += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EIO: every holder of the terminal's other side has gone.
        result = count < 0 && errno == EAGAIN ? ReadResult::empty : ReadResult::ended;
        break;
    }
    if (filled > 0 && m_outputHandler)
        m_outputHandler(m_buffer.get(), filled);
    return result;
}

void PtyProcess::write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const std::lock_guard lock(m_writeLock);
    if (m_master < 0)
        return;
    m_pending.append(bytes);
    if (m_writeWaiting)
        return; // behind what already waits
    m_writeWaiting = flushPendingLocked();
    if (m_writeWaiting)
        wakeReader();
}

bool PtyProcess::flushPendingLocked()
{
    while (m_master >= 0 && m_pendingOffset < m_pending.size()) {
        const ssize_t count
            = ::write(m_master, m_pending.constData() + m_pendingOffset, size_t(m_pending.size() - m_pendingOffset));
        if (count > 0) {
            m_pendingOffset += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN) {
            // What was written goes, so that a long wait keeps only what still waits.
            if (m_pendingOffset > 64 * 1024) {
                m_pending.remove(0, m_pendingOffset);
                m_pendingOffset = 0;
            }
            return true;
        }
        // The terminal is gone: what waits can never be written.
        break;
    }
    m_pending.clear();
    m_pendingOffset = 0;
    return false;
}

qsizetype PtyProcess::pendingWriteSize() const
{
    const std::lock_guard lock(m_writeLock);
    return m_pending.size() - m_pendingOffset;
}

void PtyProcess::setSize(Size size)
{
    if (m_master < 0)
        return;
    const winsize value = windowSize(size);
    ::ioctl(m_master, TIOCSWINSZ, &value);
}

qint64 PtyProcess::foregroundProcessGroup() const
{
    if (m_master < 0)
        return -1;
    return ::tcgetpgrp(m_master);
}

void PtyProcess::childExited()
{
    if (m_pid <= 0 || m_exited)
        return;
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(pid_t(m_pid), &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return;
    m_exited = true;
    m_exitStatus = status;
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    if (auto *poll = findChild<QTimer *>())
        poll->stop();
    // The reader reports the end once it has read what is left.
    if (m_reader.joinable()) {
        m_drainRequested = true;
        wakeReader();
    } else {
        emit finished(status);
    }
}

void PtyProcess::stopReader()
{
    if (m_reader.joinable()) {
        m_stopReading = true;
        wakeReader();
        m_reader.join();
    }
}

void PtyProcess::closeMaster()
{
    stopReader();
    const std::lock_guard lock(m_writeLock);
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    // Under the lock: a write from another thread may still want to wake the reader.
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
    m_pending.clear();
    m_pendingOffset = 0;
    m_writeWaiting = false;
}

void PtyProcess::stop()
{
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
    if (m_pid > 0 && !m_exited) {
        // The program in the foreground is looked up before the shell can end and take the
        // terminal's session with it.
        pid_t group = m_master >= 0 ? ::tcgetpgrp(m_master) : -1;
        if (group == m_pid)
            group = -1;
        ::kill(pid_t(m_pid), SIGHUP);
        if (group > 0)
            ::kill(-group, SIGHUP);
        closeMaster();
        m_exited = true;
        Reaper::take(pid_t(m_pid), std::exchange(m_pidfd, -1), group);
    } else {
        closeMaster();
    }
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
}

} // namespace quorvel
