/*
 * Names a library backup after its UTC day and hands its bytes unchanged to the atomic file
 * writer.
 */
#include "Quorvel/App/LibraryBackup.h"

#include "QuorvelShared/Foundation/FileWrite.h"

namespace quorvel {

QString LibraryBackup::defaultFilename(const QDateTime &now)
{
    return QStringLiteral("Quorvel Backup ") + now.toUTC().date().toString(Qt::ISODate);
}

Expected<void, QString> LibraryBackup::write(const QString &path) const
{
    return writeFileAtomically(path, data);
}

} // namespace quorvel
