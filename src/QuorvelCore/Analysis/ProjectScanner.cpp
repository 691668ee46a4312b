/*
 * Runs the steps of a project scan in order and supplies the file and folder reading they rest on.
 * scan() fills one ProjectInsights, where later steps use what earlier ones stored. readText is
 * readTextBytes plus decoding, so both refuse the same files. The skipped-name set is shared by
 * subfolders() and the source walk's folder rule.
 */
#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "QuorvelCore/Analysis/RunCommands.h"
#include "QuorvelCore/Detection/ProjectNameSearch.h"
#include "QuorvelCore/Detection/ProjectVersionSearch.h"
#include "QuorvelCore/Files/ProjectFiles.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Projects/ProjectName.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

ProjectInsights ProjectScanner::scan(const QString &folder) const
{
    ProjectInsights result;
    // Comes first because the parsed project file feeds the command search and the name choice,
    // and the readme feeds the name choice too.
    readDocuments(folder, result);
    result.technologies = technologies(folder);
    RunCommands::Found commands = RunCommands::find(folder, result.file ? &*result.file : nullptr);
    result.runCommands = std::move(commands.run);
    result.otherScripts = std::move(commands.other);
    result.projectFileVersion = ProjectVersionSearch::inProjectFiles(folder);
    result.name = ProjectName::best(result.file ? &*result.file : nullptr,
                                    ProjectNameSearch::inProjectFiles(folder), result.readme);
    // Runs after the technologies were assigned above; an earlier append would be overwritten by
    // that assignment.
    if (scanCode(folder, result))
        result.technologies.append(QStringLiteral("SwiftUI"));
    return result;
}

std::optional<QString> ProjectScanner::readText(const QString &path, FileStamp *stamp)
{
    const std::optional<QByteArray> bytes = readTextBytes(QFile::encodeName(path), stamp);
    if (!bytes)
        return std::nullopt;
    return decodeUtf8Repairing(*bytes);
}

std::optional<QByteArray> ProjectScanner::readTextBytes(const QByteArray &nativePath, FileStamp *stamp)
{
    Expected<QByteArray, FileReadError> bytes = readRegularNativeFile(nativePath, maxFileSize, stamp);
    if (!bytes)
        return std::nullopt;
    // A file shorter than 8000 bytes is checked whole, and an empty one passes as text. A NUL at
    // byte 8000 or later, counted from 0, does not refuse the file.
    if (std::memchr(bytes->constData(), 0, size_t(std::min(bytes->size(), binaryCheckLength))))
        return std::nullopt;
    return std::move(*bytes);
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
        // Computed once per folder, so the sort does not compose both names again at each
        // comparison.
        std::u32string sortKey;
        QString name;
    };
    std::vector<Entry> kept;
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.')) || isSkippedFolderName(name))
            continue;
        struct stat item {};
        // Examines the entry itself, not a link's target, so a link to a folder fails the S_ISDIR
        // test below. The lookup is relative to the open listing, which must stay open until the
        // loop ends.
        if (::fstatat(directoryFd, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(item.st_mode))
            continue;
        kept.push_back({composedSortKey(name), name});
    }
    ::closedir(directory);

    // Names that differ only in composition, such as "é" as one code point or as two, have equal
    // keys and keep their listing order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Entry &a, const Entry &b) { return a.sortKey < b.sortKey; });
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath
                                                                  : folderPath + QLatin1Char('/');
    QStringList result;
    for (const Entry &entry : kept) {
        // The limit applies after sorting, so which 50 folders are kept depends on their names and
        // not on the order the file system lists them.
        if (result.size() == maxSubfolders)
            break;
        result.append(prefix + entry.name);
    }
    return result;
}

const QSet<QString> &ProjectScanner::skippedFolderNames()
{
    // Built on the first call and never changed afterwards. The language makes this initialization
    // thread-safe, so callers on several threads can share the returned reference.
    static const QSet<QString> names = [] {
        // The code browser's hidden names, then the scanner's own build and tool folders.
        QSet<QString> set(ProjectFiles::hiddenNames().cbegin(), ProjectFiles::hiddenNames().cend());
        const char *const list[] = {
            "build", "dist", "out", "target", "vendor", "Carthage", "coverage", ".next", ".nuxt",
            ".gradle", ".idea", ".vscode",
        };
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
