#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorvel {

// A child process on a pseudo-terminal: the terminal side of one tab. The child starts
// with default signal dispositions, an empty signal mask and no descriptor above 2, in the
// folder it is given, with exactly the environment it is given; when the folder or the
// program can't be used it prints one line and exits 127, so the tab ends instead of
// running somewhere else. Output is read when the master is readable, up to 96 KB (or 8 ms)
// per turn of the event loop, and handed on read by read; writes never block (what the child
// does not take yet waits in a queue). The child's exit is seen through its pidfd, and
// only that pid is waited for. Lives on the thread that made it (the GUI thread).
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

    // Called with every chunk read from the child, on this object's thread.
    void setOutputHandler(std::function<void(const char *data, qsizetype size)> handler);

    // Queues bytes for the child and writes what it takes now.
    void write(const QByteArray &bytes);
    void setSize(Size size);

    bool isRunning() const { return m_pid > 0 && !m_exited; }
    qint64 pid() const { return m_pid; }
    int masterDescriptor() const { return m_master; }
    // The terminal's foreground process group, or -1.
    qint64 foregroundProcessGroup() const;
    QString errorMessage() const { return m_error; }
    qsizetype pendingWriteSize() const { return m_pending.size() - m_pendingOffset; }

    // SIGHUP to the shell and to the terminal's foreground group, the master closed, and
    // SIGKILL two seconds later when the shell still lives; the child is always reaped.
    void stop();

    // How much one readable event may read before the event loop gets a turn.
    static constexpr qsizetype readBudgetPerTurn = 96 * 1024;
    // And how long, in milliseconds, when handling the output is slow.
    static constexpr qint64 readTimePerTurn = 8;

signals:
    // The child ended (after its last output was read); the exit status is not used.
    void finished(int status);

private:
    void readAvailable();
    // Reads up to one turn's budget, stopping early after `timeLimit` milliseconds unless
    // it is negative.
    void readOutput(qint64 timeLimit);
    void flushWrites();
    void childExited();
    void closeMaster();

    qint64 m_pid = -1;
    int m_master = -1;
    int m_pidfd = -1;
    bool m_exited = false;
    QString m_error;
    QByteArray m_pending;
    qsizetype m_pendingOffset = 0;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    std::function<void(const char *, qsizetype)> m_outputHandler;
    std::unique_ptr<char[]> m_buffer;
};

} // namespace quorvel
