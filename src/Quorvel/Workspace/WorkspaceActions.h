#pragma once

#include "Quorvel/Workspace/InstalledApps.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <optional>

namespace quorvel {

class AppState;

// The actions on a project that the sidebar, the workspace toolbar, the Project menu and
// the details form share, so that a control and its twin behave identically: each is one
// call here. They check the project's folders first and report every failure as the
// state's alert. The terminal sessions and the launcher that carry out the terminal and
// outside-application parts are not part of the application yet; until they are, those
// parts open nothing and say so where the user asked for something. GUI thread.
namespace WorkspaceActions {

// The setting of the chosen outside terminal application.
inline const QString terminalIDKey = QStringLiteral("terminalBundleIdentifier");

// The coding agent every Start action uses.
CodingAgent codingAgent(const AppState &state);
// The desktop ID of the chosen outside terminal application; the default terminal's when
// none was chosen.
QString terminalID(const AppState &state);
// The terminal application the open-in-terminal actions use now.
OutsideApp chosenTerminal(AppState &state);
// The editor offered first for a folder (a project's main folder has the project's
// identifier): the one last used for it while it is installed, else the first installed.
std::optional<OutsideApp> suggestedEditor(AppState &state, const ProjectFolder &folder);
// Whether dictation into a terminal can work on this computer.
bool isVoiceInputAvailable();

// Runs the command in its own terminal tab, or stages it in `pendingRun` when it asks
// first. Alerts when the main folder or the command's folder cannot be used, or when no
// folder of the project has the command's path any more (the project is scanned again).
void run(AppState &state, const RunCommand &command, const Project &project);
// Takes and clears `pendingRun`, checks its folders again and runs it.
void confirmRun(AppState &state);
// Starts the coding agent in the project's main folder, with the other usable folders
// among its directories.
void startAgent(AppState &state, CodingAgent agent, const Project &project);
// Opens a new terminal tab in the folder (the main folder when none is given).
void newTerminal(AppState &state, const Project &project, const std::optional<ProjectFolder> &folder = std::nullopt);
// Starts or finishes dictation into the project's terminal.
void toggleVoiceInput(AppState &state, const Project &project);

// Shows the project's main folder in the file manager.
void openInFileManager(AppState &state, const Project &project);
// Opens the main folder in the chosen terminal application.
void openTerminal(AppState &state, const Project &project);
// Opens the folder in the editor, or in its suggested editor when none is given; the
// editor is remembered for the folder when it opened.
void openInEditor(AppState &state, const ProjectFolder &folder, const Project &project,
                  const std::optional<OutsideApp> &editor = std::nullopt);
void openInT3Code(AppState &state, const Project &project);
// Opens the repository's page on GitHub in the default browser.
void openOnGitHub(AppState &state, const GitHubRepository &repository);

} // namespace WorkspaceActions

} // namespace quorvel
