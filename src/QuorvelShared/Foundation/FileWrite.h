#pragma once

#include "QuorvelShared/Foundation/Expected.h"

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

// Renames `from` to `to` without ever replacing something at `to`: when `to` exists
// the move fails and both stay as they were.
Expected<void, QString> moveAsideWithoutReplacing(const QString &from, const QString &to);

} // namespace quorvel
