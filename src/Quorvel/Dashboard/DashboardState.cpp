/*
 * Answers questions about loaded data by reading the state's fields afresh on each call; nothing
 * is cached or changed. Data that is not there yields a null pointer, false or an empty list, so
 * callers can ask before the first load.
 */
#include "Quorvel/Dashboard/DashboardState.h"

#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QDir>

#include <algorithm>

namespace quorvel {

const GitSnapshot *DashboardState::snapshot() const
{
    return git ? git->snapshot() : nullptr;
}

const GitSnapshot *DashboardState::mainSnapshot() const
{
    // The search ends at the main folder even when that has no snapshot; another folder's is not
    // used instead.
    for (const ProjectGit::FolderInspection &inspection : folderInspections)
        if (inspection.isMain)
            return inspection.inspection.snapshot();
    return nullptr;
}

bool DashboardState::statusFileIsUntracked(const Project &project) const
{
    const GitSnapshot *main = mainSnapshot();
    if (!main)
        return false;
    const QString fileName = QString(QuorvelFile::fileName).toLower();
    const QString folder = QDir::cleanPath(project.folderPath).toLower();
    for (const GitChangedFile &file : main->changedFiles) {
        if (!std::holds_alternative<GitChangedFile::Untracked>(file.kind))
            continue;
        const QString path = file.path.toLower();
        if (path == fileName)
            return true;
        const QString suffix = u'/' + fileName;
        if (!path.endsWith(suffix))
            continue;
        // "sub/dir/QUORVEL.md" is the main folder's own file only when the folder is that
        // subfolder of its repository.
        const QString folders = path.chopped(suffix.size());
        // The leading slash makes whole folder names match: "sub/dir" fits "/home/sub/dir" but not
        // "/home/mysub/dir".
        if (folder.endsWith(u'/' + folders))
            return true;
    }
    return false;
}

QList<GitHubActivity> DashboardState::loadedGitHubActivities(const Project &project) const
{
    QList<GitHubActivity> activities;
    for (const Project::LinkedRepository &link : project.linkedRepositories()) {
        // Passes over links not fetched yet as well as those whose fetch failed.
        const auto found = gitHubActivities.constFind(link.repository.fullName());
        if (found != gitHubActivities.cend() && found->hasValue())
            activities.append(found->value());
    }
    return activities;
}

QString dashboardDataKey(const std::set<DashboardData> &needed)
{
    QStringList names;
    for (DashboardData data : needed)
        names.append(rawValue(data));
    // The set iterates in the enum's order; sorting by name keeps the key the same if the cases
    // are reordered.
    std::sort(names.begin(), names.end());
    return names.join(u',');
}

} // namespace quorvel
