// Agents and terminals: starting Claude Code or Codex in a project, resuming a recorded
// chat in the folder where it ran, an agent on one task, a pull-request review, the
// architecture diagrams, a plain terminal, run commands (after a confirmation when they ask
// for one), bringing a tab to the front, and voice input into a tab. Every command line is
// typed into a tab's shell by the terminal sessions; nothing here waits for it.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Terminal/VoiceInput.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Diagrams/ArchitectureFile.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace quorvel {

namespace {

const QString locateFirst = QStringLiteral("Locate the folder first, then try again.");

QStringList paths(const QList<ProjectFolder> &folders)
{
    QStringList result;
    for (const ProjectFolder &folder : folders)
        result.append(folder.path);
    return result;
}

// The usable folder at exactly the path the history named, else the main folder.
QUuid folderAt(const QList<ProjectFolder> &usable, const std::optional<QString> &path, const QUuid &projectID)
{
    // The comparison is exact text: a recorded "/work/api/" does not match a folder stored as
    // "/work/api" and falls through to the main folder, as does a session with no recorded path.
    if (path) {
        for (const ProjectFolder &folder : usable) {
            if (folder.path == *path)
                return folder.id;
        }
    }
    return projectID;
}

// The folder an agent's history says the session ran in; the main folder unless the project
// has two or more usable folders.
template<typename History>
QUuid recordedFolder(History &history, const QString &sessionID, const QList<ProjectFolder> &usable,
                     const QUuid &projectID)
{
    // With fewer than two usable folders there is nothing to choose between, so the history is not
    // searched at all.
    if (usable.size() < 2)
        return projectID;
    return folderAt(usable, history.projectPath(sessionID, paths(usable)), projectID);
}

} // namespace

// The folder argument is the start of the alert's title, for example "The project folder", so it
// must read as the subject of a sentence.
void AppState::alertUnusableFolder(const QUuid &folderID, const QString &folder)
{
    const FolderAvailability availability = m_library->availability(folderID);
    // Only an unreadable folder gets its own reason and the hint about permissions; every other
    // kind is reported as not found. A full stop is added after the reason here.
    if (availability.kind() == FolderAvailability::Kind::unreadable)
        setAlert(AlertContent {folder + QStringLiteral(" can’t be opened."),
                               availability.reason() + QStringLiteral(". Check its permissions, then try again.")});
    else
        setAlert(AlertContent {folder + QStringLiteral(" can’t be found."), locateFirst});
}

void AppState::alertMissingFolder(const ProjectFolder &folder)
{
    alertUnusableFolder(folder.id, QStringLiteral("The “%1” folder").arg(folder.name));
}

// The main folder shares the project's id, so this tests that folder alone. On false the alert is
// already set, and callers just return.
bool AppState::canUseTerminal(const Project &project)
{
    if (isFolderUsable(project.id))
        return true;
    alertUnusableFolder(project.id, QStringLiteral("The project folder"));
    return false;
}

QStringList AppState::extraDirectories(const Project &project, const std::optional<QUuid> &folderID) const
{
    const Project current = currentProject(project);
    // No folder id means the main folder. An id that the project no longer has finds nothing, and
    // the main folder's path is used instead.
    const std::optional<ProjectFolder> start = current.folder(folderID.value_or(current.id));
    return ClaudeHooks::otherDirectories(start ? start->path : current.folderPath,
                                         paths(m_library->usableFolders(current)));
}

QString AppState::claudeCommand(const QString &argument, const Project &project,
                                const std::optional<QUuid> &folderID) const
{
    return m_terminals->claudeCommand(argument, extraDirectories(project, folderID));
}

QString AppState::codexCommand(const QString &argument, const Project &project,
                               const std::optional<QUuid> &folderID) const
{
    return m_terminals->codexCommand(argument, extraDirectories(project, folderID));
}

// A null folderID leaves the line to the selected tab, while a given one names the folder to run
// in. The folder check comes first so that the panel does not open when nothing can be typed.
void AppState::typeInTerminal(const QString &commandLine, const Project &project, const std::optional<QUuid> &folderID)
{
    if (!canUseTerminal(project))
        return;
    setShowsTerminalPanel(true);
    m_terminals->run(commandLine, currentProject(project), folderID);
}

// The empty argument starts the agent with neither a prompt nor a session. Passing the project's
// id, not null, ties the line to the main folder whatever tab is selected.
void AppState::startAgent(CodingAgent agent, const Project &project)
{
    const QString line =
        agent == CodingAgent::codex ? codexCommand(QString(), project) : claudeCommand(QString(), project);
    typeInTerminal(line, project, project.id);
}

void AppState::runClaude(const Project &project, const std::optional<QString> &sessionID)
{
    if (!sessionID) {
        // The selected tab takes the line whatever folder it works in, so the directories
        // are the ones seen from that folder (the main folder for a new tab).
        const Project current = currentProject(project);
        const std::optional<QUuid> selected = m_terminals->tabs(current.id).selectedID();
        const QUuid folder = selected ? m_terminals->folderID(*selected, current) : current.id;
        typeInTerminal(claudeCommand(QString(), project, folder), project, std::nullopt);
        return;
    }
    // The id becomes part of a shell line, so it is parsed and written out again from the parsed
    // value; the raw text never reaches the shell. Text that is not a UUID ends the call without
    // an alert.
    const std::optional<QUuid> session = parseUuid(*sessionID);
    if (!session)
        return;
    const QUuid folder = sessionFolder(*sessionID, project);
    const QString argument = QStringLiteral("--resume ") + uuidText(*session).toLower();
    typeInTerminal(claudeCommand(argument, project, folder), project, folder);
}

void AppState::runCodex(const Project &project, const QString &sessionID)
{
    // As in runClaude, an id that gives no resume arguments ends the call quietly.
    const std::optional<QString> argument = CodexHooks::resumeArguments(sessionID);
    if (!argument)
        return;
    const Project current = currentProject(project);
    const QList<ProjectFolder> usable = m_library->usableFolders(current);
    // May run after this method has returned, so project and argument are captured by value. The
    // command line is built only when the folder is known, because the extra directories depend on
    // it.
    const auto resume = [this, project, argument = *argument](const QUuid &folder) {
        typeInTerminal(codexCommand(argument, project, folder), project, folder);
    };
    if (usable.size() < 2) {
        resume(current.id);
        return;
    }
    // Finding the chat's folder reads every Codex rollout: off the GUI thread.
    auto found = QtConcurrent::run(m_workers.get(), [history = m_codexHistory, sessionID, among = paths(usable)] {
        // The task holds its own copies of the history pointer, the id and the paths, and does not
        // touch AppState from the worker thread.
        return history->projectPath(sessionID, among);
    });
    // The path is matched against the same list of folders that was searched. No match resumes in
    // the main folder, and typeInTerminal checks the main folder again, since time has passed.
    async::onFinished(found, this, [resume, usable, id = current.id](const std::optional<QString> &path) {
        resume(folderAt(usable, path, id));
    });
}

// Searches the history on the calling thread when two or more folders are usable, so the caller
// waits for the answer.
QUuid AppState::sessionFolder(const QString &sessionID, const Project &project) const
{
    const Project current = currentProject(project);
    return recordedFolder(*m_claudeHistory, sessionID, m_library->usableFolders(current), current.id);
}

// Also searches on the calling thread, unlike runCodex, which hands the same lookup to a worker
// pool.
QUuid AppState::codexSessionFolder(const QString &sessionID, const Project &project) const
{
    const Project current = currentProject(project);
    return recordedFolder(*m_codexHistory, sessionID, m_library->usableFolders(current), current.id);
}

void AppState::chat(const QString &task, QuorvelFile::Section section, const Project &project)
{
    if (!canUseTerminal(project))
        return;
    // No prompt comes back for text that cannot go on one command line. This is settled before any
    // tab is added, so a refused task leaves the selection and the panel as they were.
    const std::optional<QString> prompt = TaskChat::prompt(task, section);
    if (!prompt) {
        const QString agent = m_codingAgent == CodingAgent::codex ? QStringLiteral("Codex") : QStringLiteral("Claude");
        setAlert(AlertContent {agent + QStringLiteral(" can’t be started with this task."),
                               QStringLiteral("Its text has a line break or a hidden character in it. Start ") + agent
                                   + QStringLiteral(" and paste the task instead.")});
        return;
    }
    // Quoted for the tabs' shell: fish reads backslashes inside single quotes.
    const QString argument = shellQuoted(*prompt, m_terminals->shellFamily());
    const Project current = currentProject(project);
    setSelection(SidebarItem::project(project.id));
    setShowsTerminalPanel(true);
    // The tab is added before the line is run: with a null folder the line goes to the selected
    // tab, and without a new one it would land in whatever is already running there.
    m_terminals->addTab(current, std::nullopt);
    // The prompt is already quoted at this point. Codex needs it wrapped by promptArguments, while
    // Claude takes it as it is.
    const QString line = m_codingAgent == CodingAgent::codex
                             ? codexCommand(CodexHooks::promptArguments(argument), project)
                             : claudeCommand(argument, project);
    m_terminals->run(line, current, std::nullopt);
}

// Uses Claude whatever coding agent is set, and a fresh tab as in chat, but leaves the sidebar
// selection alone.
void AppState::reviewPullRequest(const GitHubActivity::Item &pullRequest, const GitHubRepository &repository,
                                 const Project &project)
{
    if (!canUseTerminal(project))
        return;
    const Project current = currentProject(project);
    setShowsTerminalPanel(true);
    m_terminals->addTab(current, std::nullopt);
    // The prompt is built from the pull request and the repository, so it is quoted for the shell
    // family the tabs use before it joins the command line.
    const QString argument =
        shellQuoted(GitHubActivity::reviewPrompt(pullRequest, repository), m_terminals->shellFamily());
    m_terminals->run(claudeCommand(argument, project), current, std::nullopt);
}

void AppState::drawDiagrams(const Project &project, const std::optional<ProjectFolder> &folder, bool updating)
{
    const QUuid folderID = folder ? folder->id : project.id;
    // The folder Claude is to write in must be there, or it would write somewhere else.
    if (!canUseTerminal(project))
        return;
    // The ids can differ only when a folder was passed in, which is why folder can be dereferenced
    // below without another test.
    if (folderID != project.id && !isFolderUsable(folderID)) {
        alertMissingFolder(*folder);
        return;
    }
    const QString argument =
        shellQuoted(updating ? ArchitectureFile::updatePrompt() : ArchitectureFile::setupPrompt(),
                    m_terminals->shellFamily());
    // The folder id is passed on explicitly, so the selected tab's folder does not decide where
    // Claude starts.
    typeInTerminal(claudeCommand(argument, project, folderID), project, folderID);
}

void AppState::newTerminal(const Project &project, const std::optional<ProjectFolder> &folder)
{
    if (!canUseTerminal(project))
        return;
    // An extra folder is checked on top of the main one: both must be usable before a tab opens in
    // it.
    if (folder && folder->id != project.id && !isFolderUsable(folder->id)) {
        alertMissingFolder(*folder);
        return;
    }
    setShowsTerminalPanel(true);
    m_terminals->addTab(currentProject(project), folder);
}

// Turns the path a command carries into a folder id. A null result means an alert has been set and
// the command must not run.
std::optional<QUuid> AppState::runFolder(const RunCommand &command, const Project &project)
{
    if (!command.folderPath())
        return project.id;
    const Project current = currentProject(project);
    // A project with no extra folders gives an empty list, so the loop is skipped and the command
    // is reported as out of date.
    for (const ProjectFolder &folder : current.extraFolders.value_or(QList<ProjectFolder>())) {
        if (folder.path != *command.folderPath())
            continue;
        if (isFolderUsable(folder.id))
            return folder.id;
        alertMissingFolder(folder);
        return std::nullopt;
    }
    setAlert(AlertContent {QStringLiteral("“%1” didn’t run.").arg(command.name()),
                           QStringLiteral("Its folder has changed since the project was read. Quorvel is reading it "
                                          "again; try in a moment.")});
    // Reached when no extra folder has the command's path. The rescan refreshes the project, so a
    // later try can find the right folder.
    rescan(project.id);
    return std::nullopt;
}

void AppState::run(const RunCommand &command, const Project &project)
{
    if (!canUseTerminal(project))
        return;
    // Resolved before the question is asked, so nobody is asked to confirm a command whose folder
    // is gone.
    const std::optional<QUuid> folder = runFolder(command, project);
    if (!folder)
        return;
    if (command.asksFirst()) {
        // Nothing is typed yet; the command waits here until confirmRun picks it up.
        setPendingRun(PendingRun {command, project});
        return;
    }
    setShowsTerminalPanel(true);
    m_terminals->run(command, currentProject(project), *folder);
}

void AppState::confirmRun()
{
    if (!m_pendingRun)
        return;
    // Copied first, because clearing m_pendingRun on the next line would destroy the command being
    // run. Clearing comes before the checks, so a second confirmation does nothing and a failed
    // check does not leave the question open.
    const PendingRun pending = *m_pendingRun;
    setPendingRun(std::nullopt);
    if (!canUseTerminal(pending.project))
        return;
    // The folder is looked up again, since it may have moved or vanished while the question was
    // open. asksFirst is not tested here, or the command would never get past the question.
    const std::optional<QUuid> folder = runFolder(pending.command, pending.project);
    if (!folder)
        return;
    setShowsTerminalPanel(true);
    m_terminals->run(pending.command, currentProject(pending.project), *folder);
}

void AppState::showTerminal(const QUuid &tabID, const Project &project)
{
    setShowsTerminalPanel(true);
    m_terminals->selectTab(tabID, project.id);
}

void AppState::toggleVoiceInput(const Project &project)
{
    if (!VoiceInput::isAvailable())
        return;
    VoiceInput &voice = *m_voice;
    // Stops only when the voice input is active in a tab that is open in this project. If it is
    // active in another project's tab, the call goes on to start it here.
    if (voice.tabID() && voice.isActive(*voice.tabID()) && m_terminals->isOpen(*voice.tabID(), project.id)) {
        // The id and a guarded pointer are captured for the callback: the text still goes to the
        // tab it was spoken for, and is dropped if AppState has been destroyed by then.
        const QUuid tab = *voice.tabID();
        const QPointer<AppState> self(this);
        voice.finish([self, tab](const QString &text) {
            if (self)
                self->m_terminals->typeDictation(text, tab);
        });
        return;
    }
    // Checked only for starting, so dictation can still be finished after the project folder has
    // become unusable.
    if (!canUseTerminal(project))
        return;
    setShowsTerminalPanel(true);
    const Project current = currentProject(project);
    // Dictation goes to the selected tab; a project with no selected tab gets a new one.
    std::optional<QUuid> tab = m_terminals->tabs(current.id).selectedID();
    if (!tab)
        tab = m_terminals->addTab(current, std::nullopt).id;
    // The tab's shell runs from now on, so that what is heard can be typed into it.
    m_terminals->terminalView(*tab, current);
    voice.start(*tab);
}

} // namespace quorvel
