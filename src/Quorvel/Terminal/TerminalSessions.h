#pragma once

#include "Quorvel/Terminal/ProjectTerminalView.h"
#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelCore/Phone/RunningClaude.h"
#include "QuorvelCore/Terminal/LoginShell.h"
#include "QuorvelCore/Terminal/TerminalTabs.h"
#include "QuorvelShared/Projects/Project.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class FolderWatcher;
class RunCommand;

// Reports the end of a tab's shell, on the next turn of the event loop; the titles and
// folders programs announce are not used.
class ExitObserver : public TerminalProcessDelegate {
    Q_OBJECT
public:
    using TerminalProcessDelegate::TerminalProcessDelegate;
    std::function<void()> onExit;
    void processTerminated(int status) override;
};

// The one owner of the terminals embedded in the window: every project's tab list, the
// terminal view and login shell of each tab that was shown, the hooks folder through which
// the coding agents in the tabs report, and each tab's agent state. It starts shells with
// the environment that ties an agent to its tab's events file, notes when a shell ends,
// types command lines, pastes and dictation into tabs, and ends tabs singly, per project,
// per folder or all at once.
//
// `tabsChanged`, `endedChanged` and `claudeChanged` are emitted on every change of those
// members, equal values included (views rebuild on them). GUI thread only; callbacks it
// hands out hold it weakly.
class TerminalSessions : public QObject {
    Q_OBJECT

public:
    // Watches the agents' hooks folder, prepared by the caller (ClaudeHooks::
    // prepareHooksFolder, only by the copy of the application that holds the instance
    // lock); without one the agents run without hooks.
    explicit TerminalSessions(std::optional<QString> hooksFolder, QObject *parent = nullptr);
    ~TerminalSessions() override;

    // ---- Observed state -------------------------------------------------------------
    const QMap<QUuid, TerminalTabs> &tabLists() const { return m_tabs; }
    const QSet<QUuid> &ended() const { return m_ended; }
    const QHash<QUuid, ClaudeTabState> &claude() const { return m_claude; }

    // Called after agent states changed (once per read, once per batch of closes).
    std::function<void()> onClaudeChange;
    bool isClosing() const { return m_isClosing; }
    const std::optional<QString> &claudeFolder() const { return m_claudeFolder; }

    // The shell every tab runs, and the quoting family of command lines typed into it.
    const LoginShell &shell() const { return m_shell; }
    ShellFamily shellFamily() const { return m_shell.family(); }

    // ---- Tabs and views ---------------------------------------------------------------
    // The tab's view; made and its login shell started the first time.
    ProjectTerminalView *terminalView(const QUuid &tabID, const Project &project);
    // The project's list, or an empty one (not stored) when it has none.
    TerminalTabs tabs(const QUuid &projectID) const;
    bool isOpen(const QUuid &tabID, const QUuid &projectID) const;
    bool hasOpenedTerminal(const QUuid &projectID) const;
    bool isRunningProgram(const QUuid &tabID) const;
    // The folder the tab works in: its folder, else the project's own id (the main folder).
    QUuid folderID(const QUuid &tabID, const Project &project) const;
    ProjectTerminalView *existingView(const QUuid &tabID) const { return m_views.value(tabID); }

    // Adds a new selected tab, creating the list when missing; a folder that is the main
    // folder (or none) gives a tab of the main folder.
    TerminalTabs::Tab addTab(const Project &project, const std::optional<ProjectFolder> &folder);
    // Selects the tab in the project's list when it has one.
    void selectTab(const QUuid &tabID, const QUuid &projectID);
    // Removes the tab from the project's list when it has one (stopping is separate).
    void removeTab(const QUuid &tabID, const QUuid &projectID);
    // Changes the project's stored list in place, making it first when `create`; false
    // when there is no list and none was made.
    bool changeTabs(const QUuid &projectID, const std::function<void(TerminalTabs &)> &change, bool create = false);

    // Ends the tab's process and forgets its view, end mark, agent state and events file;
    // the tab stays in its list.
    void stop(const QUuid &tabID);
    // Stops every tab of the project and drops its list.
    void close(const QUuid &projectID);
    // Stops and removes the project's tabs of one extra folder; the list stays.
    void closeTerminals(const QUuid &folderID, const QUuid &projectID);
    void closeAll();

    // The login shell's environment for a tab, in order ("NAME=value").
    QStringList shellEnvironment(const QUuid &tabID) const;

    // ---- Agents in the tabs -----------------------------------------------------------
    // The agents' command lines for the tab's shell: with the hook settings when there is
    // a hooks folder, else the bare ones. `extra` is already quoted for the shell.
    QString claudeCommand(const QString &extra, const QStringList &directories) const;
    QString codexCommand(const QString &extra, const QStringList &directories) const;
    // Types the line and a Return into the project's selected tab when it works in the
    // folder (none: any), else into a new tab; an ended tab is restarted first. A shell
    // that has just started gets the line once it has settled.
    void run(const QString &commandLine, const Project &project, const std::optional<QUuid> &folderID);
    // Runs the command in its own run tab, always restarted.
    void run(const RunCommand &command, const Project &project, const QUuid &folderID);
    QList<RunningClaude> runningClaudes() const;
    std::optional<ClaudeActivity> claudeActivity(const QUuid &tabID) const;
    std::optional<CodingAgent> agent(const QUuid &tabID) const;
    std::optional<QString> lastReply(const QUuid &tabID) const;
    // Types a message into an agent waiting for input: one bracketed paste, then a Return
    // 0.3 s later. False, with nothing typed, unless the agent is ready, its shell alive,
    // the agent still holds the terminal and asked for bracketed pastes.
    bool paste(const QString &message, const QUuid &tabID);
    // Types dictated text (bracketed when the program asked), without a Return.
    void typeDictation(const QString &text, const QUuid &tabID);

signals:
    void tabsChanged();
    void endedChanged();
    void claudeChanged();

private:
    void start(ProjectTerminalView *view, const QUuid &tabID, const QString &workingDirectory);
    void shellEnded(const QUuid &tabID);
    void readClaudeEvents();
    void focus(ProjectTerminalView *view);
    void callClaudeChange();
    void batch(const std::function<void()> &work);

    QHash<QUuid, ProjectTerminalView *> m_views;
    QHash<QUuid, ExitObserver *> m_observers;
    QMap<QUuid, TerminalTabs> m_tabs;
    QSet<QUuid> m_ended;
    QHash<QUuid, ClaudeTabState> m_claude;
    std::optional<QString> m_claudeFolder;
    QHash<QUuid, quint64> m_claudeOffsets;
    std::unique_ptr<FolderWatcher> m_claudeWatch;
    bool m_isClosing = false;
    LoginShell m_shell;
};

} // namespace quorvel
