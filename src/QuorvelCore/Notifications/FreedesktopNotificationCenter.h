#pragma once

#include "QuorvelCore/Notifications/NotificationCenter.h"
#include "QuorvelShared/Foundation/DebounceTimer.h"
#include "QuorvelShared/Foundation/WallClockTimer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QFuture>
#include <QHash>
#include <QMap>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

class QDBusServiceWatcher;
class QTimeZone;

namespace quorvel {

// The notification centre over the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Requests wait in
// notifications.json until their minute, which one wall-clock alarm waits for; then
// they are shown with Notify and count as delivered. Answers count only from the
// server that showed them, for notifications this centre delivered. Nothing waits for
// the server: every call to it is asynchronous. GUI thread.
class FreedesktopNotificationCenter final : public NotificationCenter, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char *serviceName = "org.freedesktop.Notifications";
    static constexpr std::chrono::milliseconds saveDelay {500};

    struct Options {
        // The application's id: the icon and the desktop entry of every notification.
        QString appID;
        // Where notifications.json lives; empty keeps requests for this run only.
        QString dataFolder;
        // Absent: the session bus, first reached by start().
        std::optional<QDBusConnection> bus;
        // Absent: the real wall clock.
        std::unique_ptr<WallClockAlarm> alarm;
        // Coalesces the writes of the file; absent: a QTimer of saveDelay.
        std::unique_ptr<DebounceTimer> saveTimer;
    };

    explicit FreedesktopNotificationCenter(Options options, QObject *parent = nullptr);
    // Writes what waits to be written (flush()).
    ~FreedesktopNotificationCenter() override;

    // Reads the stored requests on a worker thread; then, back on this thread, starts
    // listening to the server, shows once, in order, what came due while the application
    // was closed, waits for the next and says ready(). Until then nothing reaches the bus
    // (the application calls it after its first paint).
    void start();

    // Before start() without a bus given, usable while it may yet be.
    bool isUsable() const override;
    bool isReady() const override { return m_ready && isUsable(); }
    void setCategories(const QList<NotificationCategory> &categories) override;
    void requestAuthorization() override {}
    QList<NotificationRequest> pendingRequests(const QString &prefix = {}) const override;
    void removePendingRequests(const QStringList &identifiers) override;
    QStringList deliveredIdentifiers(const QString &prefix = {}) const override;
    void removeDeliveredNotifications(const QStringList &identifiers) override;
    bool add(const NotificationRequest &request) override;

    // Starts writing the stored requests when they changed: the file is written on a
    // worker thread from a copy taken now, one write at a time; a change during a write is
    // written after it.
    void save();
    // Waits for a write under way and writes what changed since, on this thread.
    void flush();
    QString storeFile() const;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);
    void onActivationToken(uint id, const QString &token);

private:
    struct Pending {
        NotificationRequest request;
        qint64 minute = 0; // the trigger's local minute, counted from the Julian day 0
    };
    struct Delivered {
        NotificationRequest request;
        quint64 serial = 0;
        std::optional<uint> serverID;
        QString owner;
    };

    using Loaded = std::optional<QList<NotificationRequest>>;
    // Reads the stored requests (any thread): nothing when there is no file or it can't
    // be read; a damaged file is set aside.
    static Loaded load(const QString &file);
    void install(const Loaded &loaded);
    void listen();
    static qint64 dueOf(const NotificationRequest &request, const QTimeZone &zone);
    void insertPending(const NotificationRequest &request);
    void erasePending(const QString &identifier);
    void schedule();
    void fireDue();
    void clockChanged();
    void deliver(const NotificationRequest &request);
    void askCapabilities();
    void notify(const QString &identifier);
    void close(uint serverID);
    void ownerChanged(const QString &owner);
    bool fromOwner();
    void changed();
    QList<NotificationRequest> storedRequests() const;

    Options m_options;
    bool m_started = false;
    bool m_ready = false;
    bool m_installed = false;
    bool m_dirty = false;
    QFuture<Loaded> m_loading;
    QFuture<void> m_writing;
    QHash<QString, NotificationCategory> m_categories;
    QMap<QString, Pending> m_pending;
    // The requests by their local minute. Local time orders them as their instants do (a
    // skipped hour gives the end of the gap, a repeated one its first instant), so only
    // the earliest is converted, and a zone change only re-arms.
    std::set<std::pair<qint64, QString>> m_schedule;
    std::optional<qint64> m_armedFor;
    QHash<QString, Delivered> m_delivered;
    quint64 m_serial = 0;
    // The server: its unique name, what it can do (once asked), and the notifications
    // waiting for that answer.
    QString m_owner;
    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    QStringList m_waitingForCapabilities;
    QHash<uint, QByteArray> m_tokens;
    QDBusServiceWatcher *m_watcher = nullptr;
};

} // namespace quorvel
