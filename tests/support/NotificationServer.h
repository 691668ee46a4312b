#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel::test {

// A session bus of the test's own (dbus-daemon) with the test notification server on it,
// a process that owns org.freedesktop.Notifications, records the calls it gets and emits
// its signals when asked. Both end with the object.
class NotificationServer {
public:
    explicit NotificationServer(const QStringList &capabilities = {QStringLiteral("actions"),
                                                                   QStringLiteral("body-markup")});
    ~NotificationServer();
    NotificationServer(const NotificationServer &) = delete;
    NotificationServer &operator=(const NotificationServer &) = delete;

    bool isRunning() const;
    QString busAddress() const { return m_address; }
    // A connection of the test's own to the bus, for the code under test.
    QDBusConnection bus() const;

    // The calls the server got: {"method", "arguments"} each; Notify's arguments end with
    // the id it answered.
    QJsonArray calls() const;
    QJsonArray calls(const QString &method) const;
    // Emits ActionInvoked (argument: the action), NotificationClosed (the reason) or
    // ActivationToken (the token) as the server.
    void emitSignal(const QString &name, uint id, const QString &argument = {}) const;
    // Ends the server and starts another (a new owner of the name, counting ids from 1).
    void restart(const QStringList &capabilities);
    // Ends the server, leaving the name to another (such as a real server).
    void stop();
    // Runs a program with the bus as its session bus; its exit status (-1 when it did not
    // end normally within 30 s), and what it printed in `output` when given.
    int runOnBus(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;
    // The environment of a program on the bus.
    QProcessEnvironment environment() const;

private:
    void startServer(const QStringList &capabilities);

    QProcess m_daemon;
    std::unique_ptr<QProcess> m_server;
    QString m_address;
    QString m_connectionName;
    QString m_serverName;
};

} // namespace quorvel::test
