#pragma once

#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Git/ProjectGit.h"

#include <QFuture>

#include <memory>

namespace quorvel {

// GitInspecting and the operations over a project's folders (ProjectGit.h) for pages: each
// call is a future on async::gitPool(), continued with async::onFinished (Async/Async.h);
// the git processes themselves are scheduled across the cores by GitRunScheduler. Copies
// share the inspector; any thread may start calls.
//
//   async::onFinished(git.recentCommits(folder, 300, true), this, [this](const auto &commits) { … });
class AsyncGit {
public:
    explicit AsyncGit(std::shared_ptr<const GitInspecting> git);

    const std::shared_ptr<const GitInspecting> &inspector() const { return m_git; }

    QFuture<GitInspection> inspect(QString folder) const;
    QFuture<GitHistoryResult<QList<GitCommit>>> recentCommits(QString folder, int limit, bool allBranches = false) const;
    QFuture<GitHistoryResult<GitCommitDetail>> commitDetail(QString folder, QString hash) const;
    QFuture<GitHistoryResult<GitCommitDetail>> uncommittedChanges(QString folder) const;
    QFuture<GitHistoryResult<QList<QDateTime>>> commitDates(QString folder, QDateTime since) const;
    QFuture<std::optional<ProjectVersion>> latestVersionTag(QString folder) const;
    QFuture<std::optional<QString>> committedText(QString folder, QString path, QDateTime before) const;
    QFuture<Expected<GitLocalExclude::Outcome, GitLocalExclude::Error>> keepStatusFileOutOfGit(QString folder) const;
    QFuture<std::optional<GitWorkingCopy>> workingCopy(QString folder) const;

    // Over all of a project's folders.
    QFuture<QList<ProjectGit::FolderInspection>> inspect(QList<ProjectFolder> folders, QUuid mainID) const;
    QFuture<GitInspection> inspectCombined(QList<ProjectFolder> folders, QUuid mainID) const;
    QFuture<GitHistoryResult<QList<GitCommit>>> recentCommits(QStringList folders, int limit) const;
    QFuture<GitHistoryResult<QList<QDateTime>>> commitDates(QStringList folders, QDateTime since) const;

private:
    std::shared_ptr<const GitInspecting> m_git;
};

} // namespace quorvel
