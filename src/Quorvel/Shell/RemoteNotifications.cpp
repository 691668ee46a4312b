#include "Quorvel/Shell/RemoteNotifications.h"

#include "Quorvel/Shell/AppDelegate.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>

namespace quorvel {

namespace {

QPointer<RemoteNotifications> &remoteNotificationsShared()
{
    static QPointer<RemoteNotifications> shared;
    return shared;
}

} // namespace

RemoteNotifications::RemoteNotifications(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_coalesce(new QTimer(this))
{
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(coalescing);
    connect(m_coalesce, &QTimer::timeout, this, &RemoteNotifications::deliver);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &RemoteNotifications::changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RemoteNotifications::changed);
}

void RemoteNotifications::registerForRemoteNotifications(const QString &folder)
{
    QPointer<RemoteNotifications> &shared = remoteNotificationsShared();
    if (!shared) {
        // Owned by the application object, so it ends with it; without one it lives on.
        shared = new RemoteNotifications(QCoreApplication::instance());
    }
    if (shared->m_folder != folder)
        shared->watch(folder);
}

RemoteNotifications *RemoteNotifications::shared()
{
    return remoteNotificationsShared();
}

void RemoteNotifications::watch(const QString &folder)
{
    m_folder = folder;
    takeUpFeed();
}

bool RemoteNotifications::takeUpFeed()
{
    // The feed when it exists, else its folder, else the folder that will hold that folder.
    const QString feed = QDir(m_folder).filePath(LocalCloudDatabase::changeFeedName());
    QString target;
    if (QFileInfo(feed).isFile())
        target = feed;
    else if (QFileInfo(m_folder).isDir())
        target = m_folder;
    else if (const QString parent = QFileInfo(m_folder).absolutePath(); QFileInfo(parent).isDir())
        target = parent;
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (watched != QStringList {target}) {
        if (!watched.isEmpty())
            m_watcher->removePaths(watched);
        if (!target.isEmpty())
            m_watcher->addPath(target);
    }
    return target == feed;
}

void RemoteNotifications::changed()
{
    // A change of a folder alone is no commit; the feed appearing or changing is.
    if (takeUpFeed() && !m_coalesce->isActive())
        m_coalesce->start();
}

void RemoteNotifications::deliver()
{
    ++m_delivered;
    if (AppDelegate *delegate = AppDelegate::shared())
        delegate->applicationDidReceiveRemoteNotification();
}

} // namespace quorvel
