// Outside applications, the folder the one-folder tabs show, removing a project after the
// user confirmed it, and the Refresh command.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Reminders/ReminderNotifications.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

namespace quorvel {

namespace {

// The first inside folder (a repository found in the main folder) that can be used now.
std::optional<ProjectFolder> firstInsideFolder(const ProjectLibrary &library, const Project &project)
{
    for (const ProjectFolder &folder : project.extraFolders.value_or(QList<ProjectFolder>())) {
        if (folder.isInside.value_or(false) && library.availability(folder.id).isUsable())
            return folder;
    }
    return std::nullopt;
}

} // namespace

ProjectFolder AppState::shownFolder(const Project &project) const
{
    const bool onGitHub = m_workspaceTab == WorkspaceTab::gitHub;
    if (const auto remembered = m_shownFolders.constFind(project.id); remembered != m_shownFolders.constEnd()) {
        const std::optional<ProjectFolder> folder = project.folder(*remembered);
        if (folder && m_library->availability(folder->id).isUsable()) {
            if (onGitHub && folder->id == project.id)
                return firstInsideFolder(*m_library, project).value_or(*folder);
            return *folder;
        }
    }
    if (onGitHub) {
        if (const std::optional<ProjectFolder> inside = firstInsideFolder(*m_library, project))
            return *inside;
    }
    return project.mainFolder();
}

void AppState::showFolder(const QUuid &folderID, const Project &project)
{
    QHash<QUuid, QUuid> folders = m_shownFolders;
    if (folderID == project.id)
        folders.remove(project.id);
    else
        folders.insert(project.id, folderID);
    setShownFolders(folders);
}

void AppState::confirmRemoval()
{
    if (!m_pendingRemoval)
        return;
    const Project project = *m_pendingRemoval;
    setPendingRemoval(std::nullopt);
    m_library->removeProject(project.id);
    m_reminderNotifications->update(project.id, project.name, {});
    m_taskRunner->forget(project.id);
    if (m_selection == SidebarItem::project(project.id))
        setSelection(m_library->projects().isEmpty() ? std::nullopt : std::optional(SidebarItem::today()));
}

void AppState::refreshFromMenu()
{
    m_library->refreshFolderAvailability();
    raiseRefreshGeneration();
    raiseGitHubRefreshGeneration();
}

} // namespace quorvel
