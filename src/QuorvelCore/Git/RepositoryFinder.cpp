#include "QuorvelCore/Git/RepositoryFinder.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvel {

namespace {

bool hasSkippedExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    return extension == u"app" || extension == u"xcodeproj" || extension == u"xcworkspace";
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

void searchFolder(const QString &folder, int depth, RepositoryFinder::Result &result)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *directory = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!directory) {
        if (fd >= 0)
            ::close(fd);
        result.unlistedFolders.append(folder);
        return;
    }
    QStringList subfolders;
    bool listingFailed = false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(directory);
        if (!entry) {
            listingFailed = errno != 0;
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (RepositoryFinder::skipped().contains(name) || hasSkippedExtension(name))
            continue;
        subfolders.append(joined(folder, name));
    }
    ::closedir(directory);
    if (listingFailed)
        result.unlistedFolders.append(folder);
    for (const QString &subfolder : std::as_const(subfolders)) {
        if (RepositoryFinder::isRepository(subfolder))
            result.repositories.append(subfolder);
        else if (depth <= 1)
            searchFolder(subfolder, depth + 1, result);
    }
}

} // namespace

const QSet<QString> &RepositoryFinder::skipped()
{
    static const QSet<QString> names = {
        QStringLiteral("node_modules"), QStringLiteral("Pods"),        QStringLiteral("Carthage"),
        QStringLiteral("build"),        QStringLiteral("Build"),       QStringLiteral("DerivedData"),
        QStringLiteral("vendor"),       QStringLiteral("dist"),        QStringLiteral("target"),
        QStringLiteral("venv"),         QStringLiteral("env"),         QStringLiteral("__pycache__"),
        QStringLiteral("third_party"),  QStringLiteral("third-party"), QStringLiteral("external"),
        QStringLiteral("deps"),         QStringLiteral("checkouts"),   QStringLiteral("SourcePackages"),
    };
    return names;
}

bool RepositoryFinder::isRepository(const QString &folderPath)
{
    struct stat info {};
    return ::stat(QFile::encodeName(joined(folderPath, QStringLiteral(".git"))).constData(), &info) == 0;
}

RepositoryFinder::Result RepositoryFinder::search(const QString &folderPath)
{
    Result result;
    if (folderPath.isEmpty() || isRepository(folderPath))
        return result;
    const QString start = QDir::cleanPath(QDir::isAbsolutePath(folderPath)
                                              ? folderPath
                                              : QDir::current().absoluteFilePath(folderPath));
    searchFolder(start, 1, result);
    std::sort(result.repositories.begin(), result.repositories.end(), codePointLess);
    result.repositories.erase(std::unique(result.repositories.begin(), result.repositories.end()),
                              result.repositories.end());
    return result;
}

QStringList RepositoryFinder::repositories(const QString &folderPath)
{
    return search(folderPath).repositories;
}

} // namespace quorvel
