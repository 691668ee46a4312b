#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Foundation/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>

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

// What tells one version of a file from another: device, inode, size and time of the
// last change of its contents.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the item at the path, not following a symbolic link; nothing when it
// cannot be examined.
std::optional<FileStamp> fileStamp(const QString &path);

// Opens a regular file for reading under the read rule: the item is examined without
// following it, and only a regular file is opened (without following a link, without
// waiting for a FIFO's writer), then checked again through the open descriptor. `stamp`,
// when given, receives the stamp of the file that was opened.
Expected<FileDescriptor, FileReadError> openRegularFile(const QString &path, FileStamp *stamp = nullptr);
Expected<FileDescriptor, FileReadError> openRegularNativeFile(const QByteArray &nativePath,
                                                             FileStamp *stamp = nullptr);

// At most the first `maxBytes` bytes of an open file (fewer where it ends), for telling
// what a file holds from its start; the error is the system's errno.
Expected<QByteArray, int> readStart(const FileDescriptor &file, qsizetype maxBytes);

// The bytes of a regular file of at most `maxBytes` bytes; `stamp`, when given, receives
// the stamp of the file that was read.
Expected<QByteArray, FileReadError> readRegularFile(const QString &path, qint64 maxBytes,
                                                    FileStamp *stamp = nullptr);
// The same for a path in the file system's own bytes, which need not be valid UTF-8.
Expected<QByteArray, FileReadError> readRegularNativeFile(const QByteArray &nativePath,
                                                          qint64 maxBytes, FileStamp *stamp = nullptr);

// UTF-8 decoding that never fails: each maximal ill-formed subpart becomes one U+FFFD
// (the Unicode standard's practice). One leading byte-order mark is removed unless
// `dropByteOrderMark` is false, when it stays as U+FEFF.
QString decodeUtf8Repairing(const QByteArray &bytes, bool dropByteOrderMark = true);

// True when the bytes are well-formed UTF-8, so that decoding them (keeping a leading
// byte-order mark as U+FEFF) and encoding the text again gives the same bytes.
bool isValidUtf8(const QByteArray &bytes);

} // namespace quorvel
