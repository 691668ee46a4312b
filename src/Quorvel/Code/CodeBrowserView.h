#pragma once

#include "QuorvelCore/Files/ProjectFiles.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

#include <optional>

class QSplitter;
class QStackedWidget;
class QTreeView;

namespace quorvel {

class AppState;
class FileContentView;
class FileTreeModel;
template<typename T> class LoadCoalescer;

// A project's Code tab over one folder: the folder's file tree beside the file pane. The
// root is listed off the GUI thread when the tab is made and again when the folder moves;
// the tree shows the listing, the reason it failed ("Files can’t be listed"), or a spinner
// until the first answer. Choosing a file row shows it in the pane; folders open below
// their row as they are expanded. A file the state asks the Code tab to open
// (codeFileToOpen) is chosen and revealed when it lies in this folder. GUI thread.
class CodeBrowserView : public QWidget {
    Q_OBJECT
public:
    CodeBrowserView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent = nullptr);
    ~CodeBrowserView() override;

    // The file shown in the pane; none at first.
    const std::optional<QString> &selection() const { return m_selection; }
    // Shows the file in the pane and, when it lies in the tree, selects its row, opening
    // the folders above it.
    void openFile(const QString &path);

    // Tests.
    QTreeView *tree() const { return m_tree; }
    FileTreeModel *model() const { return m_model; }
    FileContentView *filePane() const { return m_filePane; }
    // The widget the tree pane shows now: the tree, the listing's problem or the spinner.
    QWidget *treePaneContent() const;
    const std::optional<QString> &problem() const { return m_problem; }

private:
    using Listing = Expected<QList<ProjectFileNode>, QString>;

    void rootListed(const Listing &listing);
    void showTreePane();
    void select(const std::optional<QString> &path);
    void takeFileToOpen();
    void folderMayHaveMoved();
    // Expands the folders toward the file waiting to be revealed, as their listings
    // arrive, and selects it; gives up when a step is missing.
    void continueReveal();

    AppState &m_state;
    QUuid m_projectID;
    QUuid m_folderID;
    QString m_root;
    std::optional<QString> m_selection;
    std::optional<QString> m_problem;
    bool m_hasRootChildren = false;
    std::optional<QString> m_pendingReveal;
    bool m_selecting = false;

    QSplitter *m_splitter;
    QStackedWidget *m_treePane;
    QTreeView *m_tree;
    QWidget *m_spinner;
    QWidget *m_problemPage = nullptr;
    FileTreeModel *m_model;
    FileContentView *m_filePane;
    LoadCoalescer<Listing> *m_rootLoad;
};

} // namespace quorvel
