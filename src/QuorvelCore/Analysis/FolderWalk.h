#pragma once

#include <QByteArray>

#include <functional>

namespace quorvel {

// A depth-first walk of a folder tree by the bytes of its names, as the project scan and the
// search for schema files make it: a folder's entry comes before its contents, each folder is
// read whole and closed before the walk goes deeper (an explicit stack, however deep the tree),
// and its entries come in name-byte order, which is code-point order for UTF-8 names, so every
// run visits the same entries in the same order. No link is followed; a folder that cannot be
// listed is passed over. Blocks on the file system; any thread.
class FolderWalk {
public:
    enum class Kind { folder, link, other };

    struct Entry {
        // The entry's own name and its path relative to the walked folder, in file-name bytes.
        QByteArray name;
        QByteArray relative;
        // The whole path: the walked folder's, "/", then relative.
        QByteArray path;
        // From the listing, else from lstat; an entry that cannot be examined is `other`.
        Kind kind = Kind::other;
    };

    // What the walk does after an entry: go on (entering it when it is a folder), go on
    // without entering this folder, or end the walk.
    enum class Step { next, skipContents, stop };

    FolderWalk() = delete;

    // Told of a folder that cannot be listed, by its path relative to the walked folder (empty
    // for the walked folder itself), with the system's error number.
    using Unlisted = std::function<void(const QByteArray &relative, int error)>;

    // Visits every entry under root; false when root itself cannot be listed.
    static bool walk(
        const QByteArray &root, const std::function<Step(const Entry &)> &visit, const Unlisted &unlisted = {});
};

} // namespace quorvel
