/*
 * Creates a private folder under the user's cache location and hands back its path only after
 * checking what stands there. privateCacheFolder checks the name, lets makePrivateFolderPath
 * create the missing levels, then inspects the last one, since that step accepts whatever already
 * exists. A failure returns at once with a sentence saying why, and folders made before it stay.
 */
#include "QuorvelShared/Foundation/CacheFolder.h"

#include "QuorvelShared/Foundation/SystemError.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

Expected<void, QString> makePrivateFolderPath(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Starting at 1 skips the leading slash, whose prefix would be empty. "/a/b" makes "/a", then,
    // with no slash left, "/a/b" itself.
    for (qsizetype slash = bytes.indexOf('/', 1); ; slash = bytes.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? bytes : bytes.left(slash);
        if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return unexpected(QStringLiteral("The folder %1 couldn’t be made: %2.")
                                  .arg(QFile::decodeName(prefix), systemErrorText(errno)));
        if (slash < 0)
            return {};
    }
}

Expected<QString, QString> privateCacheFolder(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..") || name.contains(QChar(0)))
        return unexpected(QStringLiteral("“%1” isn’t a folder name.").arg(name));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return unexpected(QStringLiteral("There is no cache folder for this user."));
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (auto made = makePrivateFolderPath(path); !made)
        return unexpected(made.error());

    const QByteArray bytes = QFile::encodeName(path);
    struct stat status {};
    // lstat rather than stat, so that a link is seen as itself and not as the folder it points to.
    if (::lstat(bytes.constData(), &status) != 0)
        return unexpected(QStringLiteral("The folder %1 couldn’t be read: %2.").arg(path, systemErrorText(errno)));
    if (S_ISLNK(status.st_mode))
        return unexpected(QStringLiteral("%1 is a symbolic link, not a folder of ours.").arg(path));
    if (!S_ISDIR(status.st_mode))
        return unexpected(QStringLiteral("%1 isn’t a folder.").arg(path));
    if (status.st_uid != ::geteuid())
        return unexpected(QStringLiteral("%1 belongs to another user.").arg(path));
    // The mask includes the set-id and sticky bits, so 0755 and 02700 are both reset to 0700; a
    // folder already at 0700 skips the chmod.
    if ((status.st_mode & 07777) != 0700 && ::chmod(bytes.constData(), 0700) != 0)
        return unexpected(QStringLiteral("The folder %1 couldn’t be made private: %2.").arg(path, systemErrorText(errno)));
    return path;
}

} // namespace quorvel
