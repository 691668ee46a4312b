#include "support/FileManagerStandIn.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDesktopServices>

#include <atomic>

namespace quorvel::test {

namespace {

QString standInConnectionName()
{
    static std::atomic<int> count = 0;
    return QStringLiteral("quorvel-test-file-manager-%1").arg(++count);
}

} // namespace

FileManagerStandIn::FileManagerStandIn()
    : m_connectionName(standInConnectionName()),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    if (!m_bus.isConnected()) {
        m_problem = QStringLiteral("No session bus: run the test inside scripts/private-session (%1)")
                        .arg(m_bus.lastError().message());
        return;
    }
    // The object comes before the name, so a caller who sees the name owned also finds the object
    // there.
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAllSlots)) {
        m_problem = QStringLiteral("The object path is taken: %1").arg(m_bus.lastError().message());
        return;
    }
    if (!m_bus.registerService(QString::fromLatin1(serviceName))) {
        m_problem = QStringLiteral("Another file manager owns the name: run the test inside scripts/private-session");
        return;
    }
    m_registered = true;
}

FileManagerStandIn::~FileManagerStandIn()
{
    // Only a name this connection took is given back; after a failed start it may belong to
    // another process.
    if (m_registered)
        m_bus.unregisterService(QString::fromLatin1(serviceName));
    m_bus.unregisterObject(QString::fromLatin1(objectPath));
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FileManagerStandIn::ShowItems(const QStringList &uris, const QString &startupId)
{
    // The call is recorded and the signal emitted even when the caller gets an error, so a test
    // can wait for failed calls too.
    m_calls.append({uris, startupId});
    if (!m_failure.isEmpty())
        sendErrorReply(m_failure, QStringLiteral("The items cannot be shown"));
    emit showItemsCalled();
}

// Returns an empty text when nobody owns the name and the bus does not list it as one it can
// start.
QString NoFileManager::problem() const
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return QStringLiteral("No session bus: run the test inside scripts/private-session");
    const QString name = QString::fromLatin1(FileManagerStandIn::serviceName);
    if (bus->isServiceRegistered(name))
        return QStringLiteral("A file manager owns the name: run the test inside scripts/private-session");
    // A name without an owner can still be activatable: the bus would start its program on the
    // first call. If the list cannot be had, the name passes.
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    if (activatable.isValid() && activatable.value().contains(name))
        return QStringLiteral("The bus would start a real file manager for the name");
    return {};
}

OpenedUrls::OpenedUrls(const QStringList &schemes) : m_schemes(schemes)
{
    // From here on QDesktopServices::openUrl hands URLs of this scheme to the open slot instead of
    // the desktop.
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedUrls::~OpenedUrls()
{
    // The handlers are taken back before the object they point to is gone.
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace quorvel::test
