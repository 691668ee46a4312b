#include "QuorvelCore/Files/Trash.h"

#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/Foundation/PathText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// How many names a trashed item may try ("name", "name-0001", …) before the move gives up.
constexpr int maxNameAttempts = 10000;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
QString homeTrashFolder()
{
    QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty() || !dataHome.startsWith(u'/'))
        dataHome = homeFolder() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome) + QStringLiteral("/Trash");
}

QString childOf(const QString &folder, const QString &name)
{
    return folder == u'/' ? u'/' + name : folder + u'/' + name;
}

// A folder only this user keeps: made with mode 0700 when missing; one that exists must be
// a real folder (not a link) owned by this user.
bool isOwnFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The Trash of the volume an item lies on, for an item that is not on the home Trash's
// volume: <top>/.Trash/<uid> when the administrator made a sticky <top>/.Trash, else
// <top>/.Trash-<uid>. Also gives the volume's top folder.
std::optional<QString> volumeTrashFolder(const QString &parent, dev_t device, QString *top)
{
    // The top folder: the highest folder on the item's device.
    QString folder = parent;
    while (folder != u'/') {
        const QString up = parentPath(folder);
        struct stat info {};
        if (::stat(QFile::encodeName(up).constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = up;
    }
    *top = folder;
    const QString uid = QString::number(::getuid());
    const QString shared = childOf(folder, QStringLiteral(".Trash"));
    struct stat info {};
    if (::lstat(QFile::encodeName(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_ISVTX) != 0 && isOwnFolder(shared + u'/' + uid))
        return shared + u'/' + uid;
    const QString own = childOf(folder, QStringLiteral(".Trash-") + uid);
    if (isOwnFolder(own))
        return own;
    return std::nullopt;
}

QString trashFailure(const QString &path, int error)
{
    return QStringLiteral("%1 could not be moved to the Trash: %2").arg(path, systemText(error));
}

// Writes all of `bytes`; gives 0 or the error.
int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        if (done == 0)
            return EIO;
        written += done;
    }
    return 0;
}

} // namespace

bool Trash::isInTrash(const QString &path)
{
    const QString clean = QDir::cleanPath(path) + u'/';
    const QString homeTrash = homeTrashFolder() + QStringLiteral("/files/");
    if (clean.startsWith(homeTrash) && clean.size() > homeTrash.size())
        return true;
    const QString uid = QString::number(::getuid());
    for (const QString &marker : {QStringLiteral("/.Trash/") + uid + QStringLiteral("/files/"),
                                  QStringLiteral("/.Trash-") + uid + QStringLiteral("/files/")}) {
        const qsizetype at = clean.indexOf(marker);
        if (at >= 0 && clean.size() > at + marker.size())
            return true;
    }
    return false;
}

Expected<QString, QString> Trash::moveToTrash(const QString &path)
{
    // The freedesktop Trash, moved into by hand: QFile::moveToTrash retries the item's
    // record without end when the record cannot be made (info/ not writable or not a
    // folder, a full disk, a name too long), so a move would never return.
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray sourceName = QFile::encodeName(source);
    struct stat item {};
    if (::lstat(sourceName.constData(), &item) != 0)
        return unexpected(trashFailure(path, errno));
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    if (name.isEmpty())
        return unexpected(QStringLiteral("%1 cannot be moved to the Trash.").arg(path));

    // The home Trash serves the items on its volume; another volume's items go to that
    // volume's Trash, or, when it has none, to the home Trash, whose move then fails.
    QString trash = homeTrashFolder();
    QString recordedPath = source;
    struct stat home {};
    if (!QDir().mkpath(trash) || ::stat(QFile::encodeName(trash).constData(), &home) != 0 || !S_ISDIR(home.st_mode))
        return unexpected(QStringLiteral("The Trash folder could not be made."));
    if (home.st_dev != item.st_dev) {
        QString top;
        if (const std::optional<QString> volumeTrash = volumeTrashFolder(parentPath(source), item.st_dev, &top)) {
            trash = *volumeTrash;
            recordedPath = top == u'/' ? source.mid(1) : source.mid(top.size() + 1);
        }
    }
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    for (const QString &folder : {files, info}) {
        const QByteArray folderName = QFile::encodeName(folder);
        struct stat state {};
        if ((::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
            || ::stat(folderName.constData(), &state) != 0 || !S_ISDIR(state.st_mode))
            return unexpected(QStringLiteral("The Trash folder %1 could not be made.").arg(folder));
    }

    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recordedPath, "/")
                              + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
                              + '\n';
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString trashedName =
            attempt == 0 ? name : name + QStringLiteral("-%1").arg(attempt, 4, 10, QLatin1Char('0'));
        const QString target = files + u'/' + trashedName;
        struct stat taken {};
        if (::lstat(QFile::encodeName(target).constData(), &taken) == 0)
            continue;
        // The record is made first and exclusively: it reserves the name.
        const QByteArray recordName = QFile::encodeName(info + u'/' + trashedName + QStringLiteral(".trashinfo"));
        const int fd = ::open(recordName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return unexpected(trashFailure(path, errno));
        }
        int error = writeAll(fd, record);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        const QByteArray targetName = QFile::encodeName(target);
        if (error == 0
            && ::renameat2(AT_FDCWD, sourceName.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE) != 0) {
            error = errno;
            // A file system that cannot rename without replacing: the name is free (looked
            // at above) and reserved by the record, so a plain rename serves.
            if (error == EINVAL || error == ENOSYS)
                error = ::rename(sourceName.constData(), targetName.constData()) == 0 ? 0 : errno;
        }
        if (error != 0) {
            ::unlink(recordName.constData());
            return unexpected(trashFailure(path, error));
        }
        return target;
    }
    return unexpected(QStringLiteral("The Trash holds too many items named %1.").arg(name));
}

Expected<void, QString> Trash::restore(const QString &trashed, const QString &to)
{
    const Expected<void, QString> moved = moveAsideWithoutReplacing(trashed, to);
    if (!moved)
        return moved;
    // <trash>/files/<name> was recorded in <trash>/info/<name>.trashinfo.
    const QString clean = QDir::cleanPath(trashed);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString folder = clean.left(slash);
    if (isInTrash(clean) && folder.endsWith(QLatin1String("/files")))
        QFile::remove(folder.chopped(5) + QStringLiteral("info/") + clean.mid(slash + 1) + QStringLiteral(".trashinfo"));
    return {};
}

} // namespace quorvel
