/*
 * Tells whether a folder is at its stored path and, when nothing is there, searches nearby for the
 * same folder under another name or parent. makeBookmark() packs a folder's identity into bytes;
 * check() first asks the file system about the path, and only when that finds nothing unpacks
 * those bytes and hands the identity to one FolderSearch. That search runs from up to three
 * starting folders and keeps its budget and its record of listed folders across them. A bookmark
 * that cannot be parsed ends as a missing folder, not as an error.
 */
#include "QuorvelCore/Library/FolderLocator.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Files/Trash.h"
#include "QuorvelShared/Foundation/PathText.h"
#include "QuorvelShared/Foundation/SystemError.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

namespace quorvel {

namespace {

// Four bytes with no terminating zero, so the length 4 is passed wherever they are used.
constexpr char bookmarkMagic[4] = {'Q', 'V', 'B', 'M'};
constexpr quint8 bookmarkVersion = 1;
// 33 bytes, followed by the path as UTF-8: magic at 0, version at 4, device at 5, inode at 13,
// birth seconds at 21, nanoseconds at 29. A path of 7 bytes thus gives a bookmark of 40.
// parseBookmark() and makeBookmark() spell these offsets out as numbers, so the three must change
// together.
constexpr qsizetype bookmarkHeaderSize = 4 + 1 + 8 + 8 + 8 + 4;

// What identifies a folder on its file system.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    // Birth time; zero when the file system keeps none.
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;

    bool hasBirthTime() const { return birthSeconds != 0 || birthNanoseconds != 0; }
    bool matches(const FolderIdentity &other) const
    {
        // An inode number is unique only within its device, so both must agree.
        if (device != other.device || inode != other.inode)
            return false;
        // Inode numbers are reused after a deletion; the birth time tells a newer folder with the
        // old number from the bookmarked one. When either side has none, device and inode decide
        // alone.
        if (hasBirthTime() && other.hasBirthTime())
            return birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
        return true;
    }
};

// The identity of a folder; `followLinks` decides whether a link counts as what it points to.
std::optional<FolderIdentity> identityOf(int directoryFd, const QByteArray &path, bool followLinks)
{
    struct statx info {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(directoryFd, path.constData(), flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    if (!S_ISDIR(info.stx_mode))
        return std::nullopt;
    FolderIdentity identity;
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    // The bit is unset when the file system gives no birth time; both fields then stay zero, which
    // hasBirthTime() reads as none.
    if (info.stx_mask & STATX_BTIME) {
        identity.birthSeconds = info.stx_btime.tv_sec;
        identity.birthNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

struct Bookmark {
    FolderIdentity identity;
    QString path;
};

std::optional<Bookmark> parseBookmark(const QByteArray &bytes)
{
    // The length is tested first so that the reads at fixed offsets below stay inside the array.
    if (bytes.size() < bookmarkHeaderSize || !bytes.startsWith(QByteArray(bookmarkMagic, 4))
        || quint8(bytes.at(4)) != bookmarkVersion)
        return std::nullopt;
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
    Bookmark bookmark;
    bookmark.identity.device = qFromLittleEndian<quint64>(data + 5);
    bookmark.identity.inode = qFromLittleEndian<quint64>(data + 13);
    bookmark.identity.birthSeconds = qFromLittleEndian<qint64>(data + 21);
    bookmark.identity.birthNanoseconds = qFromLittleEndian<quint32>(data + 29);
    bookmark.path = QString::fromUtf8(bytes.mid(bookmarkHeaderSize));
    return bookmark;
}

// Breadth-first search for the folder with `target`'s identity below the starting folders.
class FolderSearch {
public:
    explicit FolderSearch(const FolderIdentity &target) : m_target(target) {}

    // Compares the folders of one level before listing the next, so a match nearer to `start` is
    // found first. With a searchDepth of 3, folders at depths 0, 1 and 2 are listed, while those
    // at level 3 are compared but not opened.
    std::optional<QString> searchBelow(const QString &start)
    {
        std::deque<std::pair<QString, int>> queue;
        queue.emplace_back(start, 0);
        while (!queue.empty() && m_budget > 0) {
            auto [folder, depth] = std::move(queue.front());
            queue.pop_front();
            const QByteArray encoded = QFile::encodeName(folder);
            const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            struct stat folderInfo {};
            // Starting folders overlap: after /home/a/work, the search from /home/a meets work
            // again and skips it here. Nothing is lost, because the first search already went one
            // level deeper below it.
            if (::fstat(fd, &folderInfo) != 0 || quint64(folderInfo.st_dev) != m_target.device
                || m_listed.contains({quint64(folderInfo.st_dev), quint64(folderInfo.st_ino)})) {
                ::close(fd);
                continue;
            }
            m_listed.insert({quint64(folderInfo.st_dev), quint64(folderInfo.st_ino)});
            // On success the stream owns the descriptor and closedir() closes both; only after a
            // failure is it closed by hand.
            DIR *directory = ::fdopendir(fd);
            if (!directory) {
                ::close(fd);
                continue;
            }
            std::optional<QString> found;
            while (const dirent *entry = ::readdir(directory)) {
                if (entry->d_name[0] == '.')
                    continue;
                // Some file systems leave the type unknown; such entries go on to identityOf(),
                // which drops whatever is not a folder.
                if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
                    continue;
                const QString name = QFile::decodeName(entry->d_name);
                if (ProjectScanner::isSkippedFolderName(name))
                    continue;
                // Counts compared entries, not listed folders. Entry 5,000 is still examined; the
                // next one makes the budget negative, which also ends the outer loop and later
                // searches.
                if (--m_budget < 0)
                    break;
                const auto identity = identityOf(::dirfd(directory), QByteArray(entry->d_name), false);
                if (!identity)
                    continue;
                if (identity->matches(m_target)) {
                    found = joinedPath(folder, name);
                    break;
                }
                // A mount point can still be compared, but it is not queued, since its contents
                // are on another device.
                if (depth + 1 < FolderLocator::searchDepth && identity->device == m_target.device)
                    queue.emplace_back(joinedPath(folder, name), depth + 1);
            }
            ::closedir(directory);
            if (found)
                return found;
        }
        return std::nullopt;
    }

private:
    FolderIdentity m_target;
    int m_budget = FolderLocator::maxSearchedFolders;
    QSet<std::pair<quint64, quint64>> m_listed;
};

bool isExistingFolder(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FolderAvailability FolderLocator::check(const QString &path, const std::optional<QByteArray> &bookmark) const
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    // An empty path leaves the error at 0 and skips the tests on the path; it ends as missing,
    // with or without a bookmark.
    const int statError = path.isEmpty() || ::stat(encoded.constData(), &info) == 0 ? 0 : errno;
    if (!path.isEmpty() && statError == 0) {
        if (!S_ISDIR(info.st_mode))
            return FolderAvailability::notADirectory();
        // Listing a folder needs read permission and reaching its entries needs execute
        // permission, so both are asked for.
        if (::access(encoded.constData(), R_OK | X_OK) != 0)
            return FolderAvailability::unreadable(systemErrorText(errno));
        return FolderAvailability::available();
    }
    // A folder on the way that may not be entered hides whether the folder is there: it
    // is not reported as gone, and no other folder is looked for in its place.
    if (statError == EACCES)
        return FolderAvailability::unreadable(systemErrorText(statError));
    if (!bookmark)
        return FolderAvailability::missing();
    const std::optional<Bookmark> record = parseBookmark(*bookmark);
    if (!record || path.isEmpty() || !path.startsWith(u'/'))
        return FolderAvailability::missing();

    // The nearest folder on the old path that still exists, then its two parents.
    QString start = parentPath(QDir::cleanPath(path));
    while (start != u"/" && !isExistingFolder(start))
        start = parentPath(start);
    FolderSearch search(record->identity);
    std::optional<QString> resolved;
    // With /home/a/work/site gone but /home/a/work still there, the starts are /home/a/work,
    // /home/a and /home. If work is gone too, they are /home/a, /home and "/", which has no parent
    // to go on to.
    for (int level = 0; level < 3 && !resolved; ++level) {
        resolved = search.searchBelow(start);
        if (start == u"/")
            break;
        start = parentPath(start);
    }
    if (!resolved)
        return FolderAvailability::missing();
    const QString resolvedPath = QDir::cleanPath(*resolved);
    // A folder in the trash counts as missing rather than moved. Existence is tested again because
    // the folder may have gone since the search met it.
    if (resolvedPath == path || Trash::isInTrash(resolvedPath) || !isExistingFolder(resolvedPath))
        return FolderAvailability::missing();
    return FolderAvailability::moved(resolvedPath);
}

std::optional<QByteArray> FolderLocator::makeBookmark(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Links are followed, as stat() does in check(), so a bookmark made through a link holds the
    // identity of the folder behind it.
    const auto identity = identityOf(AT_FDCWD, QFile::encodeName(path), true);
    if (!identity)
        return std::nullopt;
    QByteArray bytes(bookmarkHeaderSize, '\0');
    uchar *data = reinterpret_cast<uchar *>(bytes.data());
    std::memcpy(data, bookmarkMagic, 4);
    data[4] = bookmarkVersion;
    qToLittleEndian<quint64>(identity->device, data + 5);
    qToLittleEndian<quint64>(identity->inode, data + 13);
    qToLittleEndian<qint64>(identity->birthSeconds, data + 21);
    qToLittleEndian<quint32>(identity->birthNanoseconds, data + 29);
    bytes.append(path.toUtf8());
    return bytes;
}

} // namespace quorvel
