// The folders Claude Code ran in, found from its history: each sub-folder of the projects
// folder is tied to the working folder its newest transcripts record.

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/JsonLine.h"
#include "QuorvelCore/Files/Trash.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

// The application's own folders of throwaway files under the user's cache folder.
const char *const finderOwnCacheFolders[] = {"Quorvel-Pasted-Images"};

// Bytes read from a transcript at first, each later read twice the one before: the working
// folder is usually on one of the first lines, so most transcripts are never read further.
constexpr qsizetype finderFirstReadBytes = 4 * 1024;

// A transcript's date when the file system gives none: before every real one.
const QDateTime &finderDistantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

// An entry of the projects folder that may be a history sub-folder.
struct FinderEntry {
    QByteArray name;
    unsigned char type = DT_UNKNOWN;
};

// Claude Code names a history sub-folder with ASCII letters, digits and "-" only, so no
// other name can ever match a working folder.
bool finderCouldBeFolderName(const QByteArray &name)
{
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!plain)
            return false;
    }
    return !name.isEmpty();
}

// The projects folder's entries in code-point order of their names (UTF-8 byte order is
// code-point order); nothing when it cannot be listed.
std::optional<std::vector<FinderEntry>> finderListRoot(const QString &root, int &directoryFd)
{
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR *directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<FinderEntry> entries;
    while (const dirent *item = ::readdir(directory)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        entries.push_back(FinderEntry {QByteArray(item->d_name), item->d_type});
    }
    // The descriptor stays open for the entries' own reads; closedir would close it.
    directoryFd = ::dup(fd);
    ::closedir(directory);
    if (directoryFd < 0)
        return std::nullopt;
    std::sort(
        entries.begin(), entries.end(), [](const FinderEntry &a, const FinderEntry &b) { return a.name < b.name; });
    return entries;
}

// Whether the entry itself (not what a link names) is a folder.
bool finderIsFolder(int rootFd, const FinderEntry &entry)
{
    if (entry.type != DT_UNKNOWN)
        return entry.type == DT_DIR;
    struct stat item { };
    return ::fstatat(rootFd, entry.name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(item.st_mode);
}

// What one line says of the working folder: nothing when it has no say (no "cwd" text);
// else the decision, a path or none.
std::optional<std::optional<QString>> finderWorkingFolderOfLine(QByteArrayView line)
{
    if (std::string_view(line.data(), size_t(line.size())).find("\"cwd\"") == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::optional<QString>> value = jsonline::parse(
        line, jsonline::Padding::present, [](const jsonline::Element &root) -> std::optional<QString> {
            const std::optional<jsonline::Object> object = jsonline::asObject(root);
            return object ? jsonline::memberString(*object, "cwd") : std::nullopt;
        });
    if (!value || !*value)
        return std::nullopt;
    const QString &recorded = **value;
    if (!recorded.startsWith(u'/'))
        return std::optional<QString>();
    const QString path = QDir::cleanPath(recorded);
    // A character is at least one UTF-16 unit, so a short path needs no count.
    if ((path.size() > 1024 && graphemeCount(path) > 1024) || hasControlCharacters(path))
        return std::optional<QString>();
    return std::optional<QString>(path);
}

bool finderIsDirectory(const QString &path)
{
    struct stat item { };
    return ::stat(QFile::encodeName(path).constData(), &item) == 0 && S_ISDIR(item.st_mode);
}

} // namespace

std::optional<QString> ClaudeHistory::workingFolder(const QString &transcriptPath)
{
    Expected<StreamedFile, FileReadError> file = StreamedFile::open(transcriptPath);
    if (!file)
        return std::nullopt;
    const quint64 limit = std::min<quint64>(file->size(), quint64(workingFolderReadLimit));

    std::optional<std::optional<QString>> decided;
    const RecordHandler onLine = [&decided](QByteArrayView line) {
        decided = finderWorkingFolderOfLine(line);
        return !decided;
    };
    RecordSplitter splitter(RecordFormat {QByteArray("\n", 1), workingFolderReadLimit});
    quint64 at = 0;
    qsizetype step = finderFirstReadBytes;
    while (at < limit) {
        const qsizetype length = qsizetype(std::min<quint64>(quint64(step), limit - at));
        Expected<QByteArray, FileReadError> bytes = file->readAt(at, length);
        if (!bytes)
            return std::nullopt;
        at += quint64(length);
        if (!splitter.push(*bytes, onLine))
            return *decided;
        step *= 2;
    }
    // A last line without its line feed, or one cut off by the limit, is a line too.
    if (!splitter.finish(onLine))
        return *decided;
    return std::nullopt;
}

bool ClaudeHistory::isTemporary(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (path == folder || (path.startsWith(folder) && path.mid(folder.size()).startsWith(u'/')))
            return true;
    }
    return path.contains(QStringLiteral("/.Trash/")) || Trash::isInTrash(path);
}

const QStringList &ClaudeHistory::temporaryFolders()
{
    static const QStringList folders = [] {
        QStringList candidates {QStringLiteral("/tmp"), QStringLiteral("/private/tmp"), QStringLiteral("/var/folders"),
            QStringLiteral("/private/var/folders"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")};
        candidates.append(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        candidates.append(QDir::tempPath());
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!cache.isEmpty()) {
            for (const char *name : finderOwnCacheFolders)
                candidates.append(cache + u'/' + QLatin1String(name));
        }
        // An unset or relative place names no folder; an empty one would match every path.
        QStringList cleaned;
        for (const QString &candidate : std::as_const(candidates)) {
            if (!candidate.startsWith(u'/'))
                continue;
            const QString path = QDir::cleanPath(candidate);
            if (path != QLatin1String("/") && !cleaned.contains(path))
                cleaned.append(path);
        }
        return cleaned;
    }();
    return folders;
}

QList<ClaudeProjectFolder> ClaudeHistory::projectFolders(const QString &home, const QStringList &temporaryFolders) const
{
    int rootFd = -1;
    std::optional<std::vector<FinderEntry>> entries = finderListRoot(m_root, rootFd);
    if (!entries)
        return {};
    const QString excludedHome = QDir::cleanPath(home);

    QList<ClaudeProjectFolder> found;
    const size_t examined = std::min(entries->size(), size_t(projectFolderLimit));
    for (size_t e = 0; e < examined; ++e) {
        const FinderEntry &entry = (*entries)[e];
        if (!finderIsFolder(rootFd, entry) || !finderCouldBeFolderName(entry.name))
            continue;
        const QString name = QString::fromLatin1(entry.name);

        QList<Listed> transcripts = listFolder(m_root + u'/' + name);
        if (transcripts.isEmpty())
            continue;
        // Listing order first (names in code-point order), then newest first, keeping that
        // order among equal dates.
        std::sort(transcripts.begin(), transcripts.end(),
            [](const Listed &a, const Listed &b) { return codePointLess(a.path, b.path); });
        std::vector<std::pair<qint64, qsizetype>> order;
        order.reserve(size_t(transcripts.size()));
        for (qsizetype i = 0; i < transcripts.size(); ++i) {
            const std::optional<QDateTime> &modified = transcripts[i].stamp.modified;
            order.emplace_back((modified ? *modified : finderDistantPast()).toMSecsSinceEpoch(), i);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

        std::optional<QString> path;
        const size_t tries = std::min(order.size(), size_t(workingFolderTries));
        for (size_t t = 0; t < tries && !path; ++t)
            path = workingFolder(transcripts[order[t].second].path);
        if (!path || folderName(*path) != name)
            continue;
        if (*path == excludedHome || *path == QLatin1String("/"))
            continue;
        if (isTemporary(*path, temporaryFolders) || !finderIsDirectory(*path))
            continue;
        const std::optional<QDateTime> &newest = transcripts[order.front().second].stamp.modified;
        found.append(ClaudeProjectFolder {*path, transcripts.size(), newest ? *newest : finderDistantPast()});
    }
    ::close(rootFd);

    std::stable_sort(found.begin(), found.end(), [](const ClaudeProjectFolder &a, const ClaudeProjectFolder &b) {
        return a.lastUsed.toMSecsSinceEpoch() > b.lastUsed.toMSecsSinceEpoch();
    });
    return found;
}

} // namespace quorvel
