#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QString>

namespace quorvel {

// Makes `path` a folder that only this user may enter (0700) and returns nothing, or a
// sentence saying why it cannot be used. A missing folder is created (its parent must
// exist); an existing one must be a real folder (not a symbolic link) owned by this user,
// and is narrowed to 0700 when others could enter it. Safe on any thread.
Expected<void, QString> ensurePrivateFolder(const QString &path);

} // namespace quorvel
