#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace quorvel {

// The library in its backup form, as the save panel writes it: the exact bytes the
// library exported (pretty-printed JSON with sorted keys and ISO 8601 dates).
struct LibraryBackup {
    QByteArray data;

    // "Quorvel Backup YYYY-MM-DD" with the date in UTC; the save panel adds ".json".
    static QString defaultFilename(const QDateTime &now);
    // Writes the bytes as one regular file at `path`, atomically; a sentence when it fails.
    Expected<void, QString> write(const QString &path) const;

    friend bool operator==(const LibraryBackup &, const LibraryBackup &) = default;
};

} // namespace quorvel
