/*
 * Downloads an update under a temporary name and then puts it where the user can use it. install()
 * prepares the private folder and starts the fetch, and place() runs only after the fetch
 * succeeded. Replacing the AppImage is tried first; if it does not apply or fails, the file goes
 * to Downloads instead. Each failure met here reaches the caller as text through the done
 * callback.
 */
#include "Quorvel/Update/UpdateInstaller.h"

#include "QuorvelCore/Update/UpdateFetcher.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <unistd.h>

namespace quorvel {

UpdateInstaller::UpdateInstaller(UpdateFetcher &fetcher, QObject *parent)
    : QObject(parent), m_fetcher(fetcher)
{
}

Expected<QString, QString> UpdateInstaller::downloadFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return unexpected(QStringLiteral("The cache folder couldn’t be found."));
    QString folder = QDir::cleanPath(cache);
    // Each level is made private in turn, so with a cache of ~/.cache both Quorvel and
    // Quorvel/Updates get the check, while the cache folder itself is left as it is.
    for (const QString &name : {QStringLiteral("Quorvel"), QStringLiteral("Updates")}) {
        folder += QLatin1Char('/') + name;
        if (const auto made = ensurePrivateFolder(folder); !made)
            return unexpected(made.error());
    }
    return folder;
}

QString UpdateInstaller::fileName(const UpdateItem &item)
{
    QString name = item.url.fileName();
    // Only a plain name of printable characters, never one that starts with a dot.
    const bool plain = !name.isEmpty() && !name.startsWith(QLatin1Char('.'))
        && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isPrint() && c != u'/'; });
    // An address that ends in a slash has no file name, so version 1.2.0 becomes "Quorvel-1.2.0".
    return plain ? name : QStringLiteral("Quorvel-%1").arg(item.version);
}

QString UpdateInstaller::freePath(const QString &folder, const QString &name)
{
    QString candidate = folder + QLatin1Char('/') + name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = name.left(name.size() - suffix.size());
    // exists() follows links and reports false for a dangling one, so links are tested separately.
    // If "quorvel.deb" is taken, the next try is "quorvel (2).deb". The answer holds only for the
    // moment of the test, which is why place() still refuses to overwrite.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + QLatin1Char('/') + QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), suffix);
    return candidate;
}

void UpdateInstaller::install(const UpdateItem &item, Done done)
{
    const auto folder = downloadFolder();
    if (!folder) {
        done(unexpected(folder.error()));
        return;
    }
    // A fresh UUID keeps two downloads apart and keeps the feed's file name out of the cache.
    const QString downloaded =
        *folder + QStringLiteral("/%1.part").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_fetcher.downloadFile(item, downloaded, [this, item, downloaded, done](Expected<void, QString> fetched) {
        if (!fetched) {
            done(unexpected(fetched.error()));
            return;
        }
        place(item, downloaded, done);
    });
}

void UpdateInstaller::place(const UpdateItem &item, const QString &downloaded, Done done)
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const bool isAppImage = fileName(item).endsWith(QLatin1String(".AppImage"), Qt::CaseInsensitive);
    // The APPIMAGE variable is set by the AppImage runtime. A link is left out because rename()
    // would replace the link itself and not the file it points to.
    if (isAppImage && !appImage.isEmpty() && QFileInfo(appImage).isFile() && !QFileInfo(appImage).isSymLink()
        && ::access(QFile::encodeName(appImage).constData(), W_OK) == 0) {
        // Beside the AppImage first, then in one rename: the old one stays whole until then.
        const QString staged = QFileInfo(appImage).absolutePath() + QStringLiteral("/.%1.update")
                                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // rename() cannot cross file systems and the cache may be on another one, hence the copy
        // into the AppImage's own folder.
        if (QFile::copy(downloaded, staged)) {
            // The copy takes its permissions from the download, so the old AppImage's are carried
            // over, including the right to execute.
            QFile::setPermissions(staged, QFile(appImage).permissions());
            if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(appImage).constData()) == 0) {
                QFile::remove(downloaded);
                done(Installed {appImage, true});
                return;
            }
            // The download is still in the cache at this point, so the code below can deliver it
            // to Downloads.
            QFile::remove(staged);
        }
    }
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty() || !QDir().mkpath(downloads)) {
        QFile::remove(downloaded);
        done(unexpected(QStringLiteral("The Downloads folder couldn’t be found.")));
        return;
    }
    const QString target = freePath(QDir::cleanPath(downloads), fileName(item));
    // Never over a file that is there: a rename that refuses, else a copy that does too.
    if (!moveAsideWithoutReplacing(downloaded, target)) {
        const bool copied = QFile::copy(downloaded, target);
        // Removed whether or not the copy worked, so a failed delivery leaves no download in the
        // cache.
        QFile::remove(downloaded);
        if (!copied) {
            done(unexpected(QStringLiteral("The update couldn’t be put in “%1”.").arg(downloads)));
            return;
        }
    }
    done(Installed {target, false});
}

} // namespace quorvel
