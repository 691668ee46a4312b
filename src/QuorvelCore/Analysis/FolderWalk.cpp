#include "QuorvelCore/Analysis/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace quorvel {

namespace {

struct FolderWalkItem {
    QByteArray name;
    unsigned char type = DT_UNKNOWN;
};

// A folder being walked: its path relative to the walked folder ("" for that folder), its
// entries in name order and the next one to visit.
struct FolderWalkFrame {
    QByteArray relative;
    std::vector<FolderWalkItem> entries;
    size_t next = 0;
};

// The folder's entries sorted by name bytes, or nothing when it cannot be listed. The folder
// is read whole and closed at once, so a walk keeps no folder open while it goes deeper.
std::optional<std::vector<FolderWalkItem>> folderWalkList(const QByteArray &path, int *error = nullptr)
{
    DIR *directory = ::opendir(path.constData());
    if (!directory) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    const int directoryFd = ::dirfd(directory);
    std::vector<FolderWalkItem> entries;
    while (const dirent *item = ::readdir(directory)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        FolderWalkItem entry {QByteArray(item->d_name), item->d_type};
        if (entry.type == DT_UNKNOWN) {
            // Some file systems do not report the type in the listing.
            struct stat status { };
            if (::fstatat(directoryFd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                entry.type = (unsigned char)IFTODT(status.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(directory);
    std::sort(entries.begin(), entries.end(),
        [](const FolderWalkItem &a, const FolderWalkItem &b) { return a.name < b.name; });
    return entries;
}

FolderWalk::Kind folderWalkKind(unsigned char type)
{
    if (type == DT_DIR)
        return FolderWalk::Kind::folder;
    return type == DT_LNK ? FolderWalk::Kind::link : FolderWalk::Kind::other;
}

} // namespace

bool FolderWalk::walk(const QByteArray &root, const std::function<Step(const Entry &)> &visit, const Unlisted &unlisted)
{
    QByteArray base = root;
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    if (base.isEmpty())
        return false;
    const QByteArray prefix = base == "/" ? base : base + '/';
    int error = 0;
    std::optional<std::vector<FolderWalkItem>> top = folderWalkList(base, &error);
    if (!top) {
        if (unlisted)
            unlisted(QByteArray(), error);
        return false;
    }

    std::vector<FolderWalkFrame> stack;
    stack.push_back(FolderWalkFrame {QByteArray(), std::move(*top)});
    while (!stack.empty()) {
        FolderWalkFrame &frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        FolderWalkItem item = std::move(frame.entries[frame.next++]);
        Entry entry;
        entry.relative = frame.relative.isEmpty() ? item.name : frame.relative + '/' + item.name;
        entry.path = prefix + entry.relative;
        entry.kind = folderWalkKind(item.type);
        entry.name = std::move(item.name);
        const Step step = visit(entry);
        if (step == Step::stop)
            break;
        if (step == Step::next && entry.kind == Kind::folder) {
            if (auto entries = folderWalkList(entry.path, &error))
                stack.push_back(
                    FolderWalkFrame {std::move(entry.relative), std::move(*entries)}); // `frame` is stale now
            else if (unlisted)
                unlisted(entry.relative, error);
        }
    }
    return true;
}

} // namespace quorvel
