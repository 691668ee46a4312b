#include "QuorvelShared/Foundation/FileWrite.h"

#include "QuorvelShared/Foundation/FileDescriptor.h"
#include "QuorvelShared/Foundation/SystemError.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

QFileDevice::Permissions permissionsFromMode(mode_t mode)
{
    QFileDevice::Permissions permissions;
    const auto add = [&](mode_t bit, QFileDevice::Permissions flags) {
        if (mode & bit)
            permissions |= flags;
    };
    add(S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    add(S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser);
    add(S_IXUSR, QFileDevice::ExeOwner | QFileDevice::ExeUser);
    add(S_IRGRP, QFileDevice::ReadGroup);
    add(S_IWGRP, QFileDevice::WriteGroup);
    add(S_IXGRP, QFileDevice::ExeGroup);
    add(S_IROTH, QFileDevice::ReadOther);
    add(S_IWOTH, QFileDevice::WriteOther);
    add(S_IXOTH, QFileDevice::ExeOther);
    return permissions;
}

FileWriteError failed(QString description)
{
    return {FileWriteError::Kind::failed, std::move(description)};
}

FileWriteError changedMeanwhile(const QString &path)
{
    return {FileWriteError::Kind::changed, QStringLiteral("%1 was changed by another program.").arg(path)};
}

// The atomic replacement; with `readAs`, only while the file is still that version.
Expected<void, FileWriteError> writeAtomically(const QString &path, const QByteArray &bytes,
                                               const FileStamp *readAs)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing {};
    bool exists = false;
    if (::lstat(name.constData(), &existing) == 0) {
        if (S_ISLNK(existing.st_mode))
            return unexpected(failed(QStringLiteral("%1 is a symbolic link.").arg(path)));
        if (!S_ISREG(existing.st_mode))
            return unexpected(failed(QStringLiteral("%1 is not a regular file.").arg(path)));
        exists = true;
    } else if (errno != ENOENT) {
        return unexpected(failed(QStringLiteral("%1: %2").arg(path, systemErrorText(errno))));
    }
    const auto unchanged = [&] { return !readAs || fileStamp(path) == *readAs; };
    if (!unchanged())
        return unexpected(changedMeanwhile(path));

    QSaveFile file(path);
    // Never write in place: a failed write must leave the old file whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return unexpected(failed(file.errorString()));
    // The new file replaces the old one, so it takes over the old permission bits
    // (set-id and sticky bits are not carried over).
    if (exists && !file.setPermissions(permissionsFromMode(existing.st_mode))) {
        file.cancelWriting();
        return unexpected(failed(file.errorString()));
    }
    // The flush is checked here: in Qt 6.4 a write that fails while commit() flushes the
    // buffer (a full disk, a file size limit) goes unnoticed, and the cut-off file would
    // replace the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return unexpected(failed(file.errorString()));
    }
    // Checked again as late as possible, just before the new file takes the old one's place.
    if (!unchanged()) {
        file.cancelWriting();
        return unexpected(changedMeanwhile(path));
    }
    if (!file.commit())
        return unexpected(failed(file.errorString()));
    return {};
}

// Writes all of the bytes to the descriptor.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Creates `to` exclusively with `mode` and fills it from the descriptor `source` (or, when
// that is -1, with the bytes), synced; removes it again on failure. errno tells what failed.
bool createExclusively(const QByteArray &to, mode_t mode, int source, const QByteArray &bytes)
{
    FileDescriptor fd(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.isOpen())
        return false;
    bool written = true;
    if (source >= 0) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(source, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                written = got == 0;
                break;
            }
            if (!writeAll(fd.get(), buffer, got)) {
                written = false;
                break;
            }
        }
    } else {
        written = writeAll(fd.get(), bytes.constData(), bytes.size());
    }
    written = written && ::fsync(fd.get()) == 0;
    const int error = errno;
    written = fd.close() == 0 && written;
    if (!written) {
        ::unlink(to.constData());
        errno = error;
    }
    return written;
}

// The move for file systems without hard links: a copy under the new name, made
// exclusively, then the old name removed. errno tells what failed.
bool moveByCopying(const QByteArray &from, const QByteArray &to)
{
    const FileDescriptor source(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!source.isOpen())
        return false;
    struct stat item {};
    if (::fstat(source.get(), &item) != 0)
        return false;
    if (!S_ISREG(item.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (!createExclusively(to, item.st_mode & 07777, source.get(), {}))
        return false;
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        errno = error;
        return false;
    }
    return true;
}

} // namespace

Expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    auto written = writeAtomically(path, bytes, nullptr);
    if (!written)
        return unexpected(written.error().description);
    return {};
}

Expected<void, FileWriteError> replaceFileIfUnchanged(const QString &path, const QByteArray &bytes,
                                                      const FileStamp &readAs)
{
    return writeAtomically(path, bytes, &readAs);
}

Expected<void, FileWriteError> writeNewFile(const QString &path, const QByteArray &bytes)
{
    if (createExclusively(QFile::encodeName(path), 0666, -1, bytes))
        return {};
    const int error = errno;
    const QString description = QStringLiteral("%1: %2").arg(path, systemErrorText(error));
    return unexpected(FileWriteError{error == EEXIST ? FileWriteError::Kind::exists : FileWriteError::Kind::failed,
                                     description});
}

Expected<void, QString> moveAsideWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // The file system cannot rename without replacing: a hard link fails when the
        // target exists, which gives the same guarantee for files.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) == 0)
                return {};
            error = errno;
            ::unlink(target.constData());
        } else {
            error = errno;
            // Nor can it make hard links: a new file made exclusively does the same.
            if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK) {
                if (moveByCopying(source, target))
                    return {};
                error = errno;
            }
        }
    }
    return unexpected(QStringLiteral("Could not move %1 to %2: %3").arg(from, to, systemErrorText(error)));
}

} // namespace quorvel
