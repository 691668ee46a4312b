/*
 * Opens and reads regular files, refusing a link as the last path component, and decodes or checks
 * UTF-8. The functions that take a QString path to open or read encode it and pass it to their
 * native-name counterparts; readRegularNativeFile opens through openRegularNativeFile, then reads
 * up to a byte limit. decodeUtf8Repairing and isValidUtf8 share sequenceAt, so both judge damaged
 * bytes alike.
 */
#include "QuorvelShared/Foundation/FileRead.h"

#include "QuorvelShared/Foundation/FileDescriptor.h"
#include "QuorvelShared/Foundation/SystemError.h"
#include "QuorvelShared/Foundation/Utf8Lead.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// ENOTDIR counts as missing because a parent in the path isn't a folder, so nothing can exist
// below it. ELOOP is what open gives with O_NOFOLLOW when the name has become a link.
FileReadError errorFor(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return {FileReadError::Kind::missing, systemErrorText(error)};
    if (error == ELOOP)
        return {FileReadError::Kind::symbolicLink, systemErrorText(error)};
    return {FileReadError::Kind::unreadable, systemErrorText(error)};
}

// The length of the well-formed sequence that begins at bytes[i], or the length of
// its maximal ill-formed subpart (at least 1) with `valid` false.
inline qsizetype sequenceAt(const unsigned char *bytes, qsizetype size, qsizetype i,
                            char32_t &codePoint, bool &valid)
{
    const std::optional<Utf8Lead> lead = utf8Lead(bytes[i]);
    if (!lead) {
        valid = false;
        return 1;
    }
    const int continuation = lead->continuation;
    codePoint = lead->bits;
    // The lead byte sets the range of the first continuation byte only; the loop then resets it to
    // 80–BF for the rest.
    unsigned char low = lead->low;
    unsigned char high = lead->high;
    qsizetype j = i + 1;
    for (int k = 0; k < continuation; ++k, ++j) {
        // The offending byte isn't counted, so the caller looks at it again as a new start: E2 82
        // 41 returns 2, and 41 is then read as "A".
        if (j >= size || bytes[j] < low || bytes[j] > high) {
            valid = false;
            return j - i;
        }
        codePoint = (codePoint << 6) | (bytes[j] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    valid = true;
    return j - i;
}

FileStamp stampOf(const struct stat &item)
{
    return {quint64(item.st_dev), quint64(item.st_ino), qint64(item.st_size), qint64(item.st_mtim.tv_sec),
            qint64(item.st_mtim.tv_nsec)};
}

} // namespace

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat item {};
    // For a link this gives the link's own stamp, not its target's.
    if (::lstat(QFile::encodeName(path).constData(), &item) != 0)
        return std::nullopt;
    return stampOf(item);
}

Expected<QByteArray, FileReadError> readRegularFile(const QString &path, qint64 maxBytes, FileStamp *stamp)
{
    return readRegularNativeFile(QFile::encodeName(path), maxBytes, stamp);
}

Expected<FileDescriptor, FileReadError> openRegularFile(const QString &path, FileStamp *stamp)
{
    return openRegularNativeFile(QFile::encodeName(path), stamp);
}

Expected<FileDescriptor, FileReadError> openRegularNativeFile(const QByteArray &name, FileStamp *stamp)
{
    // The system calls stop at a NUL, so a name holding one would reach a different file.
    if (name.isEmpty() || name.contains('\0'))
        return unexpected(FileReadError{FileReadError::Kind::missing, {}});

    struct stat item {};
    if (::lstat(name.constData(), &item) != 0)
        return unexpected(errorFor(errno));
    if (S_ISLNK(item.st_mode))
        return unexpected(FileReadError{FileReadError::Kind::symbolicLink, {}});
    if (!S_ISREG(item.st_mode))
        return unexpected(FileReadError{FileReadError::Kind::notRegularFile, {}});

    // O_NONBLOCK: should the item have become a FIFO since lstat, opening it must not
    // wait for a writer. O_NOFOLLOW: nor may it have become a link.
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return unexpected(errorFor(errno));
    // Checked again on the descriptor, as the name may lead to another item since lstat; the
    // stamp, too, describes what was really opened.
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return unexpected(errorFor(errno));
    if (!S_ISREG(opened.st_mode))
        return unexpected(FileReadError{FileReadError::Kind::notRegularFile, {}});
    if (stamp)
        *stamp = stampOf(opened);
    return fd;
}

// Reads from the descriptor's current position, which it moves. A result shorter than maxBytes
// means the end was reached; the error is the bare errno.
Expected<QByteArray, int> readStart(const FileDescriptor &file, qsizetype maxBytes)
{
    QByteArray head(maxBytes, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < head.size()) {
        const ssize_t got = ::read(file.get(), head.data() + total, size_t(head.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unexpected(errno);
        }
        if (got == 0)
            break;
        total += got;
    }
    head.truncate(total);
    return head;
}

Expected<QByteArray, FileReadError> readRegularNativeFile(const QByteArray &name, qint64 maxBytes,
                                                          FileStamp *stamp)
{
    FileStamp opened;
    Expected<FileDescriptor, FileReadError> file = openRegularNativeFile(name, &opened);
    if (!file)
        return unexpected(file.error());
    if (opened.size > maxBytes)
        return unexpected(FileReadError{FileReadError::Kind::tooLarge, {}});
    const int fd = file->get();

    // Never more than the limit plus one byte, whatever the file does meanwhile.
    const qint64 wanted = maxBytes + 1;
    QByteArray bytes;
    // One byte beyond the file's size lets the read that reports the end happen without growing:
    // size 10 with limit 100 gives 11 bytes.
    bytes.resize(qsizetype(std::min<qint64>(wanted, std::max<qint64>(opened.size, 0) + 1)));
    qint64 total = 0;
    while (total < wanted) {
        // A full buffer must grow before the next read, since asking for zero bytes returns 0 and
        // would pass for the end. A file that reports size 0 but has content goes from 1 byte to
        // 4096, or to the limit plus one if that is smaller.
        if (total == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(wanted, std::max<qint64>(total * 2, 4096))));
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unexpected(errorFor(errno));
        }
        if (got == 0)
            break;
        total += got;
    }
    // The earlier check used the size at opening; this one catches a file that has grown past the
    // limit since.
    if (total > maxBytes)
        return unexpected(FileReadError{FileReadError::Kind::tooLarge, {}});
    bytes.truncate(qsizetype(total));
    if (stamp)
        *stamp = opened;
    return bytes;
}

QString decodeUtf8Repairing(const QByteArray &bytes, bool dropByteOrderMark)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    if (dropByteOrderMark && size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        i = 3;

    // Never more UTF-16 units than bytes.
    QString text(size - i, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        bool valid = false;
        i += sequenceAt(data, size, i, codePoint, valid);
        // One U+FFFD stands for each ill-formed part, not for each of its bytes. A code point past
        // U+FFFF takes two units: F0 9F 98 80 gives D83D DE00.
        if (!valid) {
            *out++ = 0xFFFD;
        } else if (codePoint >= 0x10000) {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        } else {
            *out++ = char16_t(codePoint);
        }
    }
    text.truncate(out - begin);
    return text;
}

// Stops at the first ill-formed sequence. Empty input is valid, and so is a U+FFFD properly
// encoded in the data, which in repaired text would look the same as damage.
bool isValidUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        bool valid = false;
        i += sequenceAt(data, size, i, codePoint, valid);
        if (!valid)
            return false;
    }
    return true;
}

} // namespace quorvel
