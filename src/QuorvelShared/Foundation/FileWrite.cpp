#include "QuorvelShared/Foundation/FileWrite.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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

} // namespace

Expected<void, QString> writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing {};
    bool exists = false;
    if (::lstat(name.constData(), &existing) == 0) {
        if (S_ISLNK(existing.st_mode))
            return unexpected(QStringLiteral("%1 is a symbolic link.").arg(path));
        if (!S_ISREG(existing.st_mode))
            return unexpected(QStringLiteral("%1 is not a regular file.").arg(path));
        exists = true;
    } else if (errno != ENOENT) {
        return unexpected(QStringLiteral("%1: %2").arg(path, systemText(errno)));
    }

    QSaveFile file(path);
    // Never write in place: a failed write must leave the old file whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return unexpected(file.errorString());
    // The new file replaces the old one, so it takes over the old permission bits
    // (set-id and sticky bits are not carried over).
    if (exists && !file.setPermissions(permissionsFromMode(existing.st_mode))) {
        file.cancelWriting();
        return unexpected(file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return unexpected(file.errorString());
    }
    if (!file.commit())
        return unexpected(file.errorString());
    return {};
}

Expected<void, QString> moveAsideWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // The file system cannot rename without replacing: a hard link fails when the
        // target exists, which gives the same guarantee for files.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) == 0)
                return {};
            error = errno;
            ::unlink(target.constData());
        } else {
            error = errno;
        }
    }
    return unexpected(QStringLiteral("Could not move %1 to %2: %3").arg(from, to, systemText(error)));
}

} // namespace quorvel
