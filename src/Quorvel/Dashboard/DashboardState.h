#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelCore/Git/ProjectGit.h"
#include "QuorvelCore/GitHub/GitHubError.h"
#include "QuorvelCore/Pages/PageLayout.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QDateTime>
#include <QList>
#include <QMap>

#include <optional>
#include <set>

namespace quorvel {

// What a project's Dashboard has loaded, which its cards read: each card is handed the
// page's state and the project as they stand at each redraw. A value still at its start
// means not loaded yet, and the card shows its waiting or empty form. GUI thread.
struct DashboardState {
    // The project's usable folders, one answer each (main folder first), and their one
    // combined state; none until the first load has inspected them.
    QList<ProjectGit::FolderInspection> folderInspections;
    std::optional<GitInspection> git;
    // How many commits `commits` holds at most.
    static constexpr int commitsLimit = 500;

    // The newest commits of every usable folder, at most `commitsLimit`, newest first.
    QList<GitCommit> commits;
    // Author dates of the last 400 days; none while not loaded.
    std::optional<QList<QDateTime>> yearOfCommits;
    // Claude Code sessions of the usable folders, newest first.
    QList<ClaudeSession> sessions;
    // Each linked repository's activity or the error of its fetch, by full name.
    QMap<QString, GitHubResult<GitHubActivity>> gitHubActivities;
    // The main folder's newest version tag.
    std::optional<ProjectVersion> versionTag;

    // The combined snapshot when `git` is a repository.
    const GitSnapshot *snapshot() const;
    // The main folder's own snapshot, when it is a repository.
    const GitSnapshot *mainSnapshot() const;
    // Whether the main folder's QUORVEL.md is a file Git does not track. Read from the main
    // folder's own status, where a path with folders before the file name counts only when
    // the main folder's path ends with those folders (the repository holds the project
    // below its root), so another folder's or another project's file never counts.
    bool statusFileIsUntracked(const Project &project) const;
    // The activities of the project's linked repositories that loaded, in link order.
    QList<GitHubActivity> loadedGitHubActivities(const Project &project) const;
};

// The data the shown cards need, by case name, sorted and joined with ",".
QString dashboardDataKey(const std::set<DashboardData> &needed);

} // namespace quorvel
