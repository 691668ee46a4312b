#pragma once

#include "QuorvelShared/Git/GitChangedFile.h"
#include "QuorvelShared/Git/GitCommitSummary.h"
#include "QuorvelShared/Git/GitRemote.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

class GitHubRepository;

// The Git state of one working copy.
struct GitSnapshot {
    // The branch that is checked out; absent on a detached HEAD.
    std::optional<QString> branch;
    // The full hash HEAD points at; absent before the first commit.
    std::optional<QString> headCommit;
    // The upstream branch as Git prints it.
    std::optional<QString> upstream;
    // Commits on the branch that the upstream lacks, and the other way round.
    int ahead = 0;
    int behind = 0;
    // Ordinary and renamed entries whose index (work-tree) letter is not ".".
    int stagedCount = 0;
    int unstagedCount = 0;
    int untrackedCount = 0;
    int conflictCount = 0;
    // Every entry of the status, in output order.
    QList<GitChangedFile> changedFiles;
    std::optional<GitCommitSummary> lastCommit;
    QList<GitRemote> remotes;

    // True when nothing is changed, untracked paths included.
    bool isClean() const { return changedFiles.isEmpty(); }

    // The GitHub repository of the first remote named "origin" among those on GitHub, else of
    // the first remote on GitHub.
    std::optional<GitHubRepository> suggestedGitHubRepository() const;

    friend bool operator==(const GitSnapshot &, const GitSnapshot &) = default;

    // The output of `git status --porcelain=v2 --branch -z`, without last commit and remotes.
    static GitSnapshot parse(const QByteArray &porcelainV2);
};

} // namespace quorvel
