#pragma once

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitCommitDetail.h"
#include "QuorvelCore/Git/GitHistoryError.h"
#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelCore/Git/GitLocalExclude.h"
#include "QuorvelCore/Git/GitWorkingCopy.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// One inspection cut into its git runs, so that a scheduler can interleave the runs of many
// folders and start the runs of one folder that do not wait for each other at once (see
// GitRunScheduler::Job).
class GitInspectionRuns {
public:
    virtual ~GitInspectionRuns() = default;
    // The runs that may start now, each independent of the others; none once the inspection
    // is complete. Called again only after every run it gave has finished.
    virtual QList<std::function<void()>> next() = 0;
    // The answer, once next() gave none.
    virtual GitInspection result() const = 0;
};

// How every page reads Git. Each operation blocks its thread while `git` runs, so callers
// run them on worker threads; pages use the asynchronous face in Async/AsyncGit.h.
// Implementations are safe to use from several threads at once. Folders are absolute paths.
class GitInspecting {
public:
    virtual ~GitInspecting() = default;

    // The state of one working copy; never fails: a failure comes back as a value.
    virtual GitInspection inspect(const QString &folder) const = 0;
    // The working copy's state as its status alone tells it, for readers that need neither
    // its remotes nor its last commit: fewer git runs than inspect(). By default inspect().
    virtual GitInspection workingTreeStatus(const QString &folder) const { return inspect(folder); }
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
    // Where the folder's working copy keeps its Git data; absent when it cannot be told.
    virtual std::optional<GitWorkingCopy> workingCopy(const QString &folder) const = 0;

    // inspect(folder) as separate runs; `known` is the folder's working copy when it was
    // looked up already. By default one run that calls inspect(folder).
    virtual std::unique_ptr<GitInspectionRuns>
    inspectionRuns(const QString &folder, const std::optional<GitWorkingCopy> &known = std::nullopt) const;

    // The newest commits of the current branch.
    GitHistoryResult<QList<GitCommit>> recentCommits(const QString &folder, int limit) const
    {
        return recentCommits(folder, limit, false);
    }
};

} // namespace quorvel
