#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace quorvel {

// A child process on a pseudo-terminal: the terminal side of one tab. The child starts
// with default signal dispositions, an empty signal mask and no descriptor above 2, in the
// folder it is given, with exactly the environment it is given; when the folder or the
// program can't be used it prints one line and exits 127, so the tab ends instead of
// running somewhere else.
//
// Output is read on a thread of its own, the reader, which blocks until the master is
// readable or it is woken, and hands on up to 64 KB at a time. Writes never block and may
// come from any thread: bytes go out in the order the write calls were made, and what the
// child does not take yet waits in a queue that the reader empties as the terminal takes
// it. The child's exit is seen through its pidfd on the owner's thread, and only that pid
// is waited for; `finished` follows once the reader has read what the child left. The
// object lives on the thread that made it (the GUI thread); only write() and
// pendingWriteSize() may be called from others.
class PtyProcess : public QObject {
    Q_OBJECT

public:
    explicit PtyProcess(QObject *parent = nullptr);
    // Stops the child as stop() does; the reaping outlives this object.
    ~PtyProcess() override;

    struct Size {
        int columns = 80;
        int rows = 24;
        int pixelWidth = 0;
        int pixelHeight = 0;
    };

    // Starts `executable` with argv[0] `processName`, then `arguments`; `environment`
    // holds "NAME=value" entries. False (and a sentence in errorMessage()) when the pseudo-
    // terminal or the fork fails; a child that can't run its program ends with 127.
    bool start(const QString &executable, const QString &processName, const QStringList &arguments,
        const QStringList &environment, const QString &workingDirectory, Size size);

    // Called with every chunk read from the child, on the reader thread (set it before
    // start()). The handler may call write(); stop() waits for a call in progress.
    void setOutputHandler(std::function<void(const char *data, qsizetype size)> handler);

    // Queues bytes for the child and writes what it takes now; any thread.
    void write(const QByteArray &bytes);
    void setSize(Size size);

    bool isRunning() const { return m_pid > 0 && !m_exited; }
    qint64 pid() const { return m_pid; }
    int masterDescriptor() const { return m_master; }
    // The terminal's foreground process group, or -1.
    qint64 foregroundProcessGroup() const;
    QString errorMessage() const { return m_error; }
    qsizetype pendingWriteSize() const;

    // SIGHUP to the shell and to the terminal's foreground group, the reader stopped and
    // joined, the master closed, and SIGKILL two seconds later when the shell still lives;
    // the child is always reaped. No output handler call runs or follows once this returns.
    void stop();

    // The most one handler call is given.
    static constexpr qsizetype readChunkSize = 64 * 1024;

signals:
    // The child ended (after its last output was read); the exit status is not used.
    void finished(int status);

private:
    enum class ReadResult { more, empty, ended };

    // The reader thread's loop, until stopReader().
    void readLoop();
    // Fills the buffer from the master and hands it on; `empty` when the terminal had no
    // more for now, `ended` when every holder of its other side has gone.
    ReadResult readChunk();
    // Writes what the terminal takes; whether bytes still wait. m_writeLock held.
    bool flushPendingLocked();
    void wakeReader();
    void stopReader();
    void childExited();
    void closeMaster();

    qint64 m_pid = -1;
    // Changed only by the owner's thread, and then under m_writeLock.
    int m_master = -1;
    int m_pidfd = -1;
    bool m_exited = false;
    int m_exitStatus = 0;
    QString m_error;
    QSocketNotifier *m_exitNotifier = nullptr;
    std::function<void(const char *, qsizetype)> m_outputHandler;

    // The reader, the eventfd that wakes it, and what it is woken for.
    std::thread m_reader;
    int m_wake = -1;
    std::atomic<bool> m_stopReading = false;
    std::atomic<bool> m_drainRequested = false;
    std::unique_ptr<char[]> m_buffer;

    // The bytes waiting for the child, and whether the reader is to write them as the
    // terminal takes them.
    mutable std::mutex m_writeLock;
    QByteArray m_pending;
    qsizetype m_pendingOffset = 0;
    bool m_writeWaiting = false;
};

} // namespace quorvel
