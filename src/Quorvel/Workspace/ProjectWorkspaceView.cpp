/*
 * Runs a project's page: a splitter with the current tab's page beside the terminal panel, a
 * toolbar that is made here but placed by the main window, and a confirmation box for pending
 * runs. Signals from the state and the library are coalesced into update(), which reads the
 * project again, works out a WorkspacePageState and passes the results to the toolbar, the tab
 * page and the folder watch. The tab page and the watch each remember a text key of what they were
 * built from and are rebuilt only when it changes, so repeated updates cost little. Pending runs
 * go straight to presentRun().
 */
#include "Quorvel/Workspace/ProjectWorkspaceView.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ClaudeSessionsView.h"
#include "Quorvel/Code/CodeBrowserView.h"
#include "Quorvel/Dashboard/ProjectDashboardView.h"
#include "Quorvel/Database/DatabaseView.h"
#include "Quorvel/Diagrams/DiagramsView.h"
#include "Quorvel/Git/GitTabView.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/EmptyPage.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Terminal/ClaudeTerminalPanel.h"
#include "Quorvel/Workspace/InstalledApps.h"
#include "Quorvel/Workspace/ProjectDetailView.h"
#include "Quorvel/Workspace/ScanLoop.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Watch/FolderWatcher.h"

#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr double watchLatencySeconds = 1.0;

} // namespace

// Each flag narrows the one before: the panel needs a usable folder, and the terminal fills the
// page only while the panel shows. If only the terminal is wanted but the folder is unusable, both
// flags are false and the tab page stays visible; otherwise update() would hide both halves of the
// splitter.
WorkspacePageState WorkspacePageState::make(const Project &project, bool folderIsUsable, bool showsTerminalPanel,
                                            bool showsOnlyTerminal)
{
    WorkspacePageState page;
    page.folderIsUsable = folderIsUsable;
    page.showsPanel = showsTerminalPanel && folderIsUsable;
    page.onlyTerminal = page.showsPanel && showsOnlyTerminal;
    page.windowTitle = projectDisplayName(project);
    return page;
}

// The overview, database and gitHub tabs are built even without a usable folder, so they give
// none. showTabPage() uses the result both as the text and as the sign that the tab's own page
// cannot be shown.
std::optional<QString> folderMissingDescription(WorkspaceTab tab, bool folderIsUsable)
{
    if (folderIsUsable || (tab != WorkspaceTab::code && tab != WorkspaceTab::claude && tab != WorkspaceTab::diagrams))
        return std::nullopt;
    return QStringLiteral("Locate the folder to see its %1.").arg(title(tab).toLower());
}

QString runConfirmationTitle(const RunCommand &command)
{
    return QStringLiteral("Run “%1”?").arg(command.name());
}

// Shows the command line itself, since the question above it gives only the name.
QString runConfirmationMessage(const RunCommand &command)
{
    return QStringLiteral("Its name says it may release, deploy, or upload something. It runs “%1” in its own "
                          "terminal.")
        .arg(command.command());
}

// No parent is passed to the toolbar, so the destructor deletes it if nothing else has. The direct
// calls at the end fill the page at once and pick up a run that was already pending before the
// page was made.
ProjectWorkspaceView::ProjectWorkspaceView(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_projectID(project.id),
      m_project(project),
      m_toolbar(new WorkspaceToolbar(state, project.id)),
      m_split(new QSplitter(Qt::Horizontal, this)),
      m_tabHolder(new QWidget(m_split)),
      m_panel(new ClaudeTerminalPanel(project, state, m_split)),
      m_update(new CoalescedUpdate(this, [this] { update(); }))
{
    setObjectName(QStringLiteral("workspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);
    auto *holderLayout = new QVBoxLayout(m_tabHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_tabHolder->setMinimumWidth(460);
    m_panel->setMinimumWidth(320);
    m_split->addWidget(m_tabHolder);
    m_split->addWidget(m_panel);
    // Neither half can be dragged shut, so what is visible is decided by update() alone.
    m_split->setChildrenCollapsible(false);
    m_split->setStretchFactor(0, 1);
    // The sizes act as relative weights, shared out over the splitter's real width: 520 of 1420
    // gives the panel about 37 percent.
    m_split->setSizes({900, 520});

    // update() reads its inputs afresh but does not poll. A value it newly depends on needs its
    // signal connected here, or the page stays as it was until another signal comes.
    for (auto signal : {&AppState::workspaceTabChanged, &AppState::gitSectionChanged, &AppState::tabLayoutChanged,
                        &AppState::showsTerminalPanelChanged, &AppState::showsOnlyTerminalChanged,
                        &AppState::shownFoldersChanged, &AppState::editorChoicesChanged})
        connect(&state, signal, m_update, &CoalescedUpdate::request);
    for (auto signal : {&ProjectLibrary::projectsChanged, &ProjectLibrary::folderAvailabilityChanged})
        connect(&state.library(), signal, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    connect(&InstalledAppsCache::of(state), &InstalledAppsCache::changed, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::pendingRunChanged, this, &ProjectWorkspaceView::presentRun);
    update();
    presentRun();
}

// The scan loop is stopped first because its callbacks use this page, while the loop itself, a
// child object, is deleted only later by the base class. m_toolbar is a QPointer and reads null if
// the toolbar has already been deleted, so it is not deleted twice.
ProjectWorkspaceView::~ProjectWorkspaceView()
{
    if (m_scans)
        m_scans->stop();
    delete m_toolbar;
}

WorkspaceToolbar *ProjectWorkspaceView::toolbar() const
{
    return m_toolbar;
}

void ProjectWorkspaceView::flush()
{
    m_update->flush();
}

// Only gathers the inputs; what the toolbar shows is decided in WorkspaceToolbarState::make().
// Without insights for the project, the command lists keep their defaults.
WorkspaceToolbarState ProjectWorkspaceView::toolbarState(const Project &project, const WorkspacePageState &page) const
{
    const ProjectLibrary &library = m_state.library();
    const std::optional<ProjectInsights> insights = m_state.insights().insights(project);
    WorkspaceToolbarState::Input input;
    input.project = project;
    input.folderIsUsable = page.folderIsUsable;
    input.onlyTerminal = page.onlyTerminal;
    input.tab = m_state.workspaceTab();
    input.section = m_state.gitSection();
    input.layout = m_state.tabLayout();
    input.showsTerminalPanel = m_state.showsTerminalPanel();
    input.shownFolder = m_state.shownFolder(project);
    // Takes an id, so folders can be asked about one by one, where folderIsUsable covers only the
    // main one. The capture refers to the library itself, not to this function's local name for
    // it.
    input.isUsable = [&library](const QUuid &id) { return library.availability(id).isUsable(); };
    if (insights) {
        input.commands = insights->runCommands;
        input.otherScripts = insights->otherScripts;
    }
    input.apps = InstalledAppsCache::of(m_state).current();
    input.suggestedEditor = InstalledAppsCache::of(m_state).suggestedEditor(project.mainFolder());
    return WorkspaceToolbarState::make(input);
}

// Hides QWidget::update(), which only asks for a repaint: in this class the name means reading the
// state again. m_project is renewed before anything else, as the steps below and later scans work
// from it.
void ProjectWorkspaceView::update()
{
    // The library's current copy; a project that left the library keeps its last values
    // until the main window replaces this page.
    if (const std::optional<Project> current = m_state.library().project(m_projectID))
        m_project = *current;
    const Project &project = m_project;
    const WorkspacePageState page =
        WorkspacePageState::make(project, m_state.library().availability(project.id).isUsable(),
                                 m_state.showsTerminalPanel(), m_state.showsOnlyTerminal());
    setWindowTitle(page.windowTitle);
    if (m_toolbar)
        m_toolbar->show(toolbarState(project, page));
    // Both halves are only hidden, not rebuilt, so they keep their contents while out of sight.
    m_tabHolder->setVisible(!page.onlyTerminal);
    m_panel->setVisible(page.showsPanel);
    showTabPage(project, page);
    watchFolders(project, page.folderIsUsable);
}

// Builds a key from whatever would make the present page wrong, and keeps the page while the key
// stays the same. The gitHub tab's key, for example, is its raw value, the shown folder's id and
// "/usable" or "/unusable": another folder gives a new page, a renamed project does not.
void ProjectWorkspaceView::showTabPage(const Project &project, const WorkspacePageState &page)
{
    const WorkspaceTab tab = m_state.workspaceTab();
    const std::optional<QString> missing = folderMissingDescription(tab, page.folderIsUsable);
    const FolderAvailability availability = m_state.library().availability(project.id);
    const bool closed = availability.kind() == FolderAvailability::Kind::unreadable;
    const ProjectFolder folder = m_state.shownFolder(project);
    QString key = rawValue(tab);
    // The reason is part of the key because the page shows it. If the folder stays unreadable for
    // a different reason, the page is made again with the new text.
    if (missing)
        key += closed ? QStringLiteral("/closed/") + availability.reason() : QStringLiteral("/missing");
    else if (showsOneFolder(tab, m_state.gitSection()) || tab == WorkspaceTab::gitHub)
        key += QLatin1Char('/') + folder.id.toString();
    // GitTabView is told whether the folder is usable only when it is made, so a change has to
    // give a new key.
    if (tab == WorkspaceTab::gitHub)
        key += page.folderIsUsable ? QStringLiteral("/usable") : QStringLiteral("/unusable");
    if (key == m_tabKey && m_tabPage)
        return;
    m_tabKey = key;

    QWidget *next = nullptr;
    // For the unreadable kind folderProblem() always has a result, so the dereference below holds.
    if (missing && closed) {
        // The folder is there: it is not looked for elsewhere, only checked again.
        const FolderProblem problem = *folderProblem(availability);
        auto *unavailable =
            new UnavailablePage(QStringLiteral("exclamationmark.triangle.fill"), problem.title, problem.explanation);
        connect(unavailable->addButton(QStringLiteral("Check Again")), &QPushButton::clicked, this,
                [this] { m_state.library().refreshFolderAvailability(m_projectID); });
        next = unavailable;
    } else if (missing) {
        auto *unavailable = new UnavailablePage(QStringLiteral("folder.badge.questionmark"),
                                                QStringLiteral("Project folder not found"), *missing);
        connect(unavailable->addButton(QStringLiteral("Locate Folder…")), &QPushButton::clicked, this,
                [this] { m_state.pickFolder(FolderPurpose::relocate(m_projectID)); });
        next = unavailable;
    } else {
        // There is no default: a WorkspaceTab value without a case would leave next null, and the
        // lines after the switch use it untested. A new tab needs its case here.
        switch (tab) {
        case WorkspaceTab::overview: next = new ProjectDashboardView(m_state, project); break;
        case WorkspaceTab::code: next = new CodeBrowserView(m_state, project, folder); break;
        case WorkspaceTab::claude: next = new ClaudeSessionsView(m_state, project); break;
        case WorkspaceTab::gitHub: next = new GitTabView(m_state, project, folder, page.folderIsUsable); break;
        case WorkspaceTab::diagrams: next = new DiagramsView(m_state, project, folder); break;
        case WorkspaceTab::database: next = new DatabaseView(m_state, project, folder); break;
        }
    }
    next->setObjectName(QStringLiteral("tabPage"));
    next->setProperty("tabKey", key);
    // The old page is deleted at once, which also takes it out of the layout. This method must
    // therefore not be called directly from a handler of a widget on that page.
    delete m_tabPage;
    m_tabPage = next;
    m_tabHolder->layout()->addWidget(next);
}

// The key lists the paths of all the project's folders, one to a line, and then 1 or 0 for the
// main folder's usability: folders /a and /b with a usable main folder give the lines /a, /b and
// 1. While it stays the same the running watch is kept, so updates made for other reasons do not
// restart it.
void ProjectWorkspaceView::watchFolders(const Project &project, bool folderIsUsable)
{
    QStringList paths;
    for (const ProjectFolder &folder : project.folders())
        paths.append(folder.path);
    const QString key = paths.join(QLatin1Char('\n')) + (folderIsUsable ? QStringLiteral("\n1") : QStringLiteral("\n0"));
    if (key == m_watchKey)
        return;
    m_watchKey = key;
    // deleteLater() leaves the loop alive until control returns to the event loop, so it is
    // stopped first. The cleared pointer keeps the destructor from using it afterwards.
    if (m_scans) {
        m_scans->stop();
        m_scans->deleteLater();
        m_scans = nullptr;
    }
    m_watcher.reset();
    // Cleared before the early return, so watchedFolders() is empty while the main folder is
    // unusable.
    m_watchedFolders.clear();
    if (!folderIsUsable)
        return;
    for (const ProjectFolder &folder : m_state.library().usableFolders(project))
        m_watchedFolders.append(folder.path);
    // The scan reads m_project when it runs, so it gets the copy taken by the latest update() and
    // not the one passed in here.
    m_scans = new ScanLoop(
        [this] { return m_state.scanInsights(m_project, true); }, [this] { m_state.raiseRefreshGeneration(); }, this);
    m_watcher = FolderWatcher::changes(m_watchedFolders, watchLatencySeconds);
    // The loop is the receiver, so these connections end by themselves when either side is
    // deleted.
    connect(m_watcher.get(), &FolderWatcher::changed, m_scans, &ScanLoop::request);
    // The system refused the watch: the loop ends quietly.
    connect(m_watcher.get(), &FolderWatcher::finished, m_scans, &ScanLoop::stop);
}

// Keeps at most one box, in step with the pending run: the box on show is closed first, and a new
// one is opened only if a run is pending.
void ProjectWorkspaceView::presentRun()
{
    if (m_runBox) {
        // Closing emits finished, whose handler would clear the pending run that has just replaced
        // the old one, so the connection is cut first.
        m_runBox->disconnect(this);
        m_runBox->close();
    }
    const std::optional<PendingRun> pending = m_state.pendingRun();
    if (!pending)
        return;
    QMessageBox *box = plainMessageBox(window(), QMessageBox::Question, runConfirmationTitle(pending->command),
                                       runConfirmationMessage(pending->command), QMessageBox::Cancel);
    // The handler compares the clicked button with this pointer, so every other way of closing the
    // box counts as a refusal.
    QPushButton *run = box->addButton(QStringLiteral("Run"), QMessageBox::AcceptRole);
    // Return runs the command and Escape cancels.
    box->setDefaultButton(run);
    box->setEscapeButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, box, run] {
        // The confirming action reads the pending run, so it goes first.
        if (box->clickedButton() == run)
            m_state.confirmRun();
        m_state.setPendingRun(std::nullopt);
    });
    // Remembered before open(), which returns at once and leaves the answer to the handler, so
    // that a later pending run can find this box and close it.
    m_runBox = box;
    box->open();
}

} // namespace quorvel
