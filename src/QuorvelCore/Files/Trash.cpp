#include "QuorvelCore/Files/Trash.h"

#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace quorvel {

bool Trash::isInTrash(const QString &path)
{
    const QString clean = QDir::cleanPath(path) + u'/';
    QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty() || !dataHome.startsWith(u'/'))
        dataHome = homeFolder() + QStringLiteral("/.local/share");
    const QString homeTrash = QDir::cleanPath(dataHome) + QStringLiteral("/Trash/files/");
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
    // Qt finds the home Trash only below an existing data folder; without one it "trashes"
    // into a files/ folder relative to the working directory and reports success.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return unexpected(QStringLiteral("The Trash folder could not be made."));
    QFile item(path);
    if (!item.moveToTrash())
        return unexpected(item.errorString());
    // The file's name is now its place in the Trash.
    const QString trashed = item.fileName();
    if (trashed.isEmpty())
        return path;
    if (!QDir::isAbsolutePath(trashed)) {
        QFile::rename(trashed, path);
        return unexpected(QStringLiteral("The Trash could not be found."));
    }
    return trashed;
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
