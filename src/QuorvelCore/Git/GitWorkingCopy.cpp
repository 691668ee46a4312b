/*
 * Answers where a folder's Git data lies by reading the file system alone. The search climbs from
 * the resolved folder, and at each level the ".git" entry is followed to the folder it stands for
 * and tested for Git's layout. The first one that passes ends the climb, and its shared folder,
 * index size and HEAD are then read from it. No state is kept between calls.
 */
#include "QuorvelCore/Git/GitWorkingCopy.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/PathText.h"

#include <QFile>

#include <cstdlib>

#include <sys/stat.h>

namespace quorvel {

namespace {

// Files that name other places are short: a few paths.
constexpr qint64 maximumPointerFileSize = 4096;

bool statPath(const QString &path, struct stat &info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isFolder(const QString &path)
{
    struct stat info {};
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool exists(const QString &path)
{
    struct stat info {};
    return statPath(path, info);
}

// `realpath` fails when a part of the path is missing, so a value also means that the place
// existed. It allocates the buffer itself, which is why it is freed here.
std::optional<QString> resolved(const QString &path)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return std::nullopt;
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

// The first line of a small regular file, without its line break.
std::optional<QString> firstLine(const QString &path)
{
    const auto bytes = readRegularFile(path, maximumPointerFileSize);
    if (!bytes || bytes->size() > maximumPointerFileSize || !isValidUtf8(*bytes))
        return std::nullopt;
    QString text = QString::fromUtf8(*bytes);
    const qsizetype end = text.indexOf(u'\n');
    if (end >= 0)
        text.truncate(end);
    // The line feed is cut first, so a CR LF ending loses its CR here.
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// A path a file of Git's names, relative to `base` unless absolute.
std::optional<QString> named(const QString &base, const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return resolved(path.startsWith(u'/') ? path : base + u'/' + path);
}

// What Git takes for a Git folder: HEAD, with objects and refs of its own or of the folder
// it shares them with.
bool looksLikeGitFolder(const QString &folder)
{
    if (!exists(folder + QStringLiteral("/HEAD")))
        return false;
    // A linked worktree keeps its objects and refs in the shared folder, so asking for them here
    // would reject it.
    if (exists(folder + QStringLiteral("/commondir")))
        return true;
    return isFolder(folder + QStringLiteral("/objects")) && isFolder(folder + QStringLiteral("/refs"));
}

// The Git folder that ".git" at `entry` stands for, when it is one.
std::optional<QString> gitFolderAt(const QString &entry)
{
    std::optional<QString> folder = GitWorkingCopy::gitFolderNamedBy(entry);
    if (!folder || !looksLikeGitFolder(*folder))
        return std::nullopt;
    return folder;
}

bool headNamesACommit(const QString &gitFolder, const QString &commonFolder)
{
    const std::optional<QString> head = firstLine(gitFolder + QStringLiteral("/HEAD"));
    if (!head)
        return false;
    // A detached HEAD holds a bare object name: 40 hex digits with SHA-1, 64 with SHA-256. The
    // length alone is checked.
    if (!head->startsWith(QStringLiteral("ref: ")))
        return head->size() == 40 || head->size() == 64;
    const QString ref = head->mid(5).trimmed();
    if (ref.isEmpty() || ref.contains(QStringLiteral("..")))
        return false;
    // Branches lie in the shared folder, while some refs belong to one worktree, so both are
    // tried. A new branch without commits has no file yet and gives false.
    return exists(commonFolder + u'/' + ref) || exists(gitFolder + u'/' + ref);
}

} // namespace

std::optional<QString> GitWorkingCopy::gitFolderNamedBy(const QString &dotGit)
{
    struct stat info {};
    if (!statPath(dotGit, info))
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return resolved(dotGit);
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    const std::optional<QString> line = firstLine(dotGit);
    if (!line || !line->startsWith(QStringLiteral("gitdir: ")))
        return std::nullopt;
    // In /p/sub/.git, "gitdir: ../.git/modules/x" is resolved from /p/sub and gives
    // /p/.git/modules/x.
    return named(parentPath(dotGit), line->mid(8));
}

std::optional<QString> GitWorkingCopy::commonGitFolderOf(const QString &gitFolder)
{
    const std::optional<QString> common = firstLine(gitFolder + QStringLiteral("/commondir"));
    if (!common)
        return gitFolder;
    return named(gitFolder, *common);
}

std::optional<GitWorkingCopy> GitWorkingCopy::find(const QString &folder)
{
    if (!folder.startsWith(u'/'))
        return std::nullopt;
    // Links are resolved before climbing, so the parents visited are those of the real folder, not
    // those of the link.
    std::optional<QString> at = resolved(folder);
    struct stat start {};
    if (!at || !statPath(*at, start) || !S_ISDIR(start.st_mode))
        return std::nullopt;
    for (;;) {
        if (const std::optional<QString> gitFolder = gitFolderAt(*at + (at->endsWith(u'/') ? "" : "/") + ".git")) {
            GitWorkingCopy copy;
            copy.gitFolder = *gitFolder;
            const std::optional<QString> common = commonGitFolderOf(*gitFolder);
            // A shared folder that is named but can't be resolved ends the search; the parents are
            // not tried instead.
            if (!common)
                return std::nullopt;
            copy.commonGitFolder = *common;
            struct stat index {};
            if (statPath(copy.gitFolder + QStringLiteral("/index"), index))
                copy.indexSize = qint64(index.st_size);
            copy.hasCommits = headNamesACommit(copy.gitFolder, copy.commonGitFolder);
            return copy;
        }
        const QString parent = parentPath(*at);
        struct stat above {};
        // The climb ends at the root, which is its own parent, or on a change of device: from a
        // disk mounted at /mnt/disk, a ".git" in /mnt is not considered.
        if (parent == *at || !statPath(parent, above) || above.st_dev != start.st_dev)
            return std::nullopt;
        at = parent;
    }
}

} // namespace quorvel
