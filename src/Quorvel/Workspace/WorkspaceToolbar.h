#pragma once

#include "Quorvel/Workspace/InstalledApps.h"
#include "Quorvel/Workspace/RunMenus.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelShared/Projects/Project.h"

#include <QToolBar>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QMenu;
class QToolButton;

namespace quorvel {

class AppState;
class StatusBadge;

// A toolbar button's text, symbol, tooltip and enabled state.
struct ToolbarButtonState {
    QString text;
    QString symbol;
    QString toolTip;
    bool enabled = false;
    friend bool operator==(const ToolbarButtonState &, const ToolbarButtonState &) = default;
};

// One folder in the folder menu: on for the folder the one-folder tabs show, disabled
// while the folder cannot be used.
struct FolderToggle {
    ProjectFolder folder;
    bool checked = false;
    bool enabled = true;
    friend bool operator==(const FolderToggle &, const FolderToggle &) = default;
};

// What the workspace toolbar shows, worked out from the state it reads. A plain value.
struct WorkspaceToolbarState {
    struct Input {
        Project project;
        bool folderIsUsable = true;
        bool onlyTerminal = false;
        WorkspaceTab tab = WorkspaceTab::overview;
        GitSection section = GitSection::commits;
        WorkspaceTabLayout layout;
        bool showsTerminalPanel = true;
        // The folder the one-folder tabs show.
        ProjectFolder shownFolder;
        std::function<bool(const QUuid &folderID)> isUsable;
        QList<RunCommand> commands;
        QList<RunCommand> otherScripts;
        InstalledApps apps;
        std::optional<OutsideApp> suggestedEditor;
    };

    static WorkspaceToolbarState make(const Input &input);

    QString title;
    ProjectStatus status = ProjectStatus::active;
    RunButtonModel run;
    EditorButtonModel editor;
    bool showsT3Code = false;
    bool t3CodeEnabled = false;
    // Only for a project with extra folders.
    bool showsFolderMenu = false;
    bool folderMenuEnabled = false;
    QString folderMenuLabel;
    QString folderMenuToolTip;
    QString folderMenuAccessibleName;
    QList<FolderToggle> folders;
    // The shown tabs; none selected while the terminal fills the page.
    QList<WorkspaceTab> tabs;
    std::optional<WorkspaceTab> selectedTab;
    QString tabsToolTip;
    ToolbarButtonState terminal;
    ToolbarButtonState onlyTerminal;

    friend bool operator==(const WorkspaceToolbarState &, const WorkspaceToolbarState &) = default;
};

// The toolbar at the top of a project's workspace page: the title (name and status
// badge), Run, the editor button, T3 Code and the folder menu, the tab picker in the
// middle, and the two terminal buttons. It shows a WorkspaceToolbarState and calls the
// state's operations; it keeps nothing of its own. Its menus are filled when they open.
// GUI thread.
class WorkspaceToolbar : public QToolBar {
    Q_OBJECT
public:
    WorkspaceToolbar(AppState &state, const QUuid &projectID, QWidget *parent = nullptr);

    void show(const WorkspaceToolbarState &toolbarState);
    const WorkspaceToolbarState &shownState() const { return m_shown; }

    // The controls, for tests and the window's accessibility.
    QToolButton *runButton() const { return m_run; }
    QToolButton *editorButton() const { return m_editor; }
    QToolButton *t3CodeButton() const { return m_t3Code; }
    QToolButton *folderButton() const { return m_folder; }
    QToolButton *terminalButton() const { return m_terminal; }
    QToolButton *onlyTerminalButton() const { return m_onlyTerminal; }
    QList<QToolButton *> tabButtons() const { return m_tabButtons; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void fillRunMenu();
    void fillEditorMenu();
    void fillFolderMenu();
    void setTabs(const QList<WorkspaceTab> &tabs);
    void applyIcons();
    // The library's project, as the actions take it when they run.
    std::optional<Project> project() const;

    AppState &m_state;
    QUuid m_projectID;
    WorkspaceToolbarState m_shown;
    QWidget *m_titleBox;
    QLabel *m_title;
    StatusBadge *m_badge;
    QToolButton *m_run;
    QToolButton *m_editor;
    QToolButton *m_t3Code;
    QToolButton *m_folder;
    QMenu *m_runMenu;
    QMenu *m_editorMenu;
    QMenu *m_folderMenu;
    QAction *m_t3CodeAction;
    QAction *m_folderAction;
    QWidget *m_tabBox;
    QList<QToolButton *> m_tabButtons;
    QToolButton *m_terminal;
    QToolButton *m_onlyTerminal;
};

} // namespace quorvel
