#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QString>

namespace quorvel {

// The freedesktop Trash: moving an item into it, telling whether a path lies in it, and
// moving an item back out. Reads the environment ($XDG_DATA_HOME, $HOME) on each call; safe
// on any thread as long as no thread changes the environment.
class Trash {
public:
    Trash() = delete;

    // Whether the path lies in a Trash's files: $XDG_DATA_HOME/Trash/files/ (by default
    // ~/.local/share/Trash/files/) or a volume's .Trash/<uid>/files/ or .Trash-<uid>/files/.
    static bool isInTrash(const QString &path);

    // Moves the item into the Trash of its volume (with its .trashinfo record); gives its
    // new path, or the system's sentence.
    static Expected<QString, QString> moveToTrash(const QString &path);

    // Moves an item out of the Trash to `to`, never replacing what is there, and deletes the
    // item's .trashinfo record. A folder on a file system that cannot rename without
    // replacing fails.
    static Expected<void, QString> restore(const QString &trashed, const QString &to);
};

} // namespace quorvel
