#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QFileSystemWatcher;
class QTimer;

namespace quorvel {

// The wake-ups of the command inbox: the record store rewrites its change feed in place
// after every committed write (its own, the phone-command tool's, another process's), and a
// change of that file asks the application delegate to fetch, coalesced over `coalescing`.
// Until the feed exists its folder (or the folder above, until that exists) is watched, and
// the feed taken up once it appears.
//
// One per process, on the GUI thread, made by the first registration and kept until the
// application object ends; registering again for the same folder changes nothing.
class RemoteNotifications : public QObject {
public:
    static constexpr std::chrono::milliseconds coalescing {100};

    // Watches the change feed of the store in `folder` for the rest of the process (a
    // registration for another folder moves the watch there).
    static void registerForRemoteNotifications(const QString &folder);
    // The process's watcher, if one was registered.
    static RemoteNotifications *shared();

    QString folder() const { return m_folder; }
    // How many wake-ups were handed to the delegate.
    qint64 deliveredCount() const { return m_delivered; }

private:
    explicit RemoteNotifications(QObject *parent);
    void watch(const QString &folder);
    // Watches the feed when it exists, else the nearest folder that will hold it; true when
    // the feed is watched.
    bool takeUpFeed();
    void changed();
    void deliver();

    QString m_folder;
    QFileSystemWatcher *m_watcher;
    QTimer *m_coalesce;
    qint64 m_delivered = 0;
};

} // namespace quorvel
