#pragma once

#include "QuorvelCore/Sync/LocalCloudDatabase.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <chrono>
#include <span>

struct sqlite3;

namespace quorvel {

// The synchronous side of LocalCloudDatabase: one SQLite connection and the sealing key,
// used from one thread at a time. The connection is opened on first use and opened again
// after a failure to open or a rest, so a folder made private later is taken up; while it is
// open, every call checks again that the folder is private.
class LocalCloudStore {
public:
    LocalCloudStore(QString folder, QString keyringService, std::chrono::milliseconds busyTimeout);
    ~LocalCloudStore();
    LocalCloudStore(const LocalCloudStore &) = delete;
    LocalCloudStore &operator=(const LocalCloudStore &) = delete;

    std::optional<QString> unavailableReason();

    // One write transaction each.
    SyncResult createZone(const QString &zone);
    // Saves every record it can; fails with the first record's failure (the others stay
    // saved) or, for a missing zone, saves none.
    SyncResult saveBatch(const QString &zone, std::span<const SyncRecord> records);
    SyncResult deleteBatch(const QString &zone, std::span<const QString> names);
    SyncResult deleteZone(const QString &zone);
    SyncResult saveSubscription(const AlertSubscription &subscription);
    SyncResult deleteSubscription(const QString &id);

    Expected<bool, SyncError> zoneExists(const QString &zone);
    Expected<SyncZoneChanges, SyncError> changes(const QString &zone, const QByteArray &token, int pageSize);
    Expected<SyncStoredRecord, SyncError> record(const QString &zone, const QString &name);
    Expected<std::optional<AlertSubscription>, SyncError> subscription(const QString &id);
    Expected<QString, SyncError> storeID();

    QList<int> committedSaveBatches() const;

    // Closes the connection, keeping the key: the next call opens it again. Called when no
    // call waits, so that the folder at rest holds records.sqlite without its log.
    void rest();

private:
    class Statement;
    class Transaction;

    SyncResult open();
    // The folder and the file are still the user's own and closed to others.
    SyncResult stillPrivate() const;
    void close();
    // Folds the write-ahead log into the file and empties it, after each committed write.
    void foldLog();
    SyncError sqliteError(int result) const;
    SyncResult execute(const char *sql);
    // Makes sure the loaded key is the one whose fingerprint the store holds, making and
    // recording one when the store has none and `mayCreate` (inside a write transaction).
    SyncResult checkKey(bool mayCreate);
    SyncResult loadKeyFromKeyring(bool mayCreate);
    QByteArray fingerprint() const;
    Expected<std::optional<QByteArray>, SyncError> storedFingerprint();
    Expected<qint64, SyncError> metaNumber(const char *key, qint64 fallback);
    SyncResult commitWrite(Transaction &transaction, qint64 sequence);
    SyncResult dropOldTombstones(qint64 now);
    QByteArray seal(const QString &zone, const SyncRecord &record) const;
    std::optional<QByteArray> unseal(
        const QString &zone, const QString &type, const QString &name, const QByteArray &sealed) const;
    void writeChangeFeed(qint64 sequence) const;

    QString m_folder;
    QString m_keyringService;
    std::chrono::milliseconds m_busyTimeout;
    sqlite3 *m_db = nullptr;
    QString m_storeID;
    // 32 bytes in guarded memory while loaded, wiped when freed.
    unsigned char *m_key = nullptr;
    mutable QMutex m_statsMutex;
    QList<int> m_saveBatches;
};

} // namespace quorvel
