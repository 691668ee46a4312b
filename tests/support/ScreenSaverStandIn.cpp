#include "support/ScreenSaverStandIn.h"



namespace quorvel::test {

namespace {

QString screenSaverConnectionName()
{
    static std::atomic<int> count = 0;
    return QStringLiteral("quorvel-test-screen-saver-%1").arg(++count);
}

} // namespace

ScreenSaverStandIn::ScreenSaverStandIn()
    : m_connectionName(screenSaverConnectionName()),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    m_thread.start();
    m_service = new ScreenSaverStandInService(m_values);
    m_service->moveToThread(&m_thread);
    if (!m_bus.isConnected()) {
        m_problem = QStringLiteral("No session bus: run the test inside scripts/private-session (%1)")
                        .arg(m_bus.lastError().message());
        return;
    }
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), m_service, QDBusConnection::ExportAllSlots)) {
        m_problem = QStringLiteral("The object path is taken: %1").arg(m_bus.lastError().message());
        return;
    }
    if (!m_bus.registerService(QString::fromLatin1(serviceName))) {
        m_problem = QStringLiteral("Another screen saver owns the name: run the test inside scripts/private-session");
        return;
    }
    m_registered = true;
}

ScreenSaverStandIn::~ScreenSaverStandIn()
{
    if (m_registered)
        m_bus.unregisterService(QString::fromLatin1(serviceName));
    m_bus.unregisterObject(QString::fromLatin1(objectPath));
    QDBusConnection::disconnectFromBus(m_connectionName);
    QMetaObject::invokeMethod(m_service, &QObject::deleteLater);
    m_thread.quit();
    // The thread must have ended before the members go: destroying a running QThread aborts the
    // program.
    m_thread.wait();
}

bool ScreenSaverStandInService::GetActive()
{
    ++m_values.calls;
    return m_values.active;
}

uint ScreenSaverStandInService::GetSessionIdleTime()
{
    ++m_values.calls;
    return m_values.idleSeconds;
}

} // namespace quorvel::test
