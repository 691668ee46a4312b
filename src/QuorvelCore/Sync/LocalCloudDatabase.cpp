/*
 * Puts each store operation on a single worker thread and gives the caller a future for its
 * result. The public calls copy their arguments into a lambda and pass it to onWorker, which runs
 * the lambda against the shared store and keeps a count of open calls to decide when the store may
 * rest. Saves and deletes are cut into batches, and a save makes the zone when it is missing. The
 * list of committed batch sizes is the exception: it is read directly on the caller's thread.
 */
#include "QuorvelCore/Sync/LocalCloudDatabase.h"

#include "QuorvelCore/Sync/LocalCloudStore.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "QuorvelCore/Async/Async.h"

#include <span>

namespace quorvel {

namespace {

// Saves in batches, one transaction each, stopping at the first failure.
SyncResult localCloudSaveInBatches(LocalCloudStore &store, const QList<SyncRecord> &records)
{
    const std::span<const SyncRecord> all(records.constData(), size_t(records.size()));
    // With a batchSize of B, 2B + 1 records go out as B, B and 1. An empty list never enters the
    // loop and counts as success.
    for (size_t start = 0; start < all.size(); start += SyncDatabase::batchSize) {
        const size_t count = std::min(all.size() - start, size_t(SyncDatabase::batchSize));
        // Batches committed before a failure stay in the store, so a failed result can still mean
        // a partial save.
        if (SyncResult saved = store.saveBatch(SyncSchema::zoneName(), all.subspan(start, count)); !saved)
            return saved;
    }
    return {};
}

} // namespace

LocalCloudDatabase::LocalCloudDatabase(
    const QString &folder, const QString &containerID, std::chrono::milliseconds busyTimeout)
    : m_folder(folder)
    , m_store(std::make_shared<LocalCloudStore>(folder, keyringService(containerID), busyTimeout))
{
    // One thread that stays: the connection and the key live on it while the object does.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_worker.setObjectName(QStringLiteral("LocalCloudDatabase"));
}

LocalCloudDatabase::~LocalCloudDatabase()
{
    // Queued calls lower m_calls through `this`, so the members must stay alive until the last one
    // is over.
    m_worker.waitForDone();
    // Closed on this thread once the worker has finished with it.
    m_store.reset();
}

QString LocalCloudDatabase::keyringService(const QString &containerID)
{
    // The key is looked up under this name: with another suffix, payloads already sealed would no
    // longer find their key.
    return containerID + QStringLiteral(".sync");
}

QString LocalCloudDatabase::changeFeedName()
{
    return QStringLiteral("change-feed");
}

// The return type is deduced from the body, so this definition must stay above its first caller.
template<typename Function> auto LocalCloudDatabase::onWorker(Function function)
{
    // Counted on the calling thread before queueing, so the worker sees calls that still wait.
    // With two calls open, the first to end reads 2 and leaves the store open; the second reads 1
    // and rests it.
    m_calls.fetchAndAddOrdered(1);
    // The destructor waits for the worker, so `this` outlives every call.
    return async::runInTurn(m_worker, [this, store = m_store, function = std::move(function)] {
        auto result = function(*store);
        // The last call of a run leaves the folder at rest; a call made meanwhile opens it again.
        if (m_calls.fetchAndSubOrdered(1) == 1)
            store->rest();
        return result;
    });
}

QString LocalCloudDatabase::notPrivateText()
{
    return QStringLiteral("The sync folder isn’t private to you on this computer.");
}

QFuture<std::optional<QString>> LocalCloudDatabase::unavailableReason()
{
    return onWorker([](LocalCloudStore &store) { return store.unavailableReason(); });
}

QFuture<SyncResult> LocalCloudDatabase::save(const QList<SyncRecord> &records)
{
    return onWorker([records](LocalCloudStore &store) -> SyncResult {
        // An empty save succeeds without making a zone.
        if (records.isEmpty())
            return {};
        SyncResult saved = localCloudSaveInBatches(store, records);
        if (saved || saved.error().code != SyncError::zoneNotFound)
            return saved;
        // The zone is made by the first save that finds it missing, and the whole list
        // saved again, once.
        if (SyncResult zone = store.createZone(SyncSchema::zoneName()); !zone)
            return zone;
        // Starts from the first record again, because the zone may have vanished after some
        // batches were committed. A second zoneNotFound goes to the caller.
        return localCloudSaveInBatches(store, records);
    });
}

QFuture<SyncResult> LocalCloudDatabase::deleteRecords(const QStringList &names)
{
    return onWorker([names](LocalCloudStore &store) -> SyncResult {
        const std::span<const QString> all(names.constData(), size_t(names.size()));
        for (size_t start = 0; start < all.size(); start += batchSize) {
            const size_t count = std::min(all.size() - start, size_t(batchSize));
            // Unlike a save, a delete makes no zone: a failure is returned as it is.
            if (SyncResult deleted = store.deleteBatch(SyncSchema::zoneName(), all.subspan(start, count)); !deleted)
                return deleted;
        }
        return {};
    });
}

QFuture<Expected<bool, SyncError>> LocalCloudDatabase::iPhoneWantsAlerts()
{
    return onWorker([](LocalCloudStore &store) -> Expected<bool, SyncError> {
        const Expected<bool, SyncError> zone = store.zoneExists(SyncSchema::zoneName());
        // Passes on either the error or the plain false of a missing zone.
        if (!zone || !*zone)
            return zone;
        const Expected<std::optional<AlertSubscription>, SyncError> found
            = store.subscription(SyncSchema::alertSubscriptionID());
        if (!found)
            return unexpected(found.error());
        // Only the presence of the subscription counts, not its contents.
        return found->has_value();
    });
}

QFuture<SyncResult> LocalCloudDatabase::deleteAll()
{
    return onWorker([](LocalCloudStore &store) { return store.deleteZone(SyncSchema::zoneName()); });
}

QFuture<Expected<SyncZoneChanges, SyncError>> LocalCloudDatabase::zoneChanges(const QByteArray &token, int pageSize)
{
    // Each page is a separate queued call, so a save queued between two pages runs between them.
    return onWorker(
        [token, pageSize](LocalCloudStore &store) { return store.changes(SyncSchema::zoneName(), token, pageSize); });
}

QFuture<Expected<SyncStoredRecord, SyncError>> LocalCloudDatabase::record(const QString &name)
{
    return onWorker([name](LocalCloudStore &store) { return store.record(SyncSchema::zoneName(), name); });
}

QFuture<SyncResult> LocalCloudDatabase::saveSubscription(const AlertSubscription &subscription)
{
    return onWorker([subscription](LocalCloudStore &store) { return store.saveSubscription(subscription); });
}

QFuture<Expected<std::optional<AlertSubscription>, SyncError>> LocalCloudDatabase::subscription(const QString &id)
{
    return onWorker([id](LocalCloudStore &store) { return store.subscription(id); });
}

QFuture<SyncResult> LocalCloudDatabase::deleteSubscription(const QString &id)
{
    return onWorker([id](LocalCloudStore &store) { return store.deleteSubscription(id); });
}

QFuture<Expected<QString, SyncError>> LocalCloudDatabase::storeID()
{
    return onWorker([](LocalCloudStore &store) { return store.storeID(); });
}

QList<int> LocalCloudDatabase::committedSaveBatches() const
{
    // Doesn't wait for the worker, so saves still queued are not in the list; let their futures
    // finish first.
    return m_store->committedSaveBatches();
}

} // namespace quorvel
