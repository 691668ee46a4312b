#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvel {

// Finds the Git repositories that lie side by side in a folder that is not a repository
// itself: the folder's subfolders and their subfolders, two levels at most. Reads the file
// system only (never runs git) and reports no errors. Safe on any thread; keep it off the
// GUI thread.
class RepositoryFinder {
public:
    // What one search found.
    struct Result {
        // The repositories' standardized paths, in code-point order.
        QStringList repositories;
        // Folders the search meant to examine but could not (missing, unreadable, without
        // search permission, not a folder), in code-point order: nothing is known about
        // the repositories at or below them.
        QStringList unlistedFolders;

        friend bool operator==(const Result &, const Result &) = default;
    };

    // Folder names never entered or reported (exact, case-sensitive).
    static const QSet<QString> &skipped();

    // The repositories below the folder, sorted; empty when the folder is a repository.
    static QStringList repositories(const QString &folderPath);
    // The same, with the folders that could not be listed.
    static Result search(const QString &folderPath);
    // Whether an item named ".git" (a folder, or a file as in a worktree or submodule) is in
    // the folder; a link counts as what it points to.
    static bool isRepository(const QString &folderPath);

    RepositoryFinder() = delete;
};

} // namespace quorvel
