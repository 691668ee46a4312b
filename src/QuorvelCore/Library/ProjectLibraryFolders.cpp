// The operations of ProjectLibrary on a project's extra folders and inside repositories.
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QSet>

#include <algorithm>

namespace quorvel {

// Tests for an exact owner of the path before testing for nesting, so a folder that some project
// already has is answered with that project and not just as an overlap. Nothing changes unless the
// result is `added`.
ProjectLibrary::AddFolderResult ProjectLibrary::addFolder(const QString &folderPath, const QUuid &projectID)
{
    const QString path = standardizedPath(folderPath);
    const std::optional<Project> receiver = project(projectID);
    if (const auto owner = ownerOfFolder(path)) {
        if (owner->project.id == projectID)
            return AddFolderResult::alreadyInProject();
        // A main folder carries its project's identifier, so equal identifiers tell a main folder
        // from an extra one.
        if (owner->folder.id == owner->project.id) {
            if (receiver) {
                // moveProject brings every folder of the other project along, so one that nests
                // with the receiver's folders is enough to answer `overlaps` instead of offering
                // the move.
                for (const ProjectFolder &folder : owner->project.folders()) {
                    if (receiver->overlaps(folder.path))
                        return AddFolderResult::overlaps();
                }
            }
            return AddFolderResult::isAnotherProject(owner->project.id);
        }
        return AddFolderResult::inAnotherProject(owner->project.id);
    }
    // Reached only for a path nobody has; an unknown project with an owned path has already been
    // answered above with the owner.
    if (!receiver)
        return AddFolderResult::alreadyInProject();
    if (receiver->overlaps(path))
        return AddFolderResult::overlaps();
    ProjectFolder folder;
    folder.id = QUuid::createUuid();
    folder.name = ProjectFolder::directoryName(path);
    folder.path = path;
    folder.bookmark = FolderLocator::makeBookmark(path);
    updateProject(projectID, [&](Project &project) {
        if (!project.extraFolders)
            project.extraFolders.emplace();
        project.extraFolders->append(folder);
    });
    setAvailability(folder.id, m_locator.check(folder.path, folder.bookmark));
    return AddFolderResult::added(folder.id);
}

// Works on a copy of the moved project: its folders are collected first, then the project is
// removed, then the folders are appended to the receiver. Equal or unknown identifiers change
// nothing.
std::optional<ProjectFolder> ProjectLibrary::moveProject(const QUuid &movedID, const QUuid &intoID)
{
    if (movedID == intoID)
        return std::nullopt;
    const std::optional<Project> moved = project(movedID);
    if (!moved || !project(intoID))
        return std::nullopt;
    ProjectFolder main = moved->mainFolder();
    // The main folder's identifier was that of its project. As an extra folder it needs one of its
    // own, while the moved extra folders keep theirs.
    main.id = QUuid::createUuid();
    // Keeps the project's name visible after the move: project "Billing" in /work/api, with no
    // separate main folder name, arrives as folder "Billing".
    if (!moved->mainFolderName && !moved->name.isEmpty())
        main.name = moved->name;
    QList<ProjectFolder> folders{main};
    if (moved->extraFolders)
        folders.append(*moved->extraFolders);
    removeProject(movedID);
    updateProject(intoID, [&](Project &project) {
        if (!project.extraFolders)
            project.extraFolders.emplace();
        project.extraFolders->append(folders);
    });
    // The main folder has a new identifier, so its availability has to be determined again under
    // that one.
    refreshFolderAvailability(intoID);
    return main;
}

void ProjectLibrary::renameFolder(const QUuid &folderID, const QUuid &projectID, const QString &name)
{
    const QString clean = trimmedWithLineBreaks(name);
    updateProject(projectID, [&](Project &project) {
        if (folderID == projectID) {
            // A main folder name equal to the directory name is stored as no name: for /work/api,
            // both "" and "api" clear it. Extra folders instead always store a name.
            if (clean.isEmpty() || clean == ProjectFolder::directoryName(project.folderPath))
                project.mainFolderName.reset();
            else
                project.mainFolderName = clean;
            return;
        }
        if (!project.extraFolders)
            return;
        for (ProjectFolder &folder : *project.extraFolders) {
            if (folder.id == folderID) {
                folder.name = clean.isEmpty() ? ProjectFolder::directoryName(folder.path) : clean;
                return;
            }
        }
    });
}

void ProjectLibrary::removeFolder(const QUuid &folderID, const QUuid &projectID)
{
    if (folderID == projectID)
        return;
    // Inside folders are left to syncInsideRepositories, which would add a removed one again as
    // long as its repository is found. A missing `isInside` counts as a folder the user added.
    if (const auto known = project(projectID)) {
        const auto folder = known->folder(folderID);
        if (folder && folder->isInside.value_or(false))
            return;
    }
    updateProject(projectID, [&](Project &project) {
        if (!project.extraFolders)
            return;
        project.extraFolders->removeIf([&](const ProjectFolder &folder) { return folder.id == folderID; });
        // An emptied list goes back to no list, the state addFolder starts from when it adds the
        // first extra folder.
        if (project.extraFolders->isEmpty())
            project.extraFolders.reset();
    });
    removeAvailability(folderID);
}

// Works out additions and stale folders against a snapshot, then applies both in one updateProject
// call. Folders are matched by path, so those found again keep their identifier, name and links.
QList<QUuid> ProjectLibrary::syncInsideRepositories(const QStringList &repositoryPaths, const QUuid &projectID,
                                                    const QStringList &unlistedFolders)
{
    const std::optional<Project> current = project(projectID);
    if (!current)
        return {};

    QSet<QString> insidePaths;
    QList<ProjectFolder> added;
    for (const QString &given : repositoryPaths) {
        const QString path = standardizedPath(given);
        // With the main folder /work/app, /work/app/lib passes, while /work/app itself and
        // /work/other are skipped.
        if (path == current->folderPath || !Project::isPath(path, current->folderPath))
            continue;
        if (insidePaths.contains(path))
            continue; // the same repository twice in one list is added once
        // Recorded before the owner check, so that an inside folder the project already has counts
        // as found and does not become stale below.
        insidePaths.insert(path);
        if (ownerOfFolder(path))
            continue;
        ProjectFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = ProjectFolder::directoryName(path);
        folder.path = path;
        folder.bookmark = FolderLocator::makeBookmark(path);
        folder.isInside = true;
        added.append(folder);
    }

    // A folder the search could not list says nothing about the repositories below it, so
    // the inside folders there stay (with the names and links the user gave them).
    QStringList unlisted;
    for (const QString &folder : unlistedFolders)
        unlisted.append(standardizedPath(folder));
    const auto isBelowUnlisted = [&](const QString &path) {
        return std::any_of(unlisted.cbegin(), unlisted.cend(), [&](const QString &folder) {
            return path == folder || Project::isPath(path, folder);
        });
    };
    QSet<QUuid> stale;
    if (current->extraFolders) {
        for (const ProjectFolder &folder : *current->extraFolders) {
            if (folder.isInside.value_or(false) && !insidePaths.contains(folder.path) && !isBelowUnlisted(folder.path))
                stale.insert(folder.id);
        }
    }
    // With nothing to add or drop, the existing list is not even sorted again.
    if (added.isEmpty() && stale.isEmpty())
        return {};

    updateProject(projectID, [&](Project &project) {
        QList<ProjectFolder> inside;
        QList<ProjectFolder> others;
        if (project.extraFolders) {
            for (const ProjectFolder &folder : std::as_const(*project.extraFolders)) {
                if (stale.contains(folder.id))
                    continue;
                (folder.isInside.value_or(false) ? inside : others).append(folder);
            }
        }
        inside.append(added);
        // Inside folders come first, ordered by path; the user's own folders follow in the order
        // they had.
        std::stable_sort(inside.begin(), inside.end(), [](const ProjectFolder &a, const ProjectFolder &b) {
            return codePointLess(a.path, b.path);
        });
        inside.append(others);
        if (inside.isEmpty())
            project.extraFolders.reset();
        else
            project.extraFolders = inside;
    });
    for (const QUuid &id : std::as_const(stale))
        removeAvailability(id);
    QList<QUuid> ids;
    // The identifiers follow the order of `repositoryPaths`, not the sorted order of the stored
    // folders.
    for (const ProjectFolder &folder : std::as_const(added)) {
        setAvailability(folder.id, m_locator.check(folder.path, folder.bookmark));
        ids.append(folder.id);
    }
    return ids;
}

} // namespace quorvel
