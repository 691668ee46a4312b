/*
 * Guards the project actions with folder checks and turns a failed check into an alert on
 * AppState. The terminal-panel actions ask the library whether a folder is usable, while the
 * outside-application actions look at the disk through requireFolder and have the library check
 * again when the folder is gone. A run command passes through runFolder in run() and once more in
 * confirmRun(), because the folders can change while it waits in pendingRun. A failed check ends
 * the action, so the panel is shown after the checks have passed.
 */
#include "Quorvel/Workspace/WorkspaceActions.h"

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quorvel::WorkspaceActions {

namespace {

const QString locateFirst = QStringLiteral("Locate the folder first, then try again.");

void alertMissingMainFolder(AppState &state)
{
    state.setAlert(AlertContent {QStringLiteral("The project folder can’t be found."), locateFirst});
}

void alertMissingFolder(AppState &state, const ProjectFolder &folder)
{
    state.setAlert(AlertContent {QStringLiteral("The “%1” folder can’t be found.").arg(folder.name), locateFirst});
}

bool isUsable(const AppState &state, const QUuid &folderID)
{
    return state.library().availability(folderID).isUsable();
}

// The main folder and the command's folder can take a terminal; alerts otherwise. The
// command's folder is the extra folder of the library's current project with its path.
std::optional<ProjectFolder> runFolder(AppState &state, const RunCommand &command, const Project &project)
{
    // The main folder carries the project's own identifier, so project.id is also its folder ID.
    if (!isUsable(state, project.id)) {
        alertMissingMainFolder(state);
        return std::nullopt;
    }
    if (!command.folderPath())
        return project.mainFolder();
    // The caller's project may be older than the library's, for instance after waiting in
    // pendingRun, so the folders come from the library; the caller's copy serves when the library
    // no longer has the project.
    const Project current = state.library().project(project.id).value_or(project);
    for (const ProjectFolder &folder : current.extraFolders.value_or(QList<ProjectFolder>())) {
        // Paths are compared as exact text: a command for /work/api does not match a folder stored
        // as /work/api/.
        if (folder.path != *command.folderPath())
            continue;
        if (!isUsable(state, folder.id)) {
            alertMissingFolder(state, folder);
            return std::nullopt;
        }
        return folder;
    }
    state.setAlert(AlertContent {QStringLiteral("“%1” didn’t run.").arg(command.name()),
                                 QStringLiteral("Its folder has changed since the project was read. Quorvel is "
                                                "reading it again; try in a moment.")});
    // No folder had the command's path, so the command belongs to an older set of folders; the new
    // reading that the alert speaks of is asked for here.
    state.rescan(project.id);
    return std::nullopt;
}

// The launcher's first check: the folder still exists as a folder. Alerts otherwise, after
// the project's folders were checked again.
bool requireFolder(AppState &state, const Project &project, const QString &path)
{
    // isDir() is false for a missing path and for a plain file, and it follows a symbolic link to
    // its target.
    if (QFileInfo(path).isDir())
        return true;
    state.library().refreshFolderAvailability(project.id);
    state.setAlert(AlertContent {QStringLiteral("The project folder isn’t available at %1.").arg(path),
                                 QStringLiteral("Use “Locate Folder…” on the project to point Quorvel at its new "
                                                "location.")});
    return false;
}

} // namespace

CodingAgent codingAgent(const AppState &state)
{
    return state.codingAgent();
}

QString terminalID(const AppState &state)
{
    return state.defaults().stringValue(terminalIDKey, defaultTerminal().id);
}

OutsideApp chosenTerminal(AppState &state)
{
    return InstalledAppsCache::of(state).current().chosenTerminal(terminalID(state));
}

std::optional<OutsideApp> suggestedEditor(AppState &state, const ProjectFolder &folder)
{
    // Choices are keyed by the folder ID as text; a folder with no entry yields nullopt, which
    // leaves the pick to the installed-apps list.
    const auto chosen = state.editorChoices().constFind(uuidText(folder.id));
    return InstalledAppsCache::of(state).current().suggestedEditor(
        chosen == state.editorChoices().constEnd() ? std::nullopt : std::optional(*chosen));
}

bool isVoiceInputAvailable()
{
    return false;
}

void run(AppState &state, const RunCommand &command, const Project &project)
{
    // Checked before the question, so nobody is asked to confirm a command whose folder is
    // unusable.
    if (!runFolder(state, command, project))
        return;
    if (command.asksFirst()) {
        state.setPendingRun(PendingRun {command, project});
        return;
    }
    state.setShowsTerminalPanel(true);
}

void confirmRun(AppState &state)
{
    const std::optional<PendingRun> pending = state.pendingRun();
    // Cleared before the checks: a failed check leaves nothing staged, and a second confirmRun()
    // finds no pending run and returns.
    state.setPendingRun(std::nullopt);
    if (!pending || !runFolder(state, pending->command, pending->project))
        return;
    state.setShowsTerminalPanel(true);
}

void startAgent(AppState &state, CodingAgent, const Project &project)
{
    if (!isUsable(state, project.id)) {
        alertMissingMainFolder(state);
        return;
    }
    state.setShowsTerminalPanel(true);
}

void newTerminal(AppState &state, const Project &project, const std::optional<ProjectFolder> &folder)
{
    if (!isUsable(state, project.id)) {
        alertMissingMainFolder(state);
        return;
    }
    // With both folders gone, the main folder's alert is the one shown, because the first check
    // has already returned.
    if (folder && !isUsable(state, folder->id)) {
        alertMissingFolder(state, *folder);
        return;
    }
    state.setShowsTerminalPanel(true);
}

void toggleVoiceInput(AppState &, const Project &)
{
}

void openInFileManager(AppState &state, const Project &project)
{
    if (!requireFolder(state, project, project.folderPath))
        return;
    // fromLocalFile keeps characters such as # in a folder name as part of the path; parsed as a
    // URL, /work/c#/app would end at /work/c.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(project.folderPath))) {
        state.library().refreshFolderAvailability(project.id);
        state.setAlert(AlertContent {QStringLiteral("The file manager couldn’t open %1.").arg(project.folderPath),
                                     QStringLiteral("Check that the folder still exists and that you have "
                                                    "permission to open it.")});
    }
}

void openTerminal(AppState &state, const Project &project)
{
    if (!requireFolder(state, project, project.folderPath))
        return;
    state.setAlert(AlertContent {QStringLiteral("%1 isn’t installed on this computer.").arg(chosenTerminal(state).name),
                                 QStringLiteral("Choose a different terminal in Quorvel Settings (Ctrl+,).")});
}

void openInEditor(AppState &state, const ProjectFolder &folder, const Project &project,
                  const std::optional<OutsideApp> &editor)
{
    const std::optional<OutsideApp> chosen = editor ? editor : suggestedEditor(state, folder);
    if (!chosen || !requireFolder(state, project, folder.path))
        return;
    state.setAlert(AlertContent {QStringLiteral("%1 isn’t installed on this computer.").arg(chosen->name),
                                 QStringLiteral("Make sure the editor can open, or choose a different one from the "
                                                "Open in Editor menu.")});
}

void openInT3Code(AppState &state, const Project &project)
{
    if (!requireFolder(state, project, project.folderPath))
        return;
    state.setAlert(AlertContent {QStringLiteral("T3 Code isn’t installed on this computer."),
                                 QStringLiteral("Make sure the editor can open, or choose a different one from the "
                                                "Open in Editor menu.")});
}

void openOnGitHub(AppState &state, const GitHubRepository &repository)
{
    const QUrl page = repository.webURL();
    // The scheme is tested first, so an address that is not https is never handed to the desktop
    // and falls through to the alert. QUrl stores schemes in lower case, so HTTPS in capitals
    // passes too.
    if (page.scheme() == QLatin1String("https") && QDesktopServices::openUrl(page))
        return;
    state.setAlert(AlertContent {QStringLiteral("Your browser couldn’t open %1.").arg(page.toString()),
                                 QStringLiteral("Check that a default web browser is set in system settings.")});
}

} // namespace quorvel::WorkspaceActions
