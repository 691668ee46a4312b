#pragma once

#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelCore/Git/ProjectGit.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"
#include "QuorvelShared/Projects/Project.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class DashboardCard;
class ProjectLibrary;

// The Dashboard's Folders card: every folder of one project, the main folder first, each
// with its short name, where it lies, its Git state and, in projects with several folders,
// its GitHub link; a menu on each row opens the folder in a terminal tab, the file manager
// or an editor, and renames, locates or removes it; a button adds a folder. It runs no Git
// of its own: the page hands it the inspections of its last load. It stores nothing: every
// change goes through the library or the application state, and it re-reads the project by
// its identifier and the folders' recorded availability at each redraw. GUI thread.
class FoldersCard : public QWidget {
    Q_OBJECT
public:
    // The GitHub line of a folder: its text and, when offered, the button that links the
    // repository the folder's remote names.
    struct GitHubLine {
        QString text;
        // Empty when there is no button.
        QString button;
        QString toolTip;
        // What the button links.
        std::optional<GitHubRepository> repository;
        friend bool operator==(const GitHubLine &, const GitHubLine &) = default;
    };

    FoldersCard(AppState &state, const Project &project, QWidget *parent = nullptr);
    ~FoldersCard() override;

    // The page's inspections of the usable folders from its last load; an empty list while
    // it has not loaded. Each call replaces the whole map, so every row changes at once.
    void setInspections(const QList<ProjectGit::FolderInspection> &inspections);
    // Folder identifier to its inspection.
    const QHash<QUuid, GitInspection> &git() const { return m_git; }

    DashboardCard *frame() const { return m_frame; }
    // The folder whose rename dialog is open.
    const std::optional<ProjectFolder> &renaming() const { return m_renaming; }
    QDialog *renameDialog() const { return m_renameDialog; }
    // Opens the rename dialog for the folder, its field holding the folder's name.
    void beginRename(const ProjectFolder &folder);
    // The rename dialog's "Rename": the library renames the folder, its terminal tabs take
    // the stored name, and the project is scanned again.
    void rename(const QString &newName);
    // One item of a folder's actions menu.
    struct ActionItem {
        QString text;
        bool enabled = true;
        // A divider comes before it.
        bool separated = false;
        std::function<void()> run;
    };
    // The folder's actions as they stand now, in menu order; the same for the menu and for
    // assistive tools (which are offered the enabled ones).
    QList<ActionItem> actions(const QUuid &folderID);
    // Fills the menu with the folder's actions.
    void fillActionsMenu(QMenu &menu, const QUuid &folderID);
    // The row widget of a folder, or null.
    QWidget *row(const QUuid &folderID) const;

    // The status line of a usable folder: the main folder that is no repository but holds
    // inside repositories counts them ("Holds 2 Git repositories"); else gitSummary.
    static QString statusLine(
        const Project &project, const ProjectFolder &folder, const QHash<QUuid, GitInspection> &git);
    // "…" before the first load, "Git couldn’t read it", "No Git repository", or the
    // branch ("Detached" without one), the changes and the counts to push and pull.
    static QString gitSummary(const GitInspection *inspection);
    // The GitHub line of a folder of a project with several folders, given its inspection
    // (null when none) and the library's projects; none when the folder links nothing and
    // its remote names no GitHub repository. Repositories are equal when owner and name are
    // equal exactly, letter case included.
    static std::optional<GitHubLine> gitHubLine(const ProjectFolder &folder, const GitInspection *inspection,
        const QList<Project> &projects, const QUuid &projectID);
    // The first project in library order, other than `projectID`, that has a folder linked
    // to exactly this repository.
    static std::optional<Project> otherProject(
        const GitHubRepository &repository, const QList<Project> &projects, const QUuid &projectID);
    // The folder and the project's main folder are both available or moved.
    static bool isUsable(const ProjectLibrary &library, const Project &project, const ProjectFolder &folder);

private:
    class Row;

    Project currentProject() const;
    void refresh();
    void placeFrame(bool multiFolder);
    void showActionsMenu(const QUuid &folderID, QWidget *anchor, const QPoint &at);

    AppState &m_state;
    Project m_project;
    QHash<QUuid, GitInspection> m_git;
    std::optional<ProjectFolder> m_renaming;
    QPointer<QDialog> m_renameDialog;
    DashboardCard *m_frame = nullptr;
    bool m_multiFolder = false;
    QWidget *m_body;
    QVBoxLayout *m_rows;
    QHash<QUuid, Row *> m_rowByID;
    QPushButton *m_addFolder;
    QWidget *m_addCaption;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
