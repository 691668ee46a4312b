#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

std::optional<QString> ProjectScanner::readText(const QString &path, FileStamp *stamp)
{
    const Expected<QByteArray, FileReadError> bytes = readRegularFile(path, maxFileSize, stamp);
    if (!bytes)
        return std::nullopt;
    if (bytes->left(binaryCheckLength).contains('\0'))
        return std::nullopt;
    return decodeUtf8Repairing(*bytes);
}

QStringList ProjectScanner::subfolders(const QString &folderPath)
{
    if (folderPath.isEmpty())
        return {};
    DIR *directory = ::opendir(QFile::encodeName(folderPath).constData());
    if (!directory)
        return {};
    const int directoryFd = ::dirfd(directory);

    struct Entry {
        QString sortKey;
        QString name;
    };
    std::vector<Entry> kept;
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.')) || isSkippedFolderName(name))
            continue;
        struct stat item {};
        if (::fstatat(directoryFd, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(item.st_mode))
            continue;
        kept.push_back({name.normalized(QString::NormalizationForm_C), name});
    }
    ::closedir(directory);

    std::stable_sort(kept.begin(), kept.end(), [](const Entry &a, const Entry &b) {
        return codePointLess(a.sortKey, b.sortKey);
    });
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath
                                                                  : folderPath + QLatin1Char('/');
    QStringList result;
    for (const Entry &entry : kept) {
        if (result.size() == maxSubfolders)
            break;
        result.append(prefix + entry.name);
    }
    return result;
}

const QSet<QString> &ProjectScanner::skippedFolderNames()
{
    static const QSet<QString> names = [] {
        // The code browser's hidden names, then the scanner's own build and tool folders.
        const char *const list[] = {
            ".git", ".DS_Store", ".build", ".swiftpm", "DerivedData", "Pods", "node_modules",
            "__pycache__", ".venv",
            "build", "dist", "out", "target", "vendor", "Carthage", "coverage", ".next", ".nuxt",
            ".gradle", ".idea", ".vscode",
        };
        QSet<QString> set;
        for (const char *name : list)
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

bool ProjectScanner::isSkippedFolderName(const QString &name)
{
    return skippedFolderNames().contains(name);
}

} // namespace quorvel
