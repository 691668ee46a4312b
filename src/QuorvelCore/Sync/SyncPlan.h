#pragma once

#include "QuorvelCore/Sync/SyncRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvel {

// The change detection in front of every send. The sender keeps, per record name it wrote,
// the hash of the payload it wrote (the sent map); given the records that should exist now,
// the plan says which to write (new or changed) and which names to delete (sent before,
// gone now). Unchanged records cost no request. A plain value; pure, any thread.
struct SyncPlan {
    // The records to write, in the order given.
    QList<SyncRecord> save;
    // The record names to delete, in code-point order (byte order of the ASCII names the
    // schema builds). Never the overview, which the sender writes by itself.
    QStringList deleteNames;

    bool isEmpty() const { return save.isEmpty() && deleteNames.isEmpty(); }

    // The SHA-256 digest of a payload as 64 lower-case hexadecimal digits.
    static QString hash(const QByteArray &payload);

    // The plan for `records` against the sent map (record name to payload hash). Hashes
    // every payload afresh; an entry that is not the payload's hash, valid or not, means
    // the record is written.
    static SyncPlan make(const QList<SyncRecord> &records, const QMap<QString, QString> &sent);

    friend bool operator==(const SyncPlan &, const SyncPlan &) = default;
};

} // namespace quorvel
