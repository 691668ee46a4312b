/*
 * Keeps one running copy per data folder and lets a later start wake the first. acquire() takes
 * the lock file; the outcome tells the start which side of the socket it is on. Both sides get
 * their address from socketPath(), which must give the same string in both processes. The running
 * side gathers bytes through Qt signals and answers before it emits activationRequested. The later
 * side uses plain system calls with deadlines, since no event loop exists yet. Both limit tokens
 * with isPlainToken(), so what one sends the other accepts.
 */
#include "QuorvelCore/App/InstanceLock.h"

#include "QuorvelShared/Foundation/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr QByteArrayView activateWord = "activate";
// Written by acceptConnections() and compared by handOverToRunningInstance(), so both sides must
// agree on these bytes, line feed included.
constexpr QByteArrayView okAnswer = "ok\n";

// A Unix socket address holds this many bytes of path (and its terminating zero).
constexpr qsizetype maxSocketPathBytes = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;

// The longest token is 1024 - 8 - 2 = 1014 bytes: with the word, the space and the line feed it
// fills maxMessageSize exactly. An empty token passes, so callers that need one test for that
// themselves.
bool isPlainToken(QByteArrayView token)
{
    if (token.size() > ActivationServer::maxMessageSize - activateWord.size() - 2)
        return false;
    for (const char c : token) {
        // Leaves out the space and the line feed, which separate the parts of a message. Bytes
        // from 0x80 up fail whether char is signed (below 0x21) or unsigned (above 0x7e).
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

} // namespace

InstanceLock::InstanceLock(QString dataFolder)
    : m_dataFolder(std::move(dataFolder))
{
}

// Defined here because the header only declares QLockFile, and unique_ptr needs the whole type to
// delete it. Destroying the lock releases it, so this object must live as long as the copy runs.
InstanceLock::~InstanceLock() = default;

InstanceLock::State InstanceLock::acquire()
{
    const QString parent = QFileInfo(m_dataFolder).absolutePath();
    if (!QFileInfo(parent).isDir())
        QDir().mkpath(parent);
    if (const auto made = ensurePrivateFolder(m_dataFolder); !made) {
        m_problem = made.error();
        return State::unavailable;
    }
    m_lock = std::make_unique<QLockFile>(m_dataFolder + QStringLiteral("/instance.lock"));
    // Only a lock whose process has gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    // A zero timeout means one attempt without waiting, so a start that finds the lock held can go
    // on to the handover at once.
    if (m_lock->tryLock(0))
        return State::held;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return State::heldElsewhere;
    case QLockFile::PermissionError:
        m_problem = QStringLiteral("The lock file in “%1” can’t be written.").arg(m_dataFolder);
        break;
    default:
        m_problem = QStringLiteral("The lock file in “%1” couldn’t be made.").arg(m_dataFolder);
        break;
    }
    m_lock.reset();
    return State::unavailable;
}

QString InstanceLock::usableRuntimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.startsWith(QLatin1Char('/')))
        return {};
    struct stat info {};
    // stat() follows symbolic links, so the target is what gets checked. The nine permission bits
    // must equal 0700: a folder with 0750 or 0500 is refused.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700)
        return {};
    return QDir::cleanPath(folder);
}

std::optional<QString> InstanceLock::socketPath(const QString &dataFolder)
{
    QString path;
    const QString runtime = usableRuntimeFolder();
    if (!runtime.isEmpty() && ensurePrivateFolder(runtime + QStringLiteral("/Quorvel"))) {
        // Hashing the cleaned path gives "/a/b" and "/a/b/" the same name. The name has a fixed
        // length however deep the data folder lies: "/run/user/1000" plus 9 + 16 + 5 bytes makes
        // 44.
        const QByteArray digest =
            QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(dataFolder)), QCryptographicHash::Sha256);
        path = runtime + QStringLiteral("/Quorvel/") + QString::fromLatin1(digest.toHex().left(16))
            + QStringLiteral(".sock");
    } else {
        path = QDir::cleanPath(dataFolder) + QStringLiteral("/instance.sock");
    }
    // Counted in encoded bytes, as the system sees the path; a non-ASCII character can take more
    // than one.
    if (QFile::encodeName(path).size() > maxSocketPathBytes)
        return std::nullopt;
    return path;
}

ActivationServer::ActivationServer(const QString &socketPath, QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this))
{
    // The lock is ours, so a socket at this path is a crashed copy's.
    QLocalServer::removeServer(socketPath);
    // Has to come before listen(), which applies the access rights when it makes the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    // When listening fails nothing is connected and the object stays idle; isListening() and
    // errorText() tell the caller.
    if (m_server->listen(socketPath))
        connect(m_server, &QLocalServer::newConnection, this, &ActivationServer::acceptConnections);
}

ActivationServer::~ActivationServer() = default;

bool ActivationServer::isListening() const
{
    return m_server->isListening();
}

QString ActivationServer::errorText() const
{
    return m_server->errorString();
}

void ActivationServer::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it gives
    // null.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Shared with the handler below, so that the bytes gathered so far survive from one
        // readyRead to the next.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            // Reads at most one byte past the limit: with 1000 bytes held, up to 25 more. Reaching
            // 1025 without a line feed shows that the message is too long, without storing the
            // rest.
            received->append(socket->read(maxMessageSize + 1 - received->size()));
            const qsizetype end = received->indexOf('\n');
            if (end < 0) {
                if (received->size() > maxMessageSize)
                    socket->abort();
                return;
            }
            // The whole buffer is parsed, not just the first line, so "activate\nx" is refused.
            const std::optional<QByteArray> token = parseMessage(*received);
            if (!token) {
                socket->abort();
                return;
            }
            socket->write(okAnswer.data(), okAnswer.size());
            // Unlike abort(), this lets the pending answer go out before the socket closes.
            socket->disconnectFromServer();
            emit activationRequested(*token);
        });
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(std::chrono::seconds(5), socket, [socket] { socket->abort(); });
    }
}

std::optional<QByteArray> ActivationServer::parseMessage(QByteArrayView message)
{
    if (message.size() > maxMessageSize || !message.endsWith('\n'))
        return std::nullopt;
    const QByteArrayView line = message.chopped(1);
    if (line == activateWord)
        return QByteArray();
    // At least 8 + 2 bytes: "activate " with nothing after the space is refused. The size test
    // also has to precede the read of the byte after the word.
    if (!line.startsWith(activateWord) || line.size() < activateWord.size() + 2 || line[activateWord.size()] != ' ')
        return std::nullopt;
    const QByteArrayView token = line.sliced(activateWord.size() + 1);
    if (!isPlainToken(token))
        return std::nullopt;
    return token.toByteArray();
}

bool handOverToRunningInstance(const QString &socketPath, const QByteArray &token,
                               std::chrono::milliseconds connectFor, std::chrono::milliseconds answerFor)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray path = QFile::encodeName(socketPath);
    if (path.size() > maxSocketPathBytes)
        return false;
    // Zeroed first, so the path copied below stays terminated; the length check above leaves room
    // for that zero.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const Clock::time_point connectDeadline = Clock::now() + connectFor;
    int fd = -1;
    while (true) {
        // Each attempt gets a new socket, because the state of one whose connect() failed is
        // unspecified.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        ::close(fd);
        fd = -1;
        // Checked after the attempt, so even a connectFor of zero tries once.
        if (Clock::now() >= connectDeadline)
            return false;
        ::usleep(50 * 1000);
    }

    QByteArray message = activateWord.toByteArray();
    // A token that parseMessage() would refuse is left out, so the request still arrives as a bare
    // "activate".
    if (isPlainToken(token) && !token.isEmpty())
        message += ' ' + token;
    message += '\n';
    bool sent = true;
    for (qsizetype written = 0; written < message.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end this process. A partial send continues from `written`.
        const ssize_t count = ::send(fd, message.constData() + written, size_t(message.size() - written), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            sent = false;
            break;
        }
        written += count;
    }

    QByteArray answer;
    const Clock::time_point answerDeadline = Clock::now() + answerFor;
    while (sent && !answer.contains('\n') && answer.size() < 16) {
        // Worked out anew each round, so interruptions and split answers don't extend the total
        // wait. The check below also keeps a negative timeout from poll(), which would wait
        // without end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answerDeadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait {fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        answer.append(buffer, count);
    }
    ::close(fd);
    // After a failed send, a timeout or an early close the answer lacks the full "ok\n", which
    // gives false.
    return answer.startsWith(okAnswer.toByteArray());
}

QByteArray launcherActivationToken()
{
    // An unusable first variable doesn't end the search; the second is still tried.
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QByteArray token = qgetenv(name);
        if (!token.isEmpty() && isPlainToken(token))
            return token;
    }
    return {};
}

} // namespace quorvel
