#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// Where a folder's working copy keeps its Git data.
struct GitWorkingCopy {
    // The working copy's own Git folder, absolute and without links: folders with the same
    // one show the same status, history and remotes.
    QString gitFolder;
    // The Git folder that linked worktrees share, absolute: the same history.
    QString commonGitFolder;
    // The size of the working copy's index in bytes (0 without one): how much a status
    // has to look at.
    qint64 indexSize = 0;
    // Whether HEAD is known to name a commit (detached, or a branch whose ref file exists);
    // false also when it cannot be told without running Git (a packed branch).
    bool hasCommits = false;

    friend bool operator==(const GitWorkingCopy &, const GitWorkingCopy &) = default;

    // Finds the folder's working copy on disk, the way Git looks for it, without running
    // Git: the nearest ".git" at or above the folder (links resolved), a folder or a file
    // naming one, that looks like a Git folder; the search stops where Git's does, at the
    // edge of the file system the folder is on. Absent when none is found. Reads only a few
    // small files; any thread.
    static std::optional<GitWorkingCopy> find(const QString &folder);

    // The folder a ".git" entry stands for, with its links resolved: the entry itself when
    // it is a folder (or a link to one), or the folder a "gitdir: <path>" file names (a
    // linked worktree's or a submodule's), relative to the file's own folder unless
    // absolute. Nothing for anything else. Whether it looks like a Git folder is not checked.
    static std::optional<QString> gitFolderNamedBy(const QString &dotGit);
    // The Git folder that linked worktrees share, which `gitFolder`'s "commondir" file
    // names, with its links resolved; `gitFolder` itself when there is no such file, and
    // nothing when the file names no folder.
    static std::optional<QString> commonGitFolderOf(const QString &gitFolder);
};

} // namespace quorvel
