#pragma once

#include "Quorvel/Workspace/InstalledApps.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QMap>
#include <QKeySequence>
#include <QObject>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// An item of the View menu's group: a shown workspace tab (keys by position among the
// shown tabs), Today or Board.
struct ViewMenuItem {
    QString title;
    QKeySequence key;
    bool enabled = true;
    // The tab it shows; none for Today and Board.
    std::optional<WorkspaceTab> tab;
    friend bool operator==(const ViewMenuItem &, const ViewMenuItem &) = default;
};
QList<ViewMenuItem> viewMenuItems(const WorkspaceTabLayout &layout, bool hasProject);

// The Project menu's items in order (separators left out).
enum class ProjectSlot {
    openInFileManager,
    openInTerminal,
    openInEditor,
    editorSubmenu,
    openInT3Code,
    openOnGitHub,
    run,
    startAgent,
    talkInTerminal,
    terminalPanel,
    onlyTerminal,
    newTerminal,
    newTerminalIn,
    addFolder,
    refresh,
    locateFolder,
    remove,
};

struct ProjectMenuItem {
    ProjectSlot slot;
    QString title;
    QKeySequence key;
    // An absent item leaves no trace in the menu.
    bool present = true;
    bool enabled = true;
    friend bool operator==(const ProjectMenuItem &, const ProjectMenuItem &) = default;
};

// The Project menu worked out from the state: titles, keys, presence and enabled state of
// every item, and what its submenus hold. A plain value.
struct ProjectMenuState {
    struct Input {
        // The sidebar's project, if it selects one.
        std::optional<Project> project {};
        // The project's main folder can be used.
        bool usable = false;
        TerminalApp terminal {};
        std::optional<EditorApp> suggestedEditor {};
        InstalledApps apps {};
        QList<RunCommand> commands {};
        QList<RunCommand> otherScripts {};
        CodingAgent agent = CodingAgent::claude;
        bool voiceInputAvailable = false;
        bool showsTerminalPanel = true;
        bool showsOnlyTerminal = false;
        // The unusable main folder is there but cannot be opened: there is nothing to locate.
        bool folderUnreadable = false;
    };
    enum class EditorSubmenu { none, folderEditors, otherEditors };

    static ProjectMenuState make(const Input &input);

    QList<ProjectMenuItem> items;
    EditorSubmenu editorSubmenu = EditorSubmenu::none;
    // The editors of "Open in Other Editor": the installed ones less the suggested one.
    QList<EditorApp> otherEditors;
    // Run is a submenu (two or more commands and scripts), else one item for `runCommand`.
    bool runIsSubmenu = false;
    std::optional<RunCommand> runCommand;
    std::optional<GitHubRepository> repository;

    const ProjectMenuItem &item(ProjectSlot slot) const;
};

// The View menu's group and the Project menu of the main window. Their actions stay in
// place while the menus are closed, so that keys work; titles, presence and enabled state
// follow the state's signals, the submenus are filled as they open, and each action acts
// on the sidebar's project as it is when the action runs. Keys follow the key table, also
// as the focus moves into and out of a terminal. GUI thread.
class ProjectCommands : public QObject {
    Q_OBJECT
public:
    // Adds View and Project before the menu bar's Help menu; `window` holds the keys.
    ProjectCommands(QMenuBar *menuBar, QWidget *window, AppState &state, QObject *parent = nullptr);

    QMenu *viewMenu() const { return m_view; }
    QMenu *projectMenu() const { return m_project; }
    QAction *action(ProjectSlot slot) const { return m_actions.value(slot); }
    QAction *tabAction(WorkspaceTab tab) const { return m_tabActions.value(tab); }
    QAction *todayAction() const { return m_today; }
    QAction *boardAction() const { return m_board; }
    // Brings every title and state up to date now (tests, and before a menu opens).
    void rebuild();

private:
    ProjectMenuState::Input input() const;
    void updateShortcuts();
    void fillEditorSubmenu();
    void fillRunSubmenu();
    void fillNewTerminalSubmenu();
    // Runs `act` with the sidebar's project as it is now; nothing without one.
    void withProject(const std::function<void(const Project &)> &act);

    AppState &m_state;
    QWidget *m_window;
    QMenu *m_view;
    QMenu *m_project;
    QMenu *m_editorSubmenu;
    QMenu *m_runSubmenu;
    QMenu *m_newTerminalSubmenu;
    QMap<ProjectSlot, QAction *> m_actions;
    QMap<WorkspaceTab, QAction *> m_tabActions;
    QAction *m_today;
    QAction *m_board;
    ProjectMenuState m_shown;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
