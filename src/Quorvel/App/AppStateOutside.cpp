// Outside applications, the folder the one-folder tabs show, removing a project after the
// user confirmed it, and the Refresh command.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Reminders/ReminderNotifications.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/T3Code.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/Foundation/UuidText.h"

namespace quorvel {

namespace {

// The first inside folder (a repository found in the main folder) that can be used now.
std::optional<ProjectFolder> firstInsideFolder(const ProjectLibrary &library, const Project &project)
{
    // A project without a list of extra folders counts as having none, and a folder whose inside
    // mark is unset counts as not inside. The list's order decides which one wins.
    for (const ProjectFolder &folder : project.extraFolders.value_or(QList<ProjectFolder>())) {
        if (folder.isInside.value_or(false) && library.availability(folder.id).isUsable())
            return folder;
    }
    return std::nullopt;
}

} // namespace

// Shared end of the failed launches here. Callers pass no project for links and web pages, which
// have no project folder to check again.
void AppState::launchFailed(const LaunchError &error, const std::optional<QUuid> &projectID)
{
    // A failure to open usually means a folder has gone: the pages show it before the alert.
    if (projectID)
        m_library->refreshFolderAvailability(*projectID);
    setAlert(AlertContent::from(error));
}

void AppState::openTerminal(const Project &project)
{
    const TerminalApp chosen = TerminalApp::chosen(m_launcher->installedTerminals(), m_terminalBundleIdentifier);
    if (const auto opened = m_launcher->openTerminal(currentProject(project).folderPath, chosen); !opened)
        launchFailed(opened.error(), project.id);
}

std::optional<EditorApp> AppState::suggestedEditor(const ProjectFolder &folder) const
{
    // Choices are kept per folder, not per project, under the text of the folder's id. Without one
    // the launcher gets nothing and suggests on its own.
    const auto chosen = m_editorChoices.constFind(uuidText(folder.id));
    return m_launcher->suggestedEditor(
        folder.path, chosen == m_editorChoices.constEnd() ? std::nullopt : std::optional<QString>(*chosen));
}

std::optional<EditorApp> AppState::suggestedEditor(const Project &project) const
{
    return suggestedEditor(project.mainFolder());
}

// An editor passed in wins over the suggested one; with neither, nothing opens and no alert
// appears.
void AppState::openInEditor(const ProjectFolder &folder, const Project &project, const std::optional<EditorApp> &editor)
{
    const std::optional<EditorApp> chosen = editor ? editor : suggestedEditor(folder);
    if (!chosen)
        return;
    if (const auto opened = m_launcher->openInEditor(folder.path, *chosen); !opened) {
        launchFailed(opened.error(), project.id);
        return;
    }
    // Reached only after the editor opened, so a failed launch never replaces the remembered
    // choice. A suggested editor that opened is remembered too.
    QMap<QString, QString> choices = m_editorChoices;
    choices.insert(uuidText(folder.id), chosen->bundleIdentifier);
    setEditorChoices(choices);
}

void AppState::openInT3Code(const Project &project)
{
    const QString dataFolder = T3Code::dataFolder(homeFolder());
    if (const auto opened = m_launcher->openInT3Code(currentProject(project).folderPath, dataFolder); !opened)
        launchFailed(opened.error(), project.id);
}

void AppState::openInT3Code(const QUrl &link)
{
    if (const auto opened = m_launcher->openInT3Code(link); !opened)
        launchFailed(opened.error(), std::nullopt);
}

void AppState::openInFileManager(const Project &project)
{
    openInFileManager(currentProject(project).mainFolder(), project);
}

void AppState::openInFileManager(const ProjectFolder &folder, const Project &project)
{
    if (const auto opened = m_launcher->openInFinder(folder.path); !opened)
        launchFailed(opened.error(), project.id);
}

void AppState::openWebPage(const QUrl &address)
{
    if (const auto opened = m_launcher->openWebPage(address); !opened)
        launchFailed(opened.error(), std::nullopt);
}

void AppState::openOnGitHub(const GitHubRepository &repository)
{
    openWebPage(repository.webURL());
}

// Tries the remembered folder if the project still has it and it is usable, then on the GitHub tab
// the first usable inside folder, then the main folder. The last is returned without an
// availability check, so callers always get a folder.
ProjectFolder AppState::shownFolder(const Project &project) const
{
    const bool onGitHub = m_workspaceTab == WorkspaceTab::gitHub;
    if (const auto remembered = m_shownFolders.constFind(project.id); remembered != m_shownFolders.constEnd()) {
        const std::optional<ProjectFolder> folder = project.folder(*remembered);
        if (folder && m_library->availability(folder->id).isUsable()) {
            // The main folder carries the project's own id. On the GitHub tab it gives way to a
            // usable inside repository, while any other remembered folder stays as picked.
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
    // The main folder is stored as no entry at all, which lets shownFolder() fall through to its
    // defaults. With folders A (main) and B, showing B stores B's id and showing A removes it
    // again.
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
    // The copy outlives both the cleared request and the removal from the library; the steps below
    // still need its id and name.
    const Project project = *m_pendingRemoval;
    setPendingRemoval(std::nullopt);
    m_library->removeProject(project.id);
    // The empty list stands for a project with no reminders left.
    m_reminderNotifications->update(project.id, project.name, {});
    // The test picks out the schedule items of this project, and holds its own copy of the id.
    m_taskRunner->forget(
        project.id, [id = project.id](const ClaudeAdvice::ScheduleItem &item) { return item.projectID == id; });
    m_terminals->close(project.id);
    // Another selection stays untouched. As the project is already gone from the library, removing
    // the only one leaves an empty list and so no selection; otherwise Today is selected.
    if (m_selection == SidebarItem::project(project.id))
        setSelection(m_library->projects().isEmpty() ? std::nullopt : std::optional(SidebarItem::today()));
}

void AppState::refreshFromMenu()
{
    // Called without an id, unlike in launchFailed(), so the check isn't tied to one project. It
    // comes before both generations are raised.
    m_library->refreshFolderAvailability();
    raiseRefreshGeneration();
    raiseGitHubRefreshGeneration();
}

} // namespace quorvel
