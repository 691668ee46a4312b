#pragma once

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitCommitDetail.h"
#include "QuorvelCore/Git/GitHistoryError.h"
#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelCore/Git/GitLocalExclude.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// How every page reads Git. Each operation blocks its thread while `git` runs, so callers
// run them on worker threads; implementations are safe to use from several threads at once.
// Folders are absolute paths.
class GitInspecting {
public:
    virtual ~GitInspecting() = default;

    // The state of one working copy; never fails: a failure comes back as a value.
    virtual GitInspection inspect(const QString &folder) const = 0;
    // The newest commits, in `git log` order, from HEAD or, with `allBranches`, from every ref.
    virtual GitHistoryResult<QList<GitCommit>> recentCommits(const QString &folder, int limit,
                                                             bool allBranches) const = 0;
    // One commit's message, files and patch.
    virtual GitHistoryResult<GitCommitDetail> commitDetail(const QString &folder, const QString &hash) const = 0;
    // The staged and not yet staged changes of the working tree.
    virtual GitHistoryResult<GitCommitDetail> uncommittedChanges(const QString &folder) const = 0;
    // The author dates of the commits on HEAD since a moment.
    virtual GitHistoryResult<QList<QDateTime>> commitDates(const QString &folder, const QDateTime &since) const = 0;
    // The newest version tag; absent on any failure.
    virtual std::optional<ProjectVersion> latestVersionTag(const QString &folder) const = 0;
    // A file's text as committed on the current branch before a moment; absent on any failure.
    virtual std::optional<QString> committedText(const QString &folder, const QString &path,
                                                 const QDateTime &before) const = 0;
    // Keeps the project's own files out of Git on this computer through the repository's
    // local exclude file.
    virtual Expected<GitLocalExclude::Outcome, GitLocalExclude::Error>
    keepStatusFileOutOfGit(const QString &folder) const = 0;
    // The absolute common Git folder of the repository the folder lies in: two folders with
    // the same one share their history. Absent when it cannot be told.
    virtual std::optional<QString> commonGitFolder(const QString &folder) const = 0;

    // The newest commits of the current branch.
    GitHistoryResult<QList<GitCommit>> recentCommits(const QString &folder, int limit) const
    {
        return recentCommits(folder, limit, false);
    }
};

} // namespace quorvel
