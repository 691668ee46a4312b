/*
 * Asks the desktop's file manager over D-Bus to select the file, and opens the holding folder when
 * there is no session bus or the call fails. The call runs asynchronously, with a watcher that
 * outlives the function and deletes itself.
 */
#include "Quorvel/Shell/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace quorvel {

void showInFileManager(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}
         << QString::fromLocal8Bit(qgetenv("XDG_ACTIVATION_TOKEN"));
    // Without an answer within 5000 ms the call ends in an error, which leads to the fallback.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder] {
        if (QDBusPendingReply<>(*watcher).isError())
            QDesktopServices::openUrl(folder);
        // Deleted later, because this handler runs inside the watcher's own signal.
        watcher->deleteLater();
    });
}

} // namespace quorvel
