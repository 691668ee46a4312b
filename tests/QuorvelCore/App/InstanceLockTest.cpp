/*
 * Checks how the copies of a program that share a data folder find each other: which socket path
 * is chosen, who holds the folder's lock, and what the socket answers. The folders are temporary
 * and the environment variables are set through a guard. The server lives on the test's own
 * thread, so each client that must get an answer from it runs on another thread while the test
 * thread pumps events. The accepted request form and the launcher token belong together, because a
 * token travels as one word inside the request line.
 */
#include "QuorvelCore/App/InstanceLock.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;
using quorvel::test::TempDir;

namespace {

// Sends raw bytes to the socket from another thread and gives back what came back.
std::future<QByteArray> sendRaw(const QString &path, const QByteArray &bytes)
{
    // The launch policy forces a real thread. A deferred task would never report ready to the
    // polling in pumpUntilReady. Path and bytes are captured by value, so they outlive the
    // caller's arguments.
    return std::async(std::launch::async, [path, bytes] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QByteArray answer;
        // A failed connect gives an empty answer, the same as a refused request. After sending,
        // only the write side is shut down: the server sees the end of the input, while the answer
        // can still be read.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            char buffer[64];
            ssize_t count = 0;
            // Ends at 0, when the server has closed its side, or at -1 on an error, so the answer
            // may arrive in several pieces.
            while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
                answer.append(buffer, count);
        }
        ::close(fd);
        return answer;
    });
}

template<typename T> T pumpUntilReady(std::future<T> &future)
{
    // Calling get() at once would block the thread whose event loop serves the socket, and client
    // and server would wait for each other. So the future is polled without waiting, and events
    // run in between.
    QDeadlineTimer deadline(20000);
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

TEST(InstanceLock, SocketPathFollowsAUsableRuntimeFolderOnly)
{
    TempDir dir;
    const QString data = dir.mkdir("data");
    const QString good = dir.mkdir("runtime");
    ::chmod(QFile::encodeName(good).constData(), 0700);
    // Mode 0755 lets other users list the folder, which is enough to make it unusable below. Both
    // modes are set by chmod, so they don't depend on the umask.
    const QString open = dir.mkdir("open");
    ::chmod(QFile::encodeName(open).constData(), 0755);

    EnvironmentGuard environment;
    environment.set("XDG_RUNTIME_DIR", good);
    const std::optional<QString> path = InstanceLock::socketPath(data);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->startsWith(good + "/Quorvel/")) << qPrintable(*path);
    EXPECT_TRUE(path->endsWith(".sock"));
    // Sixteen characters of name plus the five of ".sock".
    EXPECT_EQ(QFileInfo(*path).fileName().size(), 16 + 5);
    EXPECT_NE(InstanceLock::socketPath(dir.mkdir("other")), path) << "each data folder has its own socket";
    struct stat info {};
    // Nothing in the test creates this subfolder, so its presence and its mode come from the
    // socketPath calls above.
    ASSERT_EQ(::stat(QFile::encodeName(good + "/Quorvel").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Unset, relative, open to others, missing: each falls back to a socket inside the data
    // folder. The empty entry stands for the unset variable.
    for (const QByteArray &unusable : {QByteArray(), QByteArray("relative/run"), QFile::encodeName(open),
                                       QFile::encodeName(dir.filePath("missing"))}) {
        if (unusable.isEmpty())
            environment.unset("XDG_RUNTIME_DIR");
        else
            environment.set("XDG_RUNTIME_DIR", unusable);
        EXPECT_EQ(InstanceLock::socketPath(data), data + "/instance.sock") << unusable.constData();
    }

    // A socket path longer than an address holds gives no socket at all.
    const QString deep = dir.mkdir(QString(60, u'a') + "/" + QString(60, u'b'));
    // The two folder names alone take 60 + 1 + 60 = 121 bytes, more than the 108 that sun_path has
    // on Linux. The runtime folder is still the missing one here, so the fallback path is what
    // gets measured.
    EXPECT_EQ(InstanceLock::socketPath(deep), std::nullopt);
}

TEST(InstanceLock, OneHolderPerDataFolder)
{
    TempDir dir;
    // Neither "new" nor "data" exists yet, so acquire() has to create both.
    const QString data = dir.filePath("new/data");
    InstanceLock first(data);
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the data folder is made private";
    // The first holder is still alive and in the same process, so the lock must tell objects apart
    // and not just processes.
    InstanceLock second(data);
    EXPECT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);

    // A path through a regular file cannot hold a lock: the copy runs without one.
    dir.write("file", "x");
    InstanceLock unavailable(dir.filePath("file/data"));
    EXPECT_EQ(unavailable.acquire(), InstanceLock::State::unavailable);
    EXPECT_FALSE(unavailable.problem().isEmpty());
}

TEST(InstanceLock, TheServerAnswersOnlyAnActivation)
{
    TempDir dir;
    const QString socket = dir.filePath("instance.sock");
    // A plain file already sits at the socket's path. The server has to replace it, or it could
    // not listen there.
    dir.write("instance.sock", "left over by a crash");
    ActivationServer server(socket);
    ASSERT_TRUE(server.isListening()) << qPrintable(server.errorText());
    QSignalSpy requests(&server, &ActivationServer::activationRequested);

    const struct {
        QByteArray sent;
        bool accepted;
        QByteArray token;
    } cases[] = {
        {"activate\n", true, {}},
        {"activate gnome-shell/Quorvel/1234-5-host_TIME42\n", true, "gnome-shell/Quorvel/1234-5-host_TIME42"},
        {"activate \n", false, {}},
        {"activate a b\n", false, {}},
        {"activate\nactivate\n", false, {}},
        {"ACTIVATE\n", false, {}},
        {"activate", false, {}},
        {QByteArray(2000, 'a') + "\n", false, {}},
    };
    // An accepted line gives "ok" and exactly one signal with its token, empty if none was sent; a
    // refused one gives no bytes and no signal. The request needs its line feed: "activate" alone
    // is refused even though the client has closed its write side.
    for (const auto &c : cases) {
        requests.clear();
        auto answer = sendRaw(socket, c.sent);
        const QByteArray got = pumpUntilReady(answer);
        EXPECT_EQ(got, c.accepted ? QByteArray("ok\n") : QByteArray()) << c.sent.left(40).constData();
        // One more round of events gives a late or unwanted signal the chance to arrive before the
        // count is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(requests.size(), c.accepted ? 1 : 0) << c.sent.left(40).constData();
        if (c.accepted) {
            EXPECT_EQ(requests.first().first().toByteArray(), c.token);
        }
    }

    auto handOver = std::async(std::launch::async, [socket] {
        return handOverToRunningInstance(socket, "token-1", std::chrono::seconds(2), std::chrono::seconds(2));
    });
    EXPECT_TRUE(pumpUntilReady(handOver));
    // With no server at this path there is nothing to pump for, so the call can run directly on
    // the test thread.
    EXPECT_FALSE(handOverToRunningInstance(dir.filePath("nobody.sock"), {}, std::chrono::milliseconds(200),
                                           std::chrono::milliseconds(200)));
}

TEST(InstanceLock, LauncherTokenIsAPlainWord)
{
    EnvironmentGuard environment;
    environment.set("XDG_ACTIVATION_TOKEN", "abc_123");
    environment.set("DESKTOP_STARTUP_ID", "startup");
    EXPECT_EQ(launcherActivationToken(), "abc_123");
    environment.unset("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(launcherActivationToken(), "startup");
    // XDG_ACTIVATION_TOKEN is still unset, so this value is the one examined. A token with a space
    // would make a request like "activate a b", which the server refuses.
    environment.set("DESKTOP_STARTUP_ID", "two words");
    EXPECT_EQ(launcherActivationToken(), QByteArray());
}

} // namespace
