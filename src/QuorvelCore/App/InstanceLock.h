#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace quorvel {

// One running copy of the application per data folder. The first start holds the lock
// file "instance.lock" in the data folder for as long as it runs (a copy that crashed
// leaves a lock that the next start takes over, because its process is gone) and
// listens on a local socket; a later start finds the lock held, hands its activation
// token to the running copy over that socket and ends.
//
// The socket is "<runtime folder>/Quorvel/<16 hex digits of SHA-256 of the data folder
// path>.sock" while XDG_RUNTIME_DIR is usable (set, absolute, a folder of this user with
// mode 0700), else "instance.sock" in the data folder. A path longer than a Unix socket
// address can hold gives no socket at all: the copy then runs without activation.
//
// The lock is taken on the main thread before the application object exists.
class InstanceLock {
public:
    enum class State {
        // This process holds the lock.
        held,
        // Another running process holds it.
        heldElsewhere,
        // The lock file could not be made (for example a read-only data folder); the
        // application runs without the one-copy rule.
        unavailable,
    };

    explicit InstanceLock(QString dataFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Makes the data folder (0700) when it is missing and tries once to take the lock.
    State acquire();
    // Why the lock is unavailable; empty otherwise.
    const QString &problem() const { return m_problem; }
    const QString &dataFolder() const { return m_dataFolder; }

    // The activation socket's path for a data folder; nothing when it is too long.
    static std::optional<QString> socketPath(const QString &dataFolder);
    // XDG_RUNTIME_DIR when it is usable, else empty.
    static QString usableRuntimeFolder();

private:
    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    QString m_problem;
};

// The running copy's side of the socket. Accepts one message per connection, at most
// 1024 bytes: "activate" or "activate <token>" and a line feed; answers "ok" and a line
// feed and reports the request. Anything else closes the connection unanswered. Never
// blocks: bytes are gathered as they arrive. Lives on the GUI thread.
class ActivationServer : public QObject {
    Q_OBJECT
public:
    // Removes a socket a crashed copy left at `socketPath` and listens there, readable
    // and writable by this user only.
    explicit ActivationServer(const QString &socketPath, QObject *parent = nullptr);
    ~ActivationServer() override;

    bool isListening() const;
    QString errorText() const;

    static constexpr qsizetype maxMessageSize = 1024;

    // The token of a whole message ("activate\n" gives an empty token); nothing for
    // anything else, a message longer than maxMessageSize included.
    static std::optional<QByteArray> parseMessage(QByteArrayView message);

signals:
    // A later start asked to be shown instead; `token` is its launcher's activation
    // token (empty when it had none).
    void activationRequested(const QByteArray &token);

private:
    void acceptConnections();

    QLocalServer *m_server;
};

// The later start's side, before any application object exists: connects to the running
// copy (trying again until `connectFor` has passed, as the running copy may still be
// starting), sends "activate" with `token`, and waits up to `answerFor` for "ok".
// True when the running copy answered.
bool handOverToRunningInstance(const QString &socketPath, const QByteArray &token,
                               std::chrono::milliseconds connectFor = std::chrono::seconds(3),
                               std::chrono::milliseconds answerFor = std::chrono::seconds(3));

// The token a launcher gave this process: XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID;
// empty when neither is a plain printable ASCII word.
QByteArray launcherActivationToken();

} // namespace quorvel
