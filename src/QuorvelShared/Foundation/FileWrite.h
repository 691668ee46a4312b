#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

// Replaces the file's contents at once (a temporary file beside it, then a rename), so
// a reader sees the old bytes or the new ones, never a mix. An existing file keeps its
// permission bits; a new file gets the usual ones (0666 less the umask). A path that
// is a symbolic link is refused and the link is left alone, and so is a file without
// write permission for us (it is not replaced behind the permission's back). The error is a sentence
// saying what failed.
Expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes);

// What went wrong writing a file, for the writes whose callers tell failures apart.
struct FileWriteError {
    enum class Kind {
        failed,  // the system refused; `description` says why
        changed, // the file is no longer the version that was read
        exists,  // something is already at the path
    };
    Kind kind = Kind::failed;
    QString description;
};

// As writeFileAtomically, but only while the file is still the version `readAs` stamps:
// a file that another program changed after it was read is left as it is (`changed`).
Expected<void, FileWriteError> replaceFileIfUnchanged(const QString &path, const QByteArray &bytes,
                                                      const FileStamp &readAs);

// Creates a new file holding the bytes, synced to the disk, never replacing anything at
// the path (`exists`). A failed write removes the file it created.
Expected<void, FileWriteError> writeNewFile(const QString &path, const QByteArray &bytes);

// Renames `from` to `to` without ever replacing something at `to`: when `to` exists
// the move fails and both stay as they were. On a file system that can neither rename
// without replacing nor make hard links (FAT, some FUSE mounts), the file is copied to
// a new file at `to` and then removed.
Expected<void, QString> moveAsideWithoutReplacing(const QString &from, const QString &to);

} // namespace quorvel
