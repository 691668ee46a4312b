/*
 * Shows one project folder as a file tree beside a file pane and keeps the two in step. The root
 * is listed on a worker thread, and rootListed puts the answer into the model, picks the page of
 * the tree pane and resumes a waiting reveal. A newly chosen file goes through select, whether a
 * row was chosen or openFile was called. openFile also leaves the path in m_pendingReveal, and
 * continueReveal walks the tree toward it, starting again from the root each time a listing
 * arrives.
 */
#include "Quorvel/Code/CodeBrowserView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Code/FileContentView.h"
#include "Quorvel/Code/FileTreeDelegate.h"
#include "Quorvel/Code/FileTreeModel.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

constexpr int codeTreeMinimumWidth = 180;
constexpr int codeTreeIdealWidth = 240;
constexpr int codeTreeMaximumWidth = 420;

// The folder's path with one slash after it, to test whether a path lies inside.
QString codeRootPrefix(const QString &root)
{
    // The slash keeps sibling folders apart: with root "/a/b" the prefix "/a/b/" does not match
    // "/a/bc/x". A root of "/" stays as it is.
    return root.endsWith(u'/') ? root : root + u'/';
}

// The spinner centred in the pane.
QWidget *codeTreeSpinner()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch();
    layout->addWidget(new Spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
    return holder;
}

} // namespace

CodeBrowserView::CodeBrowserView(AppState &state, const Project &project, const ProjectFolder &folder,
                                 QWidget *parent)
    : QWidget(parent), m_state(state), m_projectID(project.id), m_folderID(folder.id), m_root(folder.path)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_treePane = new QStackedWidget;
    m_treePane->setMinimumWidth(codeTreeMinimumWidth);
    m_treePane->setMaximumWidth(codeTreeMaximumWidth);
    m_spinner = codeTreeSpinner();
    m_treePane->addWidget(m_spinner);

    m_model = new FileTreeModel(m_state, this);
    m_tree = new QTreeView;
    m_tree->setAccessibleName(QStringLiteral("Files"));
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setItemDelegate(new FileTreeDelegate(m_tree));
    // setModel gives the view a new selection model, so the selectionChanged connection below has
    // to come after it.
    m_tree->setModel(m_model);
    m_tree->header()->setStretchLastSection(true);
    m_treePane->addWidget(m_tree);
    m_splitter->addWidget(m_treePane);

    m_filePane = new FileContentView(m_state, m_root, [this](const QString &path) { openFile(path); });
    m_filePane->setSaveScope(this);
    m_splitter->addWidget(m_filePane);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({codeTreeIdealWidth, 100000});

    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Set while continueReveal selects a row itself. openFile handed that path to the pane
        // before the walk began, so the signal must not choose a file again.
        if (m_selecting)
            return;
        const QModelIndexList chosen = m_tree->selectionModel()->selectedIndexes();
        // A tree emptied by a new listing keeps the file shown.
        if (!chosen.isEmpty())
            select(chosen.first().data(FileTreeModel::pathRole).toString());
    });
    connect(m_model, &FileTreeModel::folderListed, this, &CodeBrowserView::continueReveal);

    m_rootLoad = new LoadCoalescer<Listing>(
        [this] {
            // The path is copied into the task, so the worker does not read m_root, which
            // folderMayHaveMoved can change meanwhile.
            return QtConcurrent::run(&m_state.workers(), [root = m_root] { return ProjectFiles::children(root); });
        },
        [this](const Listing &listing) { rootListed(listing); }, this);
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, &CodeBrowserView::folderMayHaveMoved);
    connect(&m_state, &AppState::codeFileToOpenChanged, this, &CodeBrowserView::takeFileToOpen);

    showTreePane();
    m_rootLoad->request();
    // A file asked for before the connection above was made raised no call here, so the state is
    // read once directly. Its row is revealed only after the root is listed.
    takeFileToOpen();
}

CodeBrowserView::~CodeBrowserView() = default;

QWidget *CodeBrowserView::treePaneContent() const
{
    return m_treePane->currentWidget();
}

void CodeBrowserView::rootListed(const Listing &listing)
{
    if (listing) {
        m_model->setRootChildren(*listing);
        m_hasRootChildren = true;
        m_problem.reset();
    } else {
        // The rows listed before stay, behind the message.
        m_problem = listing.error();
    }
    showTreePane();
    continueReveal();
}

void CodeBrowserView::showTreePane()
{
    if (m_problem) {
        // The page carries its message as a property, so a repeat of the same failure keeps the
        // page and only a different message builds a new one.
        if (!m_problemPage || m_problemPage->property("problem").toString() != *m_problem) {
            auto *page = new UnavailablePage(QStringLiteral("folder.badge.questionmark"),
                                             QStringLiteral("Files can’t be listed"), *m_problem);
            page->setProperty("problem", *m_problem);
            m_treePane->addWidget(page);
            delete m_problemPage;
            m_problemPage = page;
        }
        m_treePane->setCurrentWidget(m_problemPage);
        return;
    }
    delete m_problemPage;
    m_problemPage = nullptr;
    // m_hasRootChildren is not cleared once set, so a later listing of the root leaves the old
    // rows up instead of the spinner. An empty folder counts as listed too.
    m_treePane->setCurrentWidget(m_hasRootChildren ? static_cast<QWidget *>(m_tree) : m_spinner);
}

void CodeBrowserView::select(const std::optional<QString> &path)
{
    // Choosing the file already shown does not hand it to the pane a second time.
    if (m_selection == path)
        return;
    m_selection = path;
    m_filePane->setFile(path);
}

void CodeBrowserView::openFile(const QString &path)
{
    select(path);
    if (path.startsWith(codeRootPrefix(m_root))) {
        m_pendingReveal = path;
        continueReveal();
    } else {
        // A reveal still waiting for an earlier file is dropped, or it would select that file's
        // row later. Clearing the selection leaves the pane alone, because the handler ignores an
        // empty selection.
        m_pendingReveal.reset();
        m_tree->clearSelection();
    }
}

void CodeBrowserView::continueReveal()
{
    if (!m_pendingReveal || !m_hasRootChildren)
        return;
    const QString prefix = codeRootPrefix(m_root);
    // The root may have moved since the path was stored, and the path then no longer lies under
    // it.
    if (!m_pendingReveal->startsWith(prefix)) {
        m_pendingReveal.reset();
        return;
    }
    // With root "/p", the path "/p/src/a.cpp" gives the steps "src" and "a.cpp", each looked up by
    // name among the rows of the one before.
    const QStringList parts = m_pendingReveal->mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
    QModelIndex parent;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QModelIndex step;
        for (int row = 0, rows = m_model->rowCount(parent); row < rows && !step.isValid(); ++row) {
            const QModelIndex child = m_model->index(row, 0, parent);
            if (m_model->node(child)->name == parts[i])
                step = child;
        }
        const bool last = i == parts.size() - 1;
        // A missing row, or a file where a folder is needed, ends the walk. Folders expanded so
        // far stay open and the pane keeps the file.
        if (!step.isValid() || (!last && m_model->node(step)->kind != ProjectFileNode::Kind::folder)) {
            m_pendingReveal.reset();
            return;
        }
        if (last) {
            m_pendingReveal.reset();
            if (!(m_model->flags(step) & Qt::ItemIsSelectable))
                return;
            m_selecting = true;
            m_tree->selectionModel()->setCurrentIndex(step, QItemSelectionModel::ClearAndSelect);
            m_selecting = false;
            m_tree->scrollTo(step);
            return;
        }
        // Expanding an unread folder starts its listing; the walk goes on when it arrives.
        m_tree->expand(step);
        // m_pendingReveal stays set here, which lets folderListed resume the walk.
        if (!m_model->isListed(step))
            return;
        parent = step;
    }
    // Reached only when the path has no steps below the root, as with "/p/" for root "/p".
    m_pendingReveal.reset();
}

void CodeBrowserView::takeFileToOpen()
{
    const std::optional<QString> path = m_state.codeFileToOpen();
    // A file of another folder waits for that folder's Code tab.
    if (!path || !path->startsWith(codeRootPrefix(m_root)))
        return;
    // Taken out of the state before opening, so the request is served once. The local copy of the
    // path outlives the reset.
    m_state.setCodeFileToOpen(std::nullopt);
    openFile(*path);
}

void CodeBrowserView::folderMayHaveMoved()
{
    const std::optional<Project> project = m_state.library().project(m_projectID);
    if (!project)
        return;
    for (const ProjectFolder &folder : project->folders()) {
        if (folder.id != m_folderID || folder.path == m_root)
            continue;
        // Set before requestFresh, since the load takes its path from m_root when it starts.
        m_root = folder.path;
        // The pane's root follows; the file shown stays as it was.
        auto *pane = new FileContentView(m_state, m_root, [this](const QString &path) { openFile(path); });
        pane->setSaveScope(this);
        pane->setFile(m_selection);
        // The splitter gives up the old pane without deleting it, so it is deleted by hand, after
        // the new one has taken its place.
        m_splitter->replaceWidget(1, pane);
        delete m_filePane;
        m_filePane = pane;
        m_rootLoad->requestFresh();
        return;
    }
}

} // namespace quorvel
