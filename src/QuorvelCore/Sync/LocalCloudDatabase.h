#pragma once

#include "QuorvelCore/Sync/SyncDatabase.h"
#include "QuorvelShared/Sync/AlertSubscription.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvel {

class LocalCloudStore;

// One record as the store holds it. `payload` is nothing when the sealed value doesn't open
// with the store's key: such a record is no record to act on.
struct SyncStoredRecord {
    QString name;
    QString type;
    std::optional<QByteArray> payload;
    QDateTime createdAt;
    QDateTime modifiedAt;

    friend bool operator==(const SyncStoredRecord &, const SyncStoredRecord &) = default;
};

// One page of a zone's changes since a token: the records written and the names deleted
// after it, in the order they were written. `token` marks the end of this page; read on
// from it while `moreComing`, and keep the last one for the next read.
struct SyncZoneChanges {
    QList<SyncStoredRecord> records;
    QStringList deletedNames;
    QByteArray token;
    bool moreComing = false;
};

// The shared records in a private folder of the user's on this computer: an SQLite file,
// records.sqlite, in WAL mode, which the application and the command-line modes share.
// Every payload is sealed (XChaCha20-Poly1305) under a 32-byte key that lives in the
// keyring, made by the first writer; the store keeps only the key's fingerprint.
//
// The folder must be the user's own, not a link, closed to group and others (made so when
// missing), checked again at every call; anything else leaves the store unavailable and
// nothing is read or written there. After each write the log is folded into the file, and
// the connection closes whenever no call waits, so the folder at rest holds records.sqlite
// and the change-feed alone. After each write the file change-feed in the folder is
// rewritten in place with the new change sequence, so another process can watch it.
//
// Each object owns one worker thread with its own connection; operations run there one
// after another, in call order, and their futures finish there.
class LocalCloudDatabase : public SyncDatabase {
public:
    // How long a write waits for another process's lock before failing with zoneBusy.
    static constexpr std::chrono::milliseconds defaultBusyTimeout {10'000};

    // `containerID` is the application's id; the key lives in the keyring under
    // keyringService(containerID) and the store's id.
    LocalCloudDatabase(
        const QString &folder, const QString &containerID, std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    // Waits for the operations in flight.
    ~LocalCloudDatabase() override;
    LocalCloudDatabase(const LocalCloudDatabase &) = delete;
    LocalCloudDatabase &operator=(const LocalCloudDatabase &) = delete;

    static QString keyringService(const QString &containerID);
    // The file that a committed write rewrites, in `folder`.
    static QString changeFeedName();
    // The largest sealed payload a record may have (1 MB).
    static constexpr qsizetype maxSealedPayloadSize = 1024 * 1024;

    QString folder() const { return m_folder; }
    // The sentence of every call refused because the folder or its file is open to others.
    static QString notPrivateText();

    QFuture<std::optional<QString>> unavailableReason() override;
    QFuture<SyncResult> save(const QList<SyncRecord> &records) override;
    QFuture<SyncResult> deleteRecords(const QStringList &names) override;
    QFuture<Expected<bool, SyncError>> iPhoneWantsAlerts() override;
    QFuture<SyncResult> deleteAll() override;

    // The zone's changes after `token` (all of them for an empty token), at most
    // `pageSize` a page. An unreadable token, one of another store or one from before the
    // zone was made again fails with changeTokenExpired; a missing zone with zoneNotFound.
    QFuture<Expected<SyncZoneChanges, SyncError>> zoneChanges(const QByteArray &token, int pageSize = 400);
    // One record by name; unknownItem when there is none.
    QFuture<Expected<SyncStoredRecord, SyncError>> record(const QString &name);

    // Subscriptions by id: saving replaces one of the same id; deleting a missing one fails
    // with unknownItem; fetching a missing one gives nothing.
    QFuture<SyncResult> saveSubscription(const AlertSubscription &subscription);
    QFuture<Expected<std::optional<AlertSubscription>, SyncError>> subscription(const QString &id);
    QFuture<SyncResult> deleteSubscription(const QString &id);

    // The store's id, made with its file: the keyring account of its key.
    QFuture<Expected<QString, SyncError>> storeID();

    // The number of records in each save transaction this object committed, oldest first.
    QList<int> committedSaveBatches() const;

private:
    template<typename Function> auto onWorker(Function function);

    QString m_folder;
    std::shared_ptr<LocalCloudStore> m_store;
    QThreadPool m_worker;
    // Calls made and not yet over.
    QAtomicInt m_calls;
};

} // namespace quorvel
