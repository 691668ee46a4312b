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
        // The absolute Git folder of the folder's working copy (its own, not the one linked
        // worktrees share); empty when unknown. Folders with the same one show one working
        // copy, which is counted once.
        QString gitFolder;

        friend bool operator==(const FolderInspection &, const FolderInspection &) = default;
    };

    // The project's one Git state: the main repository's branch, upstream and remotes, the
    // counts and changed files of every repository (paths of the others prefixed with their
    // folder's name), and the newest last commit.
    static GitInspection combine(const QList<FolderInspection> &inspections);

    // The lists joined, newest first (stable), without repeated commits, at most `limit` long.
    static QList<GitCommit> merged(const QList<QList<GitCommit>> &lists, int limit);
};

// Every folder inspected; one answer per folder, in the order given. Folders of one working
// copy are found first and inspected once; the inspections' git runs go through
// GitRunScheduler, largest working copy (by index size) first, so that the slow status of
// a big repository never starts last.
QList<ProjectGit::FolderInspection> inspect(const GitInspecting &git, const QList<ProjectFolder> &folders,
                                            const QUuid &mainID);

// The whole project's state: no folder gives notARepository, one folder its own answer unchanged.
GitInspection inspectCombined(const GitInspecting &git, const QList<ProjectFolder> &folders, const QUuid &mainID);

// The newest commits of the current branches of all folders. Fails only with exactly one folder;
// with more, a failing folder adds nothing.
GitHistoryResult<QList<GitCommit>> recentCommits(const GitInspecting &git, const QStringList &folders, int limit);

// The commit dates of all folders' repositories, later first, each repository (common Git
// folder) read once. Fails only with exactly one folder.
GitHistoryResult<QList<QDateTime>> commitDates(const GitInspecting &git, const QStringList &folders,
                                               const QDateTime &since);

} // namespace quorvel
