/*
 * Creates a folder or takes over an existing one, then checks its owner and mode through a single
 * open descriptor, and words each failure as a sentence for the user.
 */
#include "QuorvelShared/Foundation/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

QString refusal(const QString &path, const QString &reason)
{
    return QStringLiteral("The folder “%1” can't be used: %2").arg(path, reason);
}

// strerrordesc_np gives null for a number it doesn't know, hence the fallback to the bare number.
QString systemReason(int error)
{
    const char *description = strerrordesc_np(error);
    return description ? QString::fromUtf8(description) : QStringLiteral("error %1").arg(error);
}

} // namespace

Expected<void, QString> ensurePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A null byte would end the path early in the C calls below, which would then act on a
    // different folder.
    if (!path.startsWith(u'/') || name.contains('\0'))
        return unexpected(refusal(path, QStringLiteral("it is not an absolute path.")));
    // EEXIST is no failure: whatever already stands there goes on to the checks below.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return unexpected(refusal(path, systemReason(errno)));

    // Everything below is checked on the folder that was opened, so that no link or other
    // folder put in its place meanwhile is changed instead.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because lstat may overwrite errno.
        const int error = errno;
        struct stat info {};
        if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return unexpected(refusal(path, QStringLiteral("it is a symbolic link.")));
        if (error == ENOTDIR)
            return unexpected(refusal(path, QStringLiteral("it is not a folder.")));
        return unexpected(refusal(path, systemReason(error)));
    }
    struct stat info {};
    QString failure;
    // Failures are collected instead of returned, so that close runs on each path. The mask 07777
    // takes in the setuid, setgid and sticky bits, so 02700 is also reset to 0700.
    if (::fstat(fd, &info) != 0)
        failure = refusal(path, systemReason(errno));
    else if (info.st_uid != ::geteuid())
        failure = refusal(path, QStringLiteral("it belongs to another user."));
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        failure = refusal(path, systemReason(errno));
    ::close(fd);
    if (!failure.isEmpty())
        return unexpected(failure);
    return {};
}

} // namespace quorvel
