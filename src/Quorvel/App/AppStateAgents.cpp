// AppState: agents and terminals, and opening a project in an outside terminal.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Terminal/VoiceInput.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QFileInfo>
#include <QPointer>

namespace quorvel {

const QString AppState::folderMissingTitle = QStringLiteral("The project folder can’t be found.");
const QString AppState::folderMissingMessage = QStringLiteral("Locate the folder first, then try again.");

namespace {

bool isUsableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir() && info.isReadable();
}

} // namespace

Project AppState::current(const Project &project) const
{
    if (m_library) {
        if (const auto stored = m_library->project(project.id))
            return *stored;
    }
    return project;
}

QString AppState::agentFolder(const Project &project, const std::optional<QUuid> &folderID) const
{
    if (folderID) {
        if (const auto folder = project.folder(*folderID))
            return folder->path;
    }
    return project.folderPath;
}

QStringList AppState::otherFolders(const Project &project, const QString &start) const
{
    QStringList paths;
    for (const ProjectFolder &folder : project.folders()) {
        if (isUsableFolder(folder.path))
            paths << folder.path;
    }
    return ClaudeHooks::otherDirectories(start, ClaudeHooks::usableFolders(paths));
}

QString AppState::claudeCommand(const QString &extra, const Project &project, const std::optional<QUuid> &folderID) const
{
    const Project now = current(project);
    return m_terminals->claudeCommand(extra, otherFolders(now, agentFolder(now, folderID)));
}

QString AppState::codexCommand(const QString &extra, const Project &project, const std::optional<QUuid> &folderID) const
{
    const Project now = current(project);
    return m_terminals->codexCommand(extra, otherFolders(now, agentFolder(now, folderID)));
}

void AppState::typeInTerminal(const QString &commandLine, const Project &project, const std::optional<QUuid> &folderID)
{
    if (!isUsableFolder(current(project).folderPath)) {
        setAlert(AlertContent{folderMissingTitle, folderMissingMessage});
        return;
    }
    setShowsTerminalPanel(true);
    m_terminals->run(commandLine, current(project), folderID);
}

void AppState::newTerminal(const Project &project, const std::optional<ProjectFolder> &folder)
{
    const Project now = current(project);
    if (!isUsableFolder(now.folderPath)) {
        setAlert(AlertContent{folderMissingTitle, folderMissingMessage});
        return;
    }
    if (folder && folder->id != now.id && !isUsableFolder(folder->path)) {
        setAlert(AlertContent{QStringLiteral("The “%1” folder can’t be found.").arg(folder->name), folderMissingMessage});
        return;
    }
    setShowsTerminalPanel(true);
    m_terminals->addTab(now, folder);
}

void AppState::toggleVoiceInput(const Project &project)
{
    if (!VoiceInput::isAvailable())
        return;
    VoiceInput &voice = *m_voice;
    if (voice.tabID() && voice.isActive(*voice.tabID()) && m_terminals->isOpen(*voice.tabID(), project.id)) {
        const QUuid tab = *voice.tabID();
        const QPointer<TerminalSessions> sessions(m_terminals.get());
        voice.finish([sessions, tab](const QString &text) {
            if (sessions)
                sessions->typeDictation(text, tab);
        });
        return;
    }
    if (!isUsableFolder(current(project).folderPath)) {
        setAlert(AlertContent{folderMissingTitle, folderMissingMessage});
        return;
    }
    setShowsTerminalPanel(true);
    std::optional<QUuid> tab = m_terminals->tabs(project.id).selectedID();
    if (!tab)
        tab = m_terminals->addTab(current(project), std::nullopt).id;
    m_terminals->terminalView(*tab, current(project));
    voice.start(*tab);
}

void AppState::openTerminal(const Project &project)
{
    TerminalApp chosen = TerminalApp::terminal();
    for (const TerminalApp &app : m_launcher->installedTerminals()) {
        if (app.bundleIdentifier == m_terminalBundleIdentifier)
            chosen = app;
    }
    const Project now = current(project);
    if (const auto opened = m_launcher->openTerminal(now.folderPath, chosen); !opened)
        setAlert(AlertContent::from(opened.error()));
}

} // namespace quorvel
