#pragma once

#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QMessageBox;
class QSplitter;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class FolderWatcher;
class ScanLoop;
class WorkspaceToolbar;
struct WorkspaceToolbarState;

// What a project's workspace page shows besides its tab, worked out from the state.
struct WorkspacePageState {
    // The main folder can be used (available, or followed to a new place).
    bool folderIsUsable = true;
    // The terminal panel shows: wanted, and the main folder usable.
    bool showsPanel = false;
    // The terminal fills the page.
    bool onlyTerminal = false;
    QString windowTitle;

    static WorkspacePageState make(const Project &project, bool folderIsUsable, bool showsTerminalPanel,
                                   bool showsOnlyTerminal);
    friend bool operator==(const WorkspacePageState &, const WorkspacePageState &) = default;
};

// The folder-missing page's description for a tab while the main folder cannot be used
// ("Locate the folder to see its code."); none for the tabs that show their page anyway.
std::optional<QString> folderMissingDescription(WorkspaceTab tab, bool folderIsUsable);

// The run confirmation's question and message for a command.
QString runConfirmationTitle(const RunCommand &command);
QString runConfirmationMessage(const RunCommand &command);

// A project's page in the main window: the toolbar (placed by the main window at the top
// of the detail column), the page of the current tab beside the project's terminal panel,
// the run confirmation, and a watch on the project's folders that scans the project again
// after every change. A new page is made for another project; a new tab page for another
// tab, or another folder of a one-folder tab. It keeps nothing of its own: everything
// comes from the state and the library. GUI thread.
class ProjectWorkspaceView : public QWidget {
    Q_OBJECT
public:
    ProjectWorkspaceView(AppState &state, const Project &project, QWidget *parent = nullptr);
    ~ProjectWorkspaceView() override;

    const QUuid &projectID() const { return m_projectID; }
    WorkspaceToolbar *toolbar() const;
    QWidget *tabPage() const { return m_tabPage; }
    QWidget *terminalPanel() const { return m_panel; }
    // The folders watched now; empty while nothing is watched.
    QStringList watchedFolders() const { return m_watchedFolders; }
    // Runs a pending update now (tests).
    void flush();

private:
    void update();
    void showTabPage(const Project &project, const WorkspacePageState &page);
    void watchFolders(const Project &project, bool folderIsUsable);
    void presentRun();
    WorkspaceToolbarState toolbarState(const Project &project, const WorkspacePageState &page) const;

    AppState &m_state;
    QUuid m_projectID;
    Project m_project;
    QPointer<WorkspaceToolbar> m_toolbar;
    QSplitter *m_split;
    QWidget *m_tabHolder;
    QWidget *m_tabPage = nullptr;
    QString m_tabKey;
    QWidget *m_panel;
    CoalescedUpdate *m_update;
    QString m_watchKey;
    std::unique_ptr<FolderWatcher> m_watcher;
    ScanLoop *m_scans = nullptr;
    QStringList m_watchedFolders;
    QPointer<QMessageBox> m_runBox;
};

} // namespace quorvel
