/*
 * Turns blocking Git calls into futures by packing each call's arguments and a share of the
 * inspector into a closure that runs on the Git pool. Calls for one folder go to the inspector's
 * own methods, those for several folders to the free functions of the same name in namespace
 * quorvel. Nothing here orders the calls: two started one after the other may run together and
 * finish in either order.
 */
#include "QuorvelCore/Async/AsyncGit.h"

#include "QuorvelCore/Async/Async.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// Every call goes through here, so the choice of pool is made in one place. The closure is stored
// with the task, which is why it must own what it uses: the caller's arguments may be gone when a
// thread takes it.
template<typename Work>
auto onGitPool(Work &&work)
{
    return QtConcurrent::run(&async::gitPool(), std::forward<Work>(work));
}

} // namespace

// Must not be null, since each task dereferences it on a pool thread. Up to 16 tasks may use the
// inspector at once.
AsyncGit::AsyncGit(std::shared_ptr<const GitInspecting> git) : m_git(std::move(git)) {}

QFuture<GitInspection> AsyncGit::inspect(QString folder) const
{
    // Captures the shared pointer rather than `this`, so the AsyncGit may be destroyed while the
    // task is queued or running.
    return onGitPool([git = m_git, folder = std::move(folder)] { return git->inspect(folder); });
}

QFuture<GitHistoryResult<QList<GitCommit>>> AsyncGit::recentCommits(QString folder, int limit, bool allBranches) const
{
    return onGitPool([git = m_git, folder = std::move(folder), limit, allBranches] {
        return git->recentCommits(folder, limit, allBranches);
    });
}

QFuture<GitHistoryResult<GitCommitDetail>> AsyncGit::commitDetail(QString folder, QString hash) const
{
    return onGitPool(
        [git = m_git, folder = std::move(folder), hash = std::move(hash)] { return git->commitDetail(folder, hash); });
}

QFuture<GitHistoryResult<GitCommitDetail>> AsyncGit::uncommittedChanges(QString folder) const
{
    return onGitPool([git = m_git, folder = std::move(folder)] { return git->uncommittedChanges(folder); });
}

QFuture<GitHistoryResult<QList<QDateTime>>> AsyncGit::commitDates(QString folder, QDateTime since) const
{
    return onGitPool(
        [git = m_git, folder = std::move(folder), since = std::move(since)] { return git->commitDates(folder, since); });
}

QFuture<std::optional<ProjectVersion>> AsyncGit::latestVersionTag(QString folder) const
{
    return onGitPool([git = m_git, folder = std::move(folder)] { return git->latestVersionTag(folder); });
}

QFuture<std::optional<QString>> AsyncGit::committedText(QString folder, QString path, QDateTime before) const
{
    return onGitPool([git = m_git, folder = std::move(folder), path = std::move(path), before = std::move(before)] {
        return git->committedText(folder, path, before);
    });
}

QFuture<Expected<GitLocalExclude::Outcome, GitLocalExclude::Error>> AsyncGit::keepStatusFileOutOfGit(QString folder) const
{
    return onGitPool([git = m_git, folder = std::move(folder)] { return git->keepStatusFileOutOfGit(folder); });
}

QFuture<std::optional<GitWorkingCopy>> AsyncGit::workingCopy(QString folder) const
{
    return onGitPool([git = m_git, folder = std::move(folder)] { return git->workingCopy(folder); });
}

QFuture<QList<ProjectGit::FolderInspection>> AsyncGit::inspect(QList<ProjectFolder> folders, QUuid mainID) const
{
    // The qualified name is needed: inside a member function a plain inspect would find AsyncGit's
    // own overloads instead of the free function.
    return onGitPool(
        [git = m_git, folders = std::move(folders), mainID] { return quorvel::inspect(*git, folders, mainID); });
}

QFuture<GitInspection> AsyncGit::inspectCombined(QList<ProjectFolder> folders, QUuid mainID) const
{
    return onGitPool(
        [git = m_git, folders = std::move(folders), mainID] { return quorvel::inspectCombined(*git, folders, mainID); });
}

QFuture<GitHistoryResult<QList<GitCommit>>> AsyncGit::recentCommits(QStringList folders, int limit) const
{
    // `*git` stays valid throughout the call because the closure holds its own share of the
    // inspector.
    return onGitPool(
        [git = m_git, folders = std::move(folders), limit] { return quorvel::recentCommits(*git, folders, limit); });
}

QFuture<GitHistoryResult<QList<QDateTime>>> AsyncGit::commitDates(QStringList folders, QDateTime since) const
{
    return onGitPool([git = m_git, folders = std::move(folders), since = std::move(since)] {
        return quorvel::commitDates(*git, folders, since);
    });
}

} // namespace quorvel
