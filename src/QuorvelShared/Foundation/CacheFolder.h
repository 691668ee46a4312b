#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QString>

// The application's own folders for files that may be thrown away (pasted pictures,
// downloads), under the user's cache folder instead of the shared /tmp, where another
// user could plant a link or read what we write. Safe from any thread.
namespace quorvel {

// <generic cache location>/<name> (normally ~/.cache/<name>), created 0700 together with
// any missing parents (also 0700). An existing folder is tightened to 0700. Refused, with
// a sentence saying why, when the name is not one plain folder name, or when the path is
// a symbolic link, not a folder, or not owned by the user the application runs as.
Expected<QString, QString> privateCacheFolder(const QString &name);

// Makes each missing folder of the absolute path with mode 0700; existing ones are left
// as they are. A sentence saying what failed.
Expected<void, QString> makePrivateFolderPath(const QString &path);

} // namespace quorvel
