/*
 * Runs a private D-Bus daemon and, on it, a separate notification server process that tests steer
 * through a control object. The constructor starts the daemon, reads its address, connects, and
 * only then starts the server, since each step needs the one before. Child processes find the bus
 * through environment(), while this process uses its own named connection. The server can be
 * stopped and started again on the same bus, and the destructor takes everything down in reverse
 * order.
 */
#include "support/NotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace quorvel::test {

NotificationServer::NotificationServer(const QStringList &capabilities)
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // Ends when the address line is complete, or when 10 seconds pass without output or the daemon
    // exits.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Qt looks connections up by name within the process, so a fresh UUID keeps several instances
    // apart.
    m_connectionName = QStringLiteral("notification-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection::connectToBus(m_address, m_connectionName);
    startServer(capabilities);
}

NotificationServer::~NotificationServer()
{
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

bool NotificationServer::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running && bus().isConnected();
}

QDBusConnection NotificationServer::bus() const
{
    return QDBusConnection(m_connectionName);
}

void NotificationServer::startServer(const QStringList &capabilities)
{
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(environment());
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(QStringLiteral(QUORVEL_TEST_NOTIFICATION_SERVER),
                    {QStringLiteral("--capabilities"), capabilities.join(QLatin1Char(','))});
    m_server->waitForStarted(10000);
    // The first line of output is awaited before the owner of the name is looked up; its text is
    // dropped.
    while (!m_server->canReadLine() && m_server->waitForReadyRead(10000)) {
    }
    m_server->readLine();
    if (QDBusConnectionInterface *busInterface = bus().interface())
        m_serverName = busInterface->serviceOwner(QStringLiteral("org.freedesktop.Notifications")).value();
}

void NotificationServer::stop()
{
    if (!m_server)
        return;
    m_server->terminate();
    if (!m_server->waitForFinished(5000))
        m_server->kill();
    // Collects a process that had to be killed; after a normal end it returns at once.
    m_server->waitForFinished(5000);
    m_server.reset();
}

void NotificationServer::restart(const QStringList &capabilities)
{
    stop();
    startServer(capabilities);
}

QJsonArray NotificationServer::calls() const
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_serverName, QStringLiteral("/control"), QStringLiteral("org.quorvel.test.NotificationServer"),
        QStringLiteral("Calls"));
    const QDBusReply<QString> reply = bus().call(call, QDBus::Block, 10000);
    // A failed call gives an empty string, which parses to an empty array.
    return QJsonDocument::fromJson(reply.value().toUtf8()).array();
}

QJsonArray NotificationServer::calls(const QString &method) const
{
    QJsonArray matching;
    for (const QJsonValue &call : calls())
        if (call[QStringLiteral("method")].toString() == method)
            matching.append(call);
    return matching;
}

void NotificationServer::emitSignal(const QString &name, uint id, const QString &argument) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_serverName, QStringLiteral("/control"),
                                                       QStringLiteral("org.quorvel.test.NotificationServer"),
                                                       QStringLiteral("Emit"));
    // The control method takes its arguments in this order: string, unsigned integer, string.
    call << name << id << argument;
    bus().call(call, QDBus::Block, 10000);
}

QProcessEnvironment NotificationServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the desktop's session bus address, so programs started with this environment
    // connect to the private bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return environment;
}

int NotificationServer::runOnBus(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    // Standard output is captured only when the caller wants it; otherwise it passes through to
    // the test's own output, as standard error does either way.
    process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started, so that gives -1 just as running past 30
    // seconds does, and the output is left untouched.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // A crash has no meaningful exit code and is reported as -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace quorvel::test
