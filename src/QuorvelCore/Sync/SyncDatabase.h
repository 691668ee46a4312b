#pragma once

#include "QuorvelCore/Sync/SyncRecord.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// A failure of the sync store, under the record-store error codes that callers tell apart.
struct SyncError {
    enum Code : int {
        // The store can't be used at all: not private, unreadable, or another key (the
        // description says which).
        internalError = 1,
        // The keyring is locked or unavailable.
        notAuthenticated = 9,
        // No record of that name.
        unknownItem = 11,
        // A change token from before the zone was made again or from another store.
        changeTokenExpired = 21,
        // Another process held the store's lock for longer than the busy time-out.
        zoneBusy = 23,
        // The disk that holds the store is full.
        quotaExceeded = 25,
        // The zone doesn't exist.
        zoneNotFound = 26,
        // One sealed record is larger than the store takes.
        limitExceeded = 27,
    };

    int code = internalError;
    // A sentence for the user; for a refused record it names the record.
    QString description;
    // The record a per-record failure belongs to; empty otherwise.
    QString recordName;

    friend bool operator==(const SyncError &, const SyncError &) = default;
};

using SyncResult = Expected<void, SyncError>;

// Where the sync service and the command inbox write and delete shared records: one zone,
// SyncSchema::zoneName(), in a store private to the user.
//
// Every operation runs off the calling thread and returns at once; its future finishes on
// a worker thread, so callers continue it with continueOn and a context they own. Calls
// are carried out one after another, in the order they were made.
class SyncDatabase {
public:
    // Records go to the store in batches of at most this many, one after another.
    static constexpr int batchSize = 200;

    virtual ~SyncDatabase() = default;

    // Nothing when the store can be used now; otherwise a sentence saying why not. Never fails.
    virtual QFuture<std::optional<QString>> unavailableReason() = 0;
    // Writes the records whole, replacing stored ones of the same name, in batches in list
    // order; each record of a batch succeeds or fails by itself, and the first failure
    // stops the save (earlier batches stay written). A missing zone is made and the whole
    // list saved once more. An empty list writes nothing and makes no zone.
    virtual QFuture<SyncResult> save(const QList<SyncRecord> &records) = 0;
    // Removes records by name, in batches; a name that isn't stored, or a missing zone,
    // counts as removed.
    virtual QFuture<SyncResult> deleteRecords(const QStringList &names) = 0;
    // Whether the phone has subscribed to alert records: no when the subscription or the
    // zone is missing.
    virtual QFuture<Expected<bool, SyncError>> iPhoneWantsAlerts() = 0;
    // Removes the zone with everything in it; a missing zone counts as removed.
    virtual QFuture<SyncResult> deleteAll() = 0;
};

} // namespace quorvel
