/*
 * Walks the file system below a start folder and sorts what it meets into repositories, folders it
 * could not judge, and folders to look into further. search() tests the start folder itself first;
 * then searchFolder() lists a folder, asks gitEntry() about each subfolder it kept and calls
 * itself for those without ".git". One Result is passed by reference through the whole walk, and
 * search() orders its two lists at the end.
 */
#include "QuorvelCore/Git/RepositoryFinder.h"

#include "QuorvelShared/Foundation/PathText.h"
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
    // Only the text after the last dot counts, in exact case: "Demo.app" is skipped,
    // "Demo.app.old" and "Demo.App" are not.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    return extension == u"app" || extension == u"xcodeproj" || extension == u"xcworkspace";
}

enum class GitEntry { absent, present, unknown };

// Whether the folder holds ".git". Only a plain "not there" (ENOENT, ENOTDIR) counts as
// absent: a folder that cannot be looked into (no search permission, a link loop, an I/O
// error) may well hold a repository.
GitEntry gitEntry(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(joinedPath(folder, QStringLiteral(".git"))).constData(), &info) == 0)
        return GitEntry::present;
    return errno == ENOENT || errno == ENOTDIR ? GitEntry::absent : GitEntry::unknown;
}

void searchFolder(const QString &folder, int depth, RepositoryFinder::Result &result)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *directory = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!directory) {
        // fdopendir() takes over the descriptor only when it succeeds; after a failure it must be
        // closed here, otherwise closedir() does it.
        if (fd >= 0)
            ::close(fd);
        result.unlistedFolders.append(folder);
        return;
    }
    QStringList subfolders;
    bool listingFailed = false;
    for (;;) {
        // readdir() returns null both at the end and on failure, and only errno tells them apart,
        // so it must be zero before each call.
        errno = 0;
        const dirent *entry = ::readdir(directory);
        if (!entry) {
            listingFailed = errno != 0;
            break;
        }
        // Besides hidden folders this drops "." and "..", which would lead the walk back to itself
        // or upwards.
        if (entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info {};
        // Links are not followed here, so a link to a folder fails S_ISDIR below and cannot lead
        // the walk round in a circle.
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the listing: nothing to find. Anything else may hide a repository.
            if (errno != ENOENT && errno != ENOTDIR && !RepositoryFinder::skipped().contains(name)
                && !hasSkippedExtension(name))
                result.unlistedFolders.append(joinedPath(folder, name));
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            continue;
        if (RepositoryFinder::skipped().contains(name) || hasSkippedExtension(name))
            continue;
        subfolders.append(joinedPath(folder, name));
    }
    ::closedir(directory);
    // Subfolders read before the failure are still searched; the folder is reported as well, since
    // others may be missing.
    if (listingFailed)
        result.unlistedFolders.append(folder);
    for (const QString &subfolder : std::as_const(subfolders)) {
        switch (gitEntry(subfolder)) {
        case GitEntry::present:
            // A repository is not entered, so repositories nested in it are not reported.
            result.repositories.append(subfolder);
            break;
        case GitEntry::unknown:
            result.unlistedFolders.append(subfolder);
            break;
        case GitEntry::absent:
            // The start folder is listed at depth 1 and its subfolders at depth 2; what lies in
            // those is tested for ".git" but not listed.
            if (depth <= 1)
                searchFolder(subfolder, depth + 1, result);
            break;
        }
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
    return gitEntry(folderPath) == GitEntry::present;
}

RepositoryFinder::Result RepositoryFinder::search(const QString &folderPath)
{
    Result result;
    if (folderPath.isEmpty())
        return result;
    const QString start = QDir::cleanPath(QDir::isAbsolutePath(folderPath)
                                              ? folderPath
                                              : QDir::current().absoluteFilePath(folderPath));
    switch (gitEntry(start)) {
    case GitEntry::present:
        return result;
    case GitEntry::unknown:
        result.unlistedFolders.append(start);
        return result;
    case GitEntry::absent:
        break;
    }
    searchFolder(start, 1, result);
    for (QStringList *paths : {&result.repositories, &result.unlistedFolders}) {
        // std::unique() drops only neighbouring repeats, so the sort has to come first.
        std::sort(paths->begin(), paths->end(), codePointLess);
        paths->erase(std::unique(paths->begin(), paths->end()), paths->end());
    }
    return result;
}

QStringList RepositoryFinder::repositories(const QString &folderPath)
{
    return search(folderPath).repositories;
}

} // namespace quorvel
