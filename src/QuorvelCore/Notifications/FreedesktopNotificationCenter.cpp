/*
 * Holds notification requests until their local minute, hands them to the desktop's notification
 * server and matches the server's signals to what was shown. A request moves from m_pending, with
 * m_schedule as its index by time, to m_delivered, where it gains a server id once the Notify
 * reply arrives. Nothing is sent before start() has loaded the file and listen() has connected the
 * signals and set m_ready. Adding, removing or delivering a request marks m_dirty, and a delayed
 * write on a worker thread brings the file up to date. A server id counts only together with its
 * owner's bus name, since another server may use the same number.
 */
#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"

#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Notifications/NotificationStore.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/LocalTime.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(FreedesktopNotificationCenter::serviceName),
                                          notificationsPath, notificationsInterface, method);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(Options options, QObject *parent)
    : NotificationCenter(parent), m_options(std::move(options))
{
    if (!m_options.alarm)
        m_options.alarm = std::make_unique<WallClockTimer>();
    if (!m_options.saveTimer)
        m_options.saveTimer = std::make_unique<QtDebounceTimer>();
    m_options.alarm->setActions([this] { fireDue(); }, [this] { clockChanged(); });
    m_options.saveTimer->setAction([this] { save(); });
}

// The timer stops first, so no delayed save() can start; flush() then writes the outstanding
// changes on this thread.
FreedesktopNotificationCenter::~FreedesktopNotificationCenter()
{
    m_options.saveTimer->stop();
    flush();
}

// Without a bus the answer is yes until start() has run. From then on m_options.bus is set and its
// connection decides.
bool FreedesktopNotificationCenter::isUsable() const
{
    if (m_options.appID.isEmpty())
        return false;
    return m_options.bus ? m_options.bus->isConnected() : !m_started;
}

QString FreedesktopNotificationCenter::storeFile() const
{
    return m_options.dataFolder.isEmpty() ? QString()
                                          : QDir(m_options.dataFolder).filePath(QStringLiteral("notifications.json"));
}

void FreedesktopNotificationCenter::start()
{
    if (m_started || !isUsable())
        return;
    if (!m_options.bus)
        m_options.bus = QDBusConnection::sessionBus();
    m_started = true;
    // Asked again because the session bus has only now been tried; if it isn't connected, m_ready
    // stays false and nothing is scheduled.
    if (!isUsable())
        return;
    const QString file = storeFile();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        listen();
        return;
    }
    m_loading = QtConcurrent::run(&FreedesktopNotificationCenter::load, file);
    async::onFinished(m_loading, this, [this](const Loaded &loaded) {
        install(loaded);
        listen();
    });
}

// Runs once the stored requests are in, or at once when there is no file. Signals are connected
// before the owner is known; until m_owner is set, fromOwner() turns them away.
void FreedesktopNotificationCenter::listen()
{
    QDBusConnection &bus = *m_options.bus;
    const QString service = QString::fromLatin1(serviceName);
    // With the service's name, the bus library passes on only signals whose sender owns
    // the name at that moment; fromOwner() checks it once more.
    bus.connect(service, notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, notificationsPath, notificationsInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    bus.connect(service, notificationsPath, notificationsInterface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
    m_watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { ownerChanged(owner); });
    // A question to the bus itself, not to the server: the bus answers at once.
    if (QDBusConnectionInterface *busInterface = bus.interface())
        m_owner = busInterface->serviceOwner(service).value();

    // Has to be set before fireDue(), which returns early without it. Overdue requests are thus
    // already handed to deliver() when ready() is emitted.
    m_ready = true;
    fireDue();
    emit ready();
}

FreedesktopNotificationCenter::Loaded FreedesktopNotificationCenter::load(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning("notifications: cannot read %s", qPrintable(file));
        return std::nullopt;
    }
    QString error;
    Loaded requests = readNotificationRequests(in.readAll(), &error);
    if (!requests) {
        // A damaged file is set aside rather than overwritten by the next write.
        qWarning("notifications: %s: %s", qPrintable(file), qPrintable(error));
        // QFile::rename doesn't replace an existing file, so an earlier damaged copy has to go
        // first.
        QFile::remove(file + QStringLiteral(".damaged"));
        QFile::rename(file, file + QStringLiteral(".damaged"));
    }
    return requests;
}

// Both the load's completion and flush() can get here with the same result. The first call wins,
// even when nothing was loaded, so requests erased since then aren't brought back by a second one.
void FreedesktopNotificationCenter::install(const Loaded &loaded)
{
    if (std::exchange(m_installed, true) || !loaded)
        return;
    // A request added meanwhile is newer than the stored one.
    for (const NotificationRequest &request : *loaded)
        if (!m_pending.contains(request.identifier))
            insertPending(request);
}

namespace {

// Works on its arguments alone and touches no member, so save() can run it on a worker while
// flush() calls it directly.
void writeNotificationRequests(const QString &folder, const QString &file, const QList<NotificationRequest> &requests)
{
    QDir().mkpath(folder);
    if (const auto written = writeFileAtomically(file, notificationRequestsJson(requests)); !written)
        qWarning("notifications: %s", qPrintable(written.error()));
}

} // namespace

QList<NotificationRequest> FreedesktopNotificationCenter::storedRequests() const
{
    QList<NotificationRequest> requests;
    requests.reserve(m_pending.size());
    for (const Pending &pending : m_pending)
        requests.append(pending.request);
    return requests;
}

void FreedesktopNotificationCenter::save()
{
    // A change during a write stays marked, and the write's end saves it; nothing is
    // written before the stored requests are in.
    if (!m_dirty || m_writing.isRunning() || m_loading.isRunning())
        return;
    // Cleared before the copy is taken, so a change made while the worker writes marks it again
    // and the save() at the end of the write picks it up. Without a data folder the mark is simply
    // dropped.
    m_dirty = false;
    const QString file = storeFile();
    if (file.isEmpty())
        return;
    m_writing = QtConcurrent::run(writeNotificationRequests, m_options.dataFolder, file, storedRequests());
    async::onFinished(m_writing, this, [this] { save(); });
}

void FreedesktopNotificationCenter::flush()
{
    // Going before the load has come back: what it read is kept with the changes.
    m_loading.waitForFinished();
    // When no load was ever started the future holds no result, and asking for one would be
    // invalid.
    if (m_loading.resultCount() > 0)
        install(m_loading.result());
    // Two writes must not overlap: the worker's older copy could otherwise land after the newer
    // one written below.
    m_writing.waitForFinished();
    if (!m_dirty)
        return;
    m_dirty = false;
    if (const QString file = storeFile(); !file.isEmpty())
        writeNotificationRequests(m_options.dataFolder, file, storedRequests());
}

// A running timer is left alone rather than restarted, so a steady stream of changes can't keep
// putting off the write; the delay counts from the first change.
void FreedesktopNotificationCenter::changed()
{
    m_dirty = true;
    if (!m_options.saveTimer->isActive())
        m_options.saveTimer->start(saveDelay);
}

// A date and time that localDateTime() can't place gets the smallest value. It then counts as
// overdue and is delivered, instead of holding up the requests behind it in m_schedule.
qint64 FreedesktopNotificationCenter::dueOf(const NotificationRequest &request, const QTimeZone &zone)
{
    const std::optional<QDateTime> due = localDateTime(request.date, request.time, zone);
    return due ? due->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Keeps m_pending and m_schedule in step: each pending request has exactly one schedule entry,
// under the minute stored with it. For 1 January 2000, 09:30, that is 2451545 * 1440 + 570 =
// 3530225370. The old entry is erased first, because a replacement at another minute would
// otherwise leave a stale pair behind.
void FreedesktopNotificationCenter::insertPending(const NotificationRequest &request)
{
    erasePending(request.identifier);
    const qint64 minute = request.date.toJulianDay() * 1440 + request.time.msecsSinceStartOfDay() / 60000;
    m_pending.insert(request.identifier, Pending {request, minute});
    m_schedule.emplace(minute, request.identifier);
}

void FreedesktopNotificationCenter::erasePending(const QString &identifier)
{
    const auto found = m_pending.constFind(identifier);
    if (found == m_pending.cend())
        return;
    // The schedule entry goes first, as its key needs the minute held in the pending entry.
    m_schedule.erase({found->minute, identifier});
    m_pending.erase(found);
}

// Arms the one alarm for the earliest request. It has to follow every change to the pending set;
// before m_ready it does nothing, and the fireDue() in listen() catches up.
void FreedesktopNotificationCenter::schedule()
{
    if (!m_ready)
        return;
    if (m_schedule.empty()) {
        if (m_armedFor)
            m_options.alarm->stop();
        m_armedFor.reset();
        return;
    }
    const qint64 earliest = dueOf(m_pending.value(m_schedule.begin()->second).request, userTimeZone());
    // The alarm already waits for this instant, so adding a later request doesn't restart it.
    if (m_armedFor == earliest)
        return;
    m_armedFor = earliest;
    m_options.alarm->startAt(QDateTime::fromMSecsSinceEpoch(earliest, Qt::UTC));
}

void FreedesktopNotificationCenter::fireDue()
{
    // Forgets the armed instant, so that schedule() arms the alarm anew even if the earliest
    // request still falls at the same one.
    m_armedFor.reset();
    if (!m_ready)
        return;
    const qint64 now = m_options.alarm->now().toMSecsSinceEpoch();
    const QTimeZone zone = userTimeZone();
    QList<NotificationRequest> due;
    while (!m_schedule.empty()) {
        const QString identifier = m_schedule.begin()->second;
        const NotificationRequest request = m_pending.value(identifier).request;
        // The schedule is in time order, so the first request still ahead ends the search. One due
        // exactly now is taken.
        if (dueOf(request, zone) > now)
            break;
        due.append(request);
        erasePending(identifier);
    }
    // The due requests have all left the pending set before the first is delivered, so the next
    // write no longer contains them and a later start doesn't show them again.
    if (!due.isEmpty())
        changed();
    for (const NotificationRequest &request : due)
        deliver(request);
    schedule();
}

// A request for 09:00 falls at 07:00 UTC in a zone two hours ahead, but at 08:00 UTC in one an
// hour ahead. Whatever the change made due is delivered, and the alarm is set again for the rest.
void FreedesktopNotificationCenter::clockChanged()
{
    // The zone may be another: the earliest minute falls at another instant now.
    fireDue();
}

// Requests carry only a category's identifier, and notify() looks it up when sending, so new
// categories also apply to requests already waiting. Of two with the same identifier the later one
// stays.
void FreedesktopNotificationCenter::setCategories(const QList<NotificationCategory> &categories)
{
    m_categories.clear();
    for (const NotificationCategory &category : categories)
        m_categories.insert(category.identifier, category);
}

QList<NotificationRequest> FreedesktopNotificationCenter::pendingRequests(const QString &prefix) const
{
    QList<NotificationRequest> requests;
    // The map is sorted by identifier, so those sharing a prefix stand together: the walk starts
    // at the first and stops at the first that differs.
    for (auto it = m_pending.lowerBound(prefix); it != m_pending.cend() && it.key().startsWith(prefix); ++it)
        requests.append(it->request);
    return requests;
}

void FreedesktopNotificationCenter::removePendingRequests(const QStringList &identifiers)
{
    bool removed = false;
    for (const QString &identifier : identifiers) {
        removed |= m_pending.contains(identifier);
        erasePending(identifier);
    }
    // Unknown identifiers change nothing, so neither the file nor the alarm is touched for them.
    if (!removed)
        return;
    changed();
    schedule();
}

// The hash has no order, so every entry is checked and the result comes in no particular order.
QStringList FreedesktopNotificationCenter::deliveredIdentifiers(const QString &prefix) const
{
    QStringList identifiers;
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it)
        if (it.key().startsWith(prefix))
            identifiers.append(it.key());
    return identifiers;
}

void FreedesktopNotificationCenter::removeDeliveredNotifications(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers) {
        // For an unknown identifier this gives an empty entry without a server id, so nothing is
        // closed.
        const Delivered delivered = m_delivered.take(identifier);
        // One still waiting for its id is closed when the id comes (notify()).
        if (delivered.serverID && delivered.owner == m_owner)
            close(*delivered.serverID);
    }
}

bool FreedesktopNotificationCenter::add(const NotificationRequest &request)
{
    if (!isUsable() || request.identifier.isEmpty() || !request.date.isValid() || !request.time.isValid())
        return false;
    NotificationRequest kept = request;
    // Drops the seconds, so 09:30:45 comes due at 09:30:00 and the stored time agrees with the
    // minute in the schedule.
    kept.time = QTime(request.time.hour(), request.time.minute());
    insertPending(kept);
    changed();
    schedule();
    return true;
}

// Replaces an earlier notification of the same identifier. If that one has no server id yet, its
// reply will find a newer serial and close it then.
void FreedesktopNotificationCenter::deliver(const NotificationRequest &request)
{
    if (const auto old = m_delivered.constFind(request.identifier); old != m_delivered.cend())
        if (old->serverID && old->owner == m_owner)
            close(*old->serverID);
    m_delivered.insert(request.identifier, Delivered {request, ++m_serial, std::nullopt, QString()});
    if (m_capabilities) {
        notify(request.identifier);
        return;
    }
    // Until the server's capabilities are known the identifier waits here; the reply to
    // askCapabilities() sends all that have gathered.
    m_waitingForCapabilities.append(request.identifier);
    askCapabilities();
}

void FreedesktopNotificationCenter::askCapabilities()
{
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    auto *watcher = new QDBusPendingCallWatcher(m_options.bus->asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *call;
        // No server answers: the notifications are sent all the same and fail, which
        // counts as delivered.
        m_capabilities = reply.isError() ? QStringList() : reply.value();
        const QStringList waiting = std::exchange(m_waitingForCapabilities, {});
        for (const QString &identifier : waiting)
            notify(identifier);
    });
}

void FreedesktopNotificationCenter::notify(const QString &identifier)
{
    // The notification may have been removed while it waited for the capabilities.
    const auto found = m_delivered.constFind(identifier);
    if (found == m_delivered.cend())
        return;
    const NotificationRequest &request = found->request;
    const QStringList capabilities = m_capabilities.value_or(QStringList());
    // The list alternates keys and titles: a category with the action done, titled Done, gives
    // done, Done, default, Open. The key comes back through onActionInvoked().
    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions"))) {
        for (const NotificationAction &action : m_categories.value(request.categoryIdentifier).actions)
            actions << action.identifier << action.title;
        actions << QStringLiteral("default") << QStringLiteral("Open");
    }
    const QVariantMap hints {
        {QStringLiteral("desktop-entry"), m_options.appID},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
    };
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // The application name is the last section of the id, so org.example.App gives App. The first
    // 0 asks for a new notification rather than replacing one, and the last 0 for no expiry. The
    // body is escaped when the server reads markup, so that a "<" in it shows as itself.
    call << m_options.appID.section(QLatin1Char('.'), -1) << uint(0) << m_options.appID << request.title
         << (capabilities.contains(QStringLiteral("body-markup")) ? request.body.toHtmlEscaped() : request.body)
         << actions << hints << int(0);
    auto *watcher = new QDBusPendingCallWatcher(m_options.bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier, serial = found->serial](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                const QDBusPendingReply<uint> reply = *pending;
                if (reply.isError())
                    return; // counts as delivered all the same
                const QString sender = reply.reply().service();
                const auto entry = m_delivered.find(identifier);
                // The serial tells two deliveries of one identifier apart. If 7 was replaced by 8
                // before its reply came, the id belongs to the old notification, which is closed,
                // and the entry for 8 is left alone.
                if (entry == m_delivered.end() || entry->serial != serial) {
                    // Withdrawn while the server was showing it.
                    if (sender == m_owner)
                        close(reply.value());
                    return;
                }
                // Id and sender are kept as a pair; if the server has changed meanwhile, the owner
                // no longer matches m_owner and the id is ignored.
                entry->serverID = reply.value();
                entry->owner = sender;
            });
}

void FreedesktopNotificationCenter::close(uint serverID)
{
    QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
    call << serverID;
    m_options.bus->asyncCall(call);
}

void FreedesktopNotificationCenter::ownerChanged(const QString &owner)
{
    // Another server (or none): its ids mean other notifications, and it may show
    // other things. The bus is the same for the life of the connection, and unique
    // names are never reused on it, so the owner's name tells servers apart.
    m_owner = owner;
    m_capabilities.reset();
    m_tokens.clear();
    // The entries stay, so their identifiers still count as delivered, but they can no longer be
    // closed or answered.
    for (Delivered &delivered : m_delivered)
        delivered.serverID.reset();
}

// Holds only inside a slot called through D-Bus, where message() is the signal being handled. With
// no server known, nothing passes.
bool FreedesktopNotificationCenter::fromOwner()
{
    return calledFromDBus() && !m_owner.isEmpty() && message().service() == m_owner;
}

// The token arrives in a signal of its own and waits under the notification's id until
// onActionInvoked() takes it or onNotificationClosed() drops it.
void FreedesktopNotificationCenter::onActivationToken(uint id, const QString &token)
{
    if (fromOwner())
        m_tokens.insert(id, token.toUtf8());
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString &actionKey)
{
    if (!fromOwner())
        return;
    // Taken before the search, so a token for a notification that isn't ours doesn't linger.
    const QByteArray token = m_tokens.take(id);
    for (auto it = m_delivered.begin(); it != m_delivered.end(); ++it) {
        if (it->serverID != id || it->owner != m_owner)
            continue;
        // The answer copies the request before the entry is erased. The entry goes before the
        // signal is emitted, so a receiver that calls back into this centre finds it already gone,
        // and returning at once avoids using the erased iterator.
        const NotificationAnswer answer {it->request, actionKey, token};
        m_delivered.erase(it);
        close(id);
        emit answered(answer);
        return;
    }
}

// The reason is ignored: expired, dismissed or closed by a call, the notification is off the
// screen and its entry is forgotten. One already removed here matches nothing.
void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint)
{
    if (!fromOwner())
        return;
    m_tokens.remove(id);
    for (auto it = m_delivered.begin(); it != m_delivered.end(); ++it)
        if (it->serverID == id && it->owner == m_owner) {
            m_delivered.erase(it);
            return;
        }
}

} // namespace quorvel
