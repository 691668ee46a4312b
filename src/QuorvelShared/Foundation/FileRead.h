#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QString>

// The read rule for files that come from projects and other outside places: the item
// is examined without following it, only regular files are read, and never more than
// the limit plus one byte, so a FIFO, a device, a link or a file that keeps growing
// can neither hang nor bloat the reader.
namespace quorvel {

struct FileReadError {
    enum class Kind {
        missing,        // nothing at the path (or a folder on the way is missing)
        symbolicLink,   // the item itself is a symbolic link
        notRegularFile, // a folder, FIFO, socket or device
        tooLarge,       // more than the limit (by its size, or by what could be read)
        unreadable,     // it could not be examined, opened or read
    };
    Kind kind = Kind::unreadable;
    // The system's description when there is one.
    QString text;

    friend bool operator==(const FileReadError &, const FileReadError &) = default;
};

// The bytes of a regular file of at most `maxBytes` bytes.
Expected<QByteArray, FileReadError> readRegularFile(const QString &path, qint64 maxBytes);
// The same for a path in the file system's own bytes, which need not be valid UTF-8.
Expected<QByteArray, FileReadError> readRegularNativeFile(const QByteArray &nativePath,
                                                          qint64 maxBytes);

// UTF-8 decoding that never fails: each maximal ill-formed subpart becomes one U+FFFD
// (the Unicode standard's practice). One leading byte-order mark is removed unless
// `dropByteOrderMark` is false, when it stays as U+FEFF.
QString decodeUtf8Repairing(const QByteArray &bytes, bool dropByteOrderMark = true);

// True when the bytes are well-formed UTF-8, so that decoding them (keeping a leading
// byte-order mark as U+FEFF) and encoding the text again gives the same bytes.
bool isValidUtf8(const QByteArray &bytes);

} // namespace quorvel
