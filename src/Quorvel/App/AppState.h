#pragma once

#include "Quorvel/App/AppStateTypes.h"
#include "QuorvelCore/Terminal/TerminalTheme.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/Project.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace quorvel {

class ProjectLauncher;
class ProjectLibrary;
class TerminalSessions;
class VoiceInput;

// The application's one state object on the GUI thread: it holds the services and carries
// out the actions that touch several of them. (This part holds what the terminals need:
// the terminal sessions, the launcher and voice input, the terminal settings, and the
// actions that type into terminals or open them.)
class AppState : public QObject {
    Q_OBJECT
public:
    // The library is optional here: without one, actions use the project they are given.
    explicit AppState(ProjectLibrary *library = nullptr, QObject *parent = nullptr);
    ~AppState() override;

    TerminalSessions &terminals() const { return *m_terminals; }
    ProjectLauncher &launcher() const { return *m_launcher; }
    VoiceInput &voice() const { return *m_voice; }

    const std::optional<AlertContent> &alert() const { return m_alert; }
    void setAlert(const std::optional<AlertContent> &alert);

    bool showsTerminalPanel() const { return m_showsTerminalPanel; }
    // Turning it off also ends terminal-only mode.
    void setShowsTerminalPanel(bool shows);
    bool showsOnlyTerminal() const { return m_showsOnlyTerminal; }
    void setShowsOnlyTerminal(bool only);
    CodingAgent codingAgent() const { return m_codingAgent; }
    void setCodingAgent(CodingAgent agent);
    // The desktop ID of the outside terminal application; "x-terminal-emulator" at first.
    const QString &terminalBundleIdentifier() const { return m_terminalBundleIdentifier; }
    void setTerminalBundleIdentifier(const QString &identifier);
    TerminalTheme terminalTheme() const { return m_terminalTheme; }
    // Also carries the theme to every terminal view.
    void setTerminalTheme(TerminalTheme theme);

    // ---- Agents and terminals ----------------------------------------------------------
    // The agents' command lines for a project, started in a folder (the main folder when
    // the project hasn't got it), with the project's other usable folders added.
    QString claudeCommand(const QString &extra, const Project &project, const std::optional<QUuid> &folderID) const;
    QString codexCommand(const QString &extra, const Project &project, const std::optional<QUuid> &folderID) const;
    // Types a command line into the project's terminal (see TerminalSessions::run); an
    // alert instead when the project's folder can't be used.
    void typeInTerminal(const QString &commandLine, const Project &project, const std::optional<QUuid> &folderID);
    // Opens a new selected tab in the folder (the main folder when none).
    void newTerminal(const Project &project, const std::optional<ProjectFolder> &folder);
    // Starts dictation into the project's selected tab (a new tab when none), or finishes
    // the one running there, typing what was heard.
    void toggleVoiceInput(const Project &project);
    // Opens the project's main folder in the chosen outside terminal (else the default).
    void openTerminal(const Project &project);

    static const QString folderMissingTitle;
    static const QString folderMissingMessage;

signals:
    void alertChanged();
    void showsTerminalPanelChanged();
    void showsOnlyTerminalChanged();
    void codingAgentChanged();
    void terminalBundleIdentifierChanged();
    void terminalThemeChanged();
    // The agents in the terminal tabs changed (the phone commands answer it).
    void claudesChanged();

private:
    Project current(const Project &project) const;
    QString agentFolder(const Project &project, const std::optional<QUuid> &folderID) const;
    QStringList otherFolders(const Project &project, const QString &start) const;

    ProjectLibrary *m_library;
    std::unique_ptr<TerminalSessions> m_terminals;
    std::unique_ptr<ProjectLauncher> m_launcher;
    std::unique_ptr<VoiceInput> m_voice;
    std::optional<AlertContent> m_alert;
    bool m_showsTerminalPanel = true;
    bool m_showsOnlyTerminal = false;
    CodingAgent m_codingAgent = CodingAgent::claude;
    QString m_terminalBundleIdentifier;
    TerminalTheme m_terminalTheme = TerminalTheme::quorvel;
};

} // namespace quorvel
