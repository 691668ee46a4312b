#pragma once

#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelShared/Projects/ProjectFolder.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUuid>

namespace quorvel {

// Git over all of a project's folders, folded into what the pages show.
class ProjectGit {
public:
    ProjectGit() = delete;

    // One folder's answer.
    struct FolderInspection {
        ProjectFolder folder;
        // The folder's identifier is the project's main identifier.
        bool isMain = false;
        GitInspection inspection;
        // The absolute common Git folder of the folder's repository; empty when unknown.
        // Folders with the same one share one working copy and history and are counted once.
        QString gitFolder;

        friend bool operator==(const FolderInspection &, const FolderInspection &) = default;
    };

    // The project's one Git state: the main repository's branch, upstream and remotes, the
    // counts and changed files of every repository (paths of the others prefixed with their
    // folder's name), and the newest last commit.
    static GitInspection combine(const QList<FolderInspection> &inspections);

    // The lists joined, newest first (stable), without repeated commits, at most `limit` long.
    static QList<GitCommit> merged(const QList<QList<GitCommit>> &lists, int limit);

    // How many folders are read at once.
    static constexpr int maximumParallelRuns = 8;
};

// Every folder inspected, at most eight at a time; one answer per folder in the order given.
QList<ProjectGit::FolderInspection> inspect(const GitInspecting &git, const QList<ProjectFolder> &folders,
                                            const QUuid &mainID);

// The whole project's state: no folder gives notARepository, one folder its own answer unchanged.
GitInspection inspectCombined(const GitInspecting &git, const QList<ProjectFolder> &folders, const QUuid &mainID);

// The newest commits of the current branches of all folders. Fails only with exactly one folder;
// with more, a failing folder adds nothing.
GitHistoryResult<QList<GitCommit>> recentCommits(const GitInspecting &git, const QStringList &folders, int limit);

// The commit dates of all folders' repositories, later first, each repository read once. Fails
// only with exactly one folder.
GitHistoryResult<QList<QDateTime>> commitDates(const GitInspecting &git, const QStringList &folders,
                                               const QDateTime &since);

} // namespace quorvel
