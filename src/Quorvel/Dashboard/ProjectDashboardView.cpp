/*
 * Builds a project's Dashboard page once, with a widget for each part, and then keeps it current.
 * Changes in the library, the app state or the GitHub logins reach inputsChanged, which compares
 * keys and generations and asks two coalescers for loads. Local results are taken into m_data step
 * by step in a fixed order, GitHub activity as one whole map. Each change of data asks for an
 * update, in which showPartsNow feeds the shown cards and hides the others. No load starts before
 * the page is first shown.
 */
#include "Quorvel/Dashboard/ProjectDashboardView.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/ClaudeCommandsCard.h"
#include "Quorvel/Dashboard/CodeCard.h"
#include "Quorvel/Dashboard/CommitGridCard.h"
#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Dashboard/DashboardHeader.h"
#include "Quorvel/Dashboard/FoldersCard.h"
#include "Quorvel/Dashboard/GitHubCard.h"
#include "Quorvel/Dashboard/NumbersCard.h"
#include "Quorvel/Dashboard/PlanCard.h"
#include "Quorvel/Dashboard/RecentCard.h"
#include "Quorvel/Dashboard/WhatsNextCard.h"
#include "Quorvel/Main/AdaptiveGrid.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Reminders/RemindersCard.h"
#include "Quorvel/Settings/PagesSettings.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Settings/SettingsView.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

namespace quorvel {

namespace {

// The parts in the grid of cards, in their order.
constexpr std::array<DashboardPart, 8> dashboardGridParts {
    DashboardPart::folders,  DashboardPart::plan,           DashboardPart::reminders, DashboardPart::whatsNext,
    DashboardPart::recent,   DashboardPart::claudeCommands, DashboardPart::gitHub,    DashboardPart::code,
};

// The content of a part in a card frame.
template<typename T>
T *dashboardContent(QWidget *frame)
{
    // Both casts are unchecked: this holds only for parts that makePart wraps in a DashboardCard
    // with a T as content. The numbers, folders, reminders and GitHub parts are not wrapped there,
    // so updatePart casts their widgets directly.
    return static_cast<T *>(static_cast<DashboardCard *>(frame)->content());
}

// Opens Settings on its Pages tab with the section of the Dashboard's cards at the top of
// the page (as far as the page scrolls).
void openDashboardCardsSettings(AppState &state)
{
    openPagesSettings(state);
    const QString firstCard = QStringLiteral("card.") + rawValue(allDashboardParts().front());
    // The Settings window is looked up among the top-level widgets; a window that is hidden, is of
    // another kind or lacks the toggle is passed over.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *settings = qobject_cast<SettingsView *>(window);
        SettingsPage *page = settings && settings->isVisible() ? settings->page(SettingsTab::pages) : nullptr;
        auto *pages = page ? qobject_cast<PagesSettings *>(page->content()) : nullptr;
        auto *scroll = page ? page->findChild<QScrollArea *>() : nullptr;
        QWidget *section = pages ? pages->toggle(firstCard) : nullptr;
        if (!scroll || !section)
            continue;
        // Climbs from the first card's toggle to the block that sits directly in the page, so the
        // scroll position starts at the section's top and not at the toggle inside it.
        while (section->parentWidget() && section->parentWidget() != pages)
            section = section->parentWidget();
        // A window opened just now has not laid out its page yet.
        pages->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The position is measured in the scrolled widget, so it doesn't depend on how far the
        // page is scrolled now. The scroll bar cuts a value beyond its maximum.
        scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint(0, 0)).y());
    }
}

} // namespace

// The Git functions each keep their own copy of the AsyncGit made here, so they outlast this call.
// The session and GitHub functions hold the state by reference, so the state must outlive the
// sources.
DashboardSources DashboardSources::of(AppState &state)
{
    const AsyncGit git(state.git());
    DashboardSources sources;
    sources.inspect = [git](const QList<ProjectFolder> &folders, const QUuid &mainID) {
        return git.inspect(folders, mainID);
    };
    // A failed read turns into an empty list, here and for the commit dates, so the page can't
    // tell it from a project without commits.
    sources.recentCommits = [git](const QStringList &folders, int limit) {
        return git.recentCommits(folders, limit).then([](const GitHistoryResult<QList<GitCommit>> &result) {
            return result ? result.value() : QList<GitCommit>();
        });
    };
    sources.commitDates = [git](const QStringList &folders, const QDateTime &since) {
        return git.commitDates(folders, since).then([](const GitHistoryResult<QList<QDateTime>> &result) {
            return result ? result.value() : QList<QDateTime>();
        });
    };
    // Transcripts are files: read on a worker.
    sources.sessions = [&state](const QStringList &folders) {
        // The pool and the history are taken from the state on the calling thread; the worker gets
        // only the history's address and its own copy of the folder list. The history must stay
        // alive until the run ends.
        return QtConcurrent::run(&state.workers(),
                                 [history = &state.claudeHistory(), folders] { return history->sessions(folders); });
    };
    sources.versionTag = [git](const QString &folder) { return git.latestVersionTag(folder); };
    sources.gitHubActivity = [&state](const GitHubRepository &repository) { return state.gitHubActivity(repository); };
    return sources;
}

// One load's results, taken in their fixed order as they arrive: the Git state first, then
// the commits, the year of commit dates, the sessions, the version tag and the scan.
struct ProjectDashboardView::Load {
    // The order of these values is the order in which assignArrived takes the results, and
    // stepCount must stay last because it sizes `arrived` and ends the walk.
    enum Step { inspection, commits, year, sessions, tag, scan, stepCount };

    // Counted from 1 in the order loads start; assignArrived compares it with m_freshFrom to tell
    // a stale load.
    int number = 0;
    std::array<bool, stepCount> arrived {};
    // The first step not yet taken. If the commits arrive before the Git state, arrived[1] is true
    // while this stays 0; the Git state's arrival then lets both be taken in one walk.
    int next = 0;
    QList<ProjectGit::FolderInspection> inspections;
    // Empty means that this load was not asked for commits, which differs from an empty list. The
    // dates and sessions below work the same way.
    std::optional<QList<GitCommit>> commitList;
    std::optional<QList<QDateTime>> dates;
    std::optional<QList<ClaudeSession>> sessionList;
    // The outer optional tells whether the tag was asked for, the inner one whether the folder has
    // a tag.
    std::optional<std::optional<ProjectVersion>> versionTag;
    QPromise<bool> done;
};

ProjectDashboardView::ProjectDashboardView(AppState &state, const Project &project, QWidget *parent)
    : ProjectDashboardView(state, project, DashboardSources::of(state), parent)
{
}

ProjectDashboardView::ProjectDashboardView(AppState &state, const Project &project, DashboardSources sources,
                                           QWidget *parent)
    : QScrollArea(parent), m_state(state), m_project(project), m_sources(std::move(sources))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made before the signals are connected, since inputsChanged and several connections below use
    // it.
    m_update = new CoalescedUpdate(this, [this] { showPartsNow(); });
    // The result handler does nothing because startLoad's results have already gone into m_data
    // through assignArrived; the future only marks the end of the load.
    m_load = new LoadCoalescer<bool>([this] { return startLoad(); }, [](bool) {}, this);
    // An agent writing files makes the folder watcher raise the generation often: at most
    // one load a second.
    m_load->setSpacing(std::chrono::milliseconds(1000));
    // Unlike the local load, this one delivers its data at the end, and the new map replaces the
    // old one, including repositories that are no longer linked.
    m_gitHubLoad = new LoadCoalescer<QMap<QString, GitHubResult<GitHubActivity>>>(
        [this] { return startGitHubLoad(); },
        [this](const QMap<QString, GitHubResult<GitHubActivity>> &activities) {
            m_data.gitHubActivities = activities;
            showParts();
        },
        this);
    m_gitHubLoad->setSpacing(std::chrono::milliseconds(1000));
    build();

    ProjectLibrary &library = state.library();
    connect(&library, &ProjectLibrary::projectsChanged, this, &ProjectDashboardView::inputsChanged);
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, this, &ProjectDashboardView::inputsChanged);
    connect(&state, &AppState::refreshGenerationChanged, this, &ProjectDashboardView::inputsChanged);
    connect(&state, &AppState::gitHubRefreshGenerationChanged, this, &ProjectDashboardView::inputsChanged);
    connect(&state, &AppState::pageLayoutChanged, this, &ProjectDashboardView::inputsChanged);
    // The accounts object may come or change after the page was built. The unique connection keeps
    // a repeated signal for the same object from connecting twice; it works with a member
    // function, not with a lambda.
    connect(&state, &AppState::gitHubChanged, this, [this] {
        if (GitHubAccounts *accounts = m_state.gitHub())
            connect(accounts, &GitHubAccounts::loginsChanged, this, &ProjectDashboardView::inputsChanged,
                    Qt::UniqueConnection);
        inputsChanged();
    });
    if (GitHubAccounts *accounts = state.gitHub())
        connect(accounts, &GitHubAccounts::loginsChanged, this, &ProjectDashboardView::inputsChanged);
    // These three change only what is shown, not what has to be read, so they ask for an update
    // and skip the comparison of load keys.
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::codingAgentChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::workspaceTabChanged, m_update, &CoalescedUpdate::request);
    // Sets the visibility and first content of the cards right away; the data is still empty,
    // since loads wait for showEvent.
    showPartsNow();
}

ProjectDashboardView::~ProjectDashboardView() = default;

void ProjectDashboardView::build()
{
    // The page has no parent until setWidget at the end hands it to the scroll area, which then
    // owns it with its whole content.
    auto *page = new QWidget;
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);

    m_header = new DashboardHeader(m_state, m_project);
    m_column->addWidget(m_header);

    auto *notFound = new QWidget;
    auto *notFoundLayout = new QVBoxLayout(notFound);
    notFoundLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *sentence = plainLabel(QStringLiteral("It may have been moved, renamed, or be on a drive that isn’t connected."));
    sentence->setWordWrap(true);
    makeSecondary(sentence);
    notFoundLayout->addWidget(sentence);
    auto *buttons = new QHBoxLayout;
    auto *locate = new QPushButton(QStringLiteral("Locate Folder…"));
    locate->setDefault(true);
    auto *checkAgain = new QPushButton(QStringLiteral("Check Again"));
    buttons->addWidget(locate);
    buttons->addWidget(checkAgain);
    buttons->addStretch(1);
    notFoundLayout->addLayout(buttons);
    connect(locate, &QPushButton::clicked, this,
            [this] { m_state.pickFolder(FolderPurpose::relocate(m_project.id)); });
    connect(checkAgain, &QPushButton::clicked, this,
            [this] { m_state.library().refreshFolderAvailability(m_project.id); });
    m_folderNotFound = new DashboardCard(QStringLiteral("Project folder not found"),
                                         QStringLiteral("exclamationmark.triangle.fill"), notFound);
    m_column->addWidget(m_folderNotFound);

    // These two take the full width of the column above the grid. Together with dashboardGridParts
    // they must cover each part, since showPartsNow and partWidget look parts up in m_parts
    // without checking.
    for (DashboardPart part : {DashboardPart::numbers, DashboardPart::commitGrid}) {
        QWidget *widget = makePart(part);
        m_parts[part] = widget;
        m_column->addWidget(widget);
    }

    m_gridHolder = new QWidget;
    m_grid = new AdaptiveGrid(340, 16, m_gridHolder);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setItemAlignment(AdaptiveGrid::Alignment::top);
    for (DashboardPart part : dashboardGridParts) {
        QWidget *widget = makePart(part);
        m_parts[part] = widget;
        m_grid->addWidget(widget);
    }
    m_column->addWidget(m_gridHolder);

    m_allHidden = new UnavailablePage(QStringLiteral("eye.slash"), QStringLiteral("Every card is hidden"),
                                      QStringLiteral("Choose what the Dashboard shows in Settings › Pages."));
    QPushButton *showAll = m_allHidden->addButton(QStringLiteral("Show All Cards"));
    connect(showAll, &QPushButton::clicked, this, [this] {
        // A changed copy of the layout is stored back, so its other settings stay as they are. The
        // cards return through pageLayoutChanged, not by a direct call.
        PageLayout layout = m_state.pageLayout();
        layout.hiddenDashboardParts.clear();
        m_state.setPageLayout(layout);
    });
    m_column->addWidget(m_allHidden);
    // The stretch takes up spare height, so a few cards stay at the top of a tall window.
    m_column->addStretch(1);
    setWidget(page);
}

// A part needs a case here and a matching one in updatePart. Without one here the widget stays
// null and the shared setup below would dereference it; with a different frame the casts in
// updatePart would no longer fit.
QWidget *ProjectDashboardView::makePart(DashboardPart part)
{
    QWidget *widget = nullptr;
    switch (part) {
    case DashboardPart::numbers:
        widget = new NumbersCard(m_state, m_project);
        break;
    case DashboardPart::commitGrid:
        widget = new DashboardCard(CommitGridCard::title, CommitGridCard::systemImage, new CommitGridCard);
        break;
    case DashboardPart::folders:
        widget = new FoldersCard(m_state, m_project);
        break;
    case DashboardPart::plan:
        widget = new DashboardCard(PlanCard::title, PlanCard::systemImage, new PlanCard(m_state, m_project));
        break;
    case DashboardPart::reminders:
        widget = new RemindersCard(m_state, m_project);
        break;
    case DashboardPart::whatsNext:
        widget = new DashboardCard(WhatsNextCard::title, WhatsNextCard::systemImage,
                                   new WhatsNextCard(m_state, m_project));
        break;
    case DashboardPart::recent:
        widget = new DashboardCard(QStringLiteral("Recent"), QStringLiteral("clock.arrow.circlepath"),
                                   new RecentCard(m_state));
        break;
    case DashboardPart::claudeCommands:
        widget = new DashboardCard(QStringLiteral("Commands run by Claude"), QStringLiteral("apple.terminal"),
                                   new ClaudeCommandsCard(m_state));
        break;
    case DashboardPart::gitHub:
        widget = new GitHubCard(m_state, m_project);
        break;
    case DashboardPart::code:
        widget = new DashboardCard(QStringLiteral("Code"), QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                   new CodeCard(m_state, m_project));
        break;
    }
    // The menu opens from a click, the Menu key anywhere inside the part, and Shift+F10.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    widget->setProperty("dashboardPart", int(part));
    widget->installEventFilter(this);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, part, widget](const QPoint &at) {
        // The menu is built anew for each request and belongs to the page. It deletes itself on
        // closing, so menus don't pile up while the page lives.
        QMenu *menu = makePartMenu(part, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        m_openMenu = menu;
        menu->popup(widget->mapToGlobal(at));
    });
    return widget;
}

QMenu *ProjectDashboardView::makePartMenu(DashboardPart part, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(mnemonicSafe(QStringLiteral("Hide “%1”").arg(title(part))), this, [this, part] { hidePart(part); });
    menu->addAction(QStringLiteral("Customize…"), this, [this] { openDashboardCardsSettings(m_state); });
    return menu;
}

// Goes through the stored layout and not the widget: the layout's change signal leads back to
// inputsChanged, which hides the card and also drops data that is no longer needed from the load
// key.
void ProjectDashboardView::hidePart(DashboardPart part)
{
    PageLayout layout = m_state.pageLayout();
    layout.hiddenDashboardParts.insert(part);
    m_state.setPageLayout(layout);
}

// Runs only for a part that is about to be shown, so a hidden card keeps its old content until the
// update that shows it again. The casts must match the widgets makePart creates.
void ProjectDashboardView::updatePart(DashboardPart part, QWidget *widget)
{
    const QDateTime now = m_state.now();
    switch (part) {
    case DashboardPart::numbers: {
        auto *numbers = static_cast<NumbersCard *>(widget);
        numbers->setProject(m_project);
        numbers->setData(m_data, now);
        break;
    }
    case DashboardPart::commitGrid:
        dashboardContent<CommitGridCard>(widget)->setData(m_data, now, ContributionCalendar::Calendar::current());
        break;
    case DashboardPart::folders:
        static_cast<FoldersCard *>(widget)->setInspections(m_data.folderInspections);
        break;
    case DashboardPart::plan:
        dashboardContent<PlanCard>(widget)->setData(m_project, m_state.insights().insights(m_project), m_data);
        break;
    case DashboardPart::reminders:
        static_cast<RemindersCard *>(widget)->setProject(m_project);
        break;
    case DashboardPart::whatsNext:
        dashboardContent<WhatsNextCard>(widget)->setData(m_project, m_data, m_state.insights().insights(m_project));
        break;
    case DashboardPart::recent:
        dashboardContent<RecentCard>(widget)->setData(m_data.commits, m_data.sessions, now);
        break;
    case DashboardPart::claudeCommands:
        dashboardContent<ClaudeCommandsCard>(widget)->setData(m_data.sessions, now);
        break;
    case DashboardPart::gitHub:
        static_cast<GitHubCard *>(widget)->setData(m_data);
        break;
    case DashboardPart::code:
        dashboardContent<CodeCard>(widget)->setProject(m_project);
        break;
    }
}

bool ProjectDashboardView::isFolderUsable() const
{
    // The project's id also identifies its main folder, so this asks about that folder alone; the
    // project's other folders don't count here.
    return m_state.library().availability(m_project.id).isUsable();
}

QString ProjectDashboardView::loadFreshKey() const
{
    // Every folder counts: a drive that comes back brings the main folder before the
    // others, and each one back changes what a load reads.
    const ProjectLibrary &library = m_state.library();
    QStringList parts;
    // With /a usable and /b missing the key is "/a|true|/b|false|" followed by the key of the
    // needed data. Showing a card that needs further data therefore changes it as well.
    for (const ProjectFolder &folder : m_project.folders()) {
        const bool usable = library.availability(folder.id).isUsable();
        parts << folder.path << (usable ? QStringLiteral("true") : QStringLiteral("false"));
    }
    parts << dashboardDataKey(m_state.pageLayout().dashboardData());
    return parts.join(u'|');
}

QString ProjectDashboardView::gitHubFreshKey() const
{
    // With two linked repositories, one login and a card that needs the activity, the key reads
    // like "o/a,o/b|me|true". Without an accounts object the middle part is empty, so signing in
    // changes the key.
    QStringList repositories;
    for (const Project::LinkedRepository &link : m_project.linkedRepositories())
        repositories.append(link.repository.fullName());
    const QStringList logins = m_state.gitHub() ? m_state.gitHub()->logins() : QStringList();
    const bool needed = m_state.pageLayout().dashboardData().contains(DashboardData::gitHubActivity);
    return QStringList {repositories.join(u','), logins.join(u','), needed ? QStringLiteral("true") : QStringLiteral("false")}
        .join(u'|');
}

QMenu *ProjectDashboardView::openPartMenu() const
{
    return m_openMenu;
}

// Watches the part widgets for Shift+F10 and emits the same signal as a normal menu request, so
// both share one handler. A focused child that accepts the key, such as a task row, opens its own
// menu first.
bool ProjectDashboardView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            QWidget *focus = QApplication::focusWidget();
            // The point must be in the part's coordinates, because the handler maps it from there.
            // It lies just below the focused child, or at the part's top left corner if the part
            // itself has the focus.
            const QPoint at = focus && widget->isAncestorOf(focus) ? focus->mapTo(widget, QPoint(0, focus->height()))
                                                                   : QPoint(0, 0);
            emit widget->customContextMenuRequested(at);
            // Consumes the key, so it doesn't travel on to the parent widgets.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void ProjectDashboardView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Later shows need no work here: the signals are followed while the page is hidden too.
    if (m_started)
        return;
    // Must be set before the call, as inputsChanged returns before its load checks while this is
    // false.
    m_started = true;
    inputsChanged();
}

void ProjectDashboardView::inputsChanged()
{
    // The project as the library holds it now; one that left it keeps its last value and
    // loads nothing more.
    const std::optional<Project> current = m_state.library().project(m_project.id);
    if (current)
        m_project = *current;
    // The cards follow the changed project and layout at once, even if no load comes after it.
    showParts();
    // Before the first show the remembered keys stay untouched, so the call from showEvent still
    // sees a difference and starts the first loads.
    if (!m_started || !current)
        return;

    // A new refresh generation alone asks for one more load of the same things; any other
    // change makes what the running load brings stale.
    const QString freshKey = loadFreshKey();
    const qint64 generation = m_state.refreshGeneration();
    if (freshKey != m_lastLoadFreshKey || generation != m_lastLoadGeneration) {
        const bool fresh = freshKey != m_lastLoadFreshKey;
        // Remembered even if the main folder can't be used and no load starts. When the folder
        // comes back, its entry in the key turns from false to true and asks for a fresh load.
        m_lastLoadFreshKey = freshKey;
        m_lastLoadGeneration = generation;
        if (isFolderUsable()) {
            if (fresh) {
                // startLoad counts up before it numbers a load, so this is the number of the next
                // one. With 4 loads started it becomes 5: load 4, if still running, no longer
                // writes its results, and load 5 does. It is set before the request, which may
                // lead to a start.
                m_freshFrom = m_loadsStarted + 1;
                m_load->requestFresh();
            } else {
                m_load->request();
            }
        }
    }
    const QString gitHubKey = gitHubFreshKey();
    const qint64 gitHubGeneration = m_state.gitHubRefreshGeneration();
    // No folder check here, since this data doesn't come from the disk. A changed key also takes
    // over the generation, so both changing together cause one load and not two.
    if (gitHubKey != m_lastGitHubFreshKey) {
        m_lastGitHubFreshKey = gitHubKey;
        m_lastGitHubGeneration = gitHubGeneration;
        m_gitHubLoad->requestFresh();
    } else if (gitHubGeneration != m_lastGitHubGeneration) {
        m_lastGitHubGeneration = gitHubGeneration;
        m_gitHubLoad->request();
    }
}

// Starts the needed reads side by side. Each callback stores its result first and then marks its
// step, because the walk in assignArrived reads the result at once. The Git state and the scan are
// read on each load, the others only if the layout needs them.
QFuture<bool> ProjectDashboardView::startLoad()
{
    auto load = std::make_shared<Load>();
    load->number = ++m_loadsStarted;
    load->done.start();
    QFuture<bool> done = load->done.future();

    // Folders that can't be used are left out, so a missing extra folder doesn't keep the rest
    // from loading.
    const QList<ProjectFolder> folders = m_state.library().usableFolders(m_project);
    QStringList paths;
    for (const ProjectFolder &folder : folders)
        paths.append(folder.path);
    const std::set<DashboardData> needed = m_state.pageLayout().dashboardData();
    // Holding the load by shared pointer keeps it alive until the last callback is gone. Steps
    // that aren't needed are marked as arrived without a call to this; the scan's arrival still
    // comes and walks past them.
    const auto arrive = [this, load](Load::Step step) {
        load->arrived[step] = true;
        assignArrived(load);
    };

    async::onFinished(m_sources.inspect(folders, m_project.id), this,
                      [load, arrive](const QList<ProjectGit::FolderInspection> &inspections) {
                          load->inspections = inspections;
                          arrive(Load::inspection);
                      });
    if (needed.contains(DashboardData::recentCommits))
        async::onFinished(m_sources.recentCommits(paths, recentCommitsLimit), this,
                          [load, arrive](const QList<GitCommit> &commits) {
                              load->commitList = commits;
                              arrive(Load::commits);
                          });
    else
        load->arrived[Load::commits] = true;
    if (needed.contains(DashboardData::yearOfCommits))
        async::onFinished(m_sources.commitDates(paths, m_state.now().addSecs(-yearOfCommitsSeconds)), this,
                          [load, arrive](const QList<QDateTime> &dates) {
                              load->dates = dates;
                              arrive(Load::year);
                          });
    else
        load->arrived[Load::year] = true;
    if (needed.contains(DashboardData::claudeSessions))
        async::onFinished(m_sources.sessions(paths), this, [load, arrive](const QList<ClaudeSession> &sessions) {
            load->sessionList = sessions;
            arrive(Load::sessions);
        });
    else
        load->arrived[Load::sessions] = true;
    if (needed.contains(DashboardData::versionTag))
        async::onFinished(m_sources.versionTag(m_project.folderPath), this,
                          [load, arrive](const std::optional<ProjectVersion> &tag) {
                              load->versionTag = tag;
                              arrive(Load::tag);
                          });
    else
        load->arrived[Load::tag] = true;
    // Only the end of the scan is noted here; showPartsNow reads the insights from their store.
    // Being a step, the scan holds back the end of the load until it is done.
    async::onFinished(m_state.scanInsights(m_project, false), this, [arrive] { arrive(Load::scan); });
    return done;
}

// Takes the results that are next in order and stops at the first one still missing. If commits
// and dates come first, nothing is taken; once the Git state arrives, all three go into m_data and
// one update is requested.
void ProjectDashboardView::assignArrived(const std::shared_ptr<Load> &load)
{
    const bool current = load->number >= m_freshFrom;
    bool changed = false;
    while (load->next < Load::stepCount && load->arrived[load->next]) {
        const auto step = Load::Step(load->next++);
        // A stale load is still walked to its end without writing, because its future has to
        // finish.
        if (!current)
            continue;
        changed = true;
        switch (step) {
        case Load::inspection:
            m_data.folderInspections = load->inspections;
            // No inspected folder clears the Git state, a single one is used as it is, and several
            // are combined into one.
            if (load->inspections.isEmpty())
                m_data.git.reset();
            else
                m_data.git = load->inspections.size() == 1 ? load->inspections.first().inspection
                                                           : ProjectGit::combine(load->inspections);
            break;
        case Load::commits:
            // Without a list the step was not asked for and the earlier commits stay; an empty
            // list that was asked for replaces them. The following steps do the same.
            if (load->commitList)
                m_data.commits = *load->commitList;
            break;
        case Load::year:
            if (load->dates)
                m_data.yearOfCommits = *load->dates;
            break;
        case Load::sessions:
            if (load->sessionList)
                m_data.sessions = *load->sessionList;
            break;
        case Load::tag:
            // An answer without a tag still sets the outer optional, so it clears a tag that was
            // shown before.
            if (load->versionTag)
                m_data.versionTag = *load->versionTag;
            break;
        case Load::scan:
        case Load::stepCount:
            break;
        }
    }
    if (changed)
        showParts();
    // Reached once per load: the walk gets to the end only when the last outstanding callback has
    // arrived, so the promise isn't finished twice.
    if (load->next == Load::stepCount) {
        load->done.addResult(true);
        load->done.finish();
        emit loadFinished();
    }
}

QFuture<QMap<QString, GitHubResult<GitHubActivity>>> ProjectDashboardView::startGitHubLoad()
{
    ++m_gitHubLoadsStarted;
    using Activities = QMap<QString, GitHubResult<GitHubActivity>>;
    QList<GitHubRepository> repositories;
    for (const Project::LinkedRepository &link : m_project.linkedRepositories())
        repositories.append(link.repository);
    const bool needed = m_state.pageLayout().dashboardData().contains(DashboardData::gitHubActivity);
    // An empty map, not an error, is the result if nothing is to be fetched; once delivered, it
    // clears the activities shown before.
    if (!needed || repositories.isEmpty() || !m_state.gitHub() || !m_state.gitHub()->isSignedIn())
        return QtFuture::makeReadyFuture(Activities());

    // One request at a time, in link order; the map is handed over once, whole.
    struct Fetch {
        // A copy, so a change of the project's links during the fetch doesn't shift the indexes.
        QList<GitHubRepository> repositories;
        Activities activities;
        QPromise<Activities> promise;
        std::function<void(qsizetype)> next;
    };
    auto fetch = std::make_shared<Fetch>();
    fetch->repositories = repositories;
    fetch->promise.start();
    QFuture<Activities> future = fetch->promise.future();
    // `next` is stored in the Fetch itself, so a shared pointer captured in it would form a cycle
    // and keep the Fetch forever. Between the requests the waiting callback holds it.
    std::weak_ptr<Fetch> weak = fetch;
    fetch->next = [this, weak](qsizetype index) {
        const std::shared_ptr<Fetch> fetch = weak.lock();
        if (!fetch)
            return;
        // For two repositories the calls run with 0, 1 and 2, and the last one hands over the map.
        if (index == fetch->repositories.size()) {
            fetch->promise.addResult(fetch->activities);
            fetch->promise.finish();
            return;
        }
        const GitHubRepository repository = fetch->repositories.at(index);
        async::onFinished(m_sources.gitHubActivity(repository), this,
                          [fetch, repository, index](const GitHubResult<GitHubActivity> &result) {
                              // A failure is stored like any other result and the next repository
                              // follows. The key is the full name, so a repository linked twice
                              // has one entry.
                              fetch->activities.insert(repository.fullName(), result);
                              fetch->next(index + 1);
                          });
    };
    fetch->next(0);
    return future;
}

void ProjectDashboardView::showParts()
{
    m_update->request();
}

// Runs a requested update without waiting for its turn, for callers that need the cards to match
// the data now.
void ProjectDashboardView::flush()
{
    m_update->flush();
}

void ProjectDashboardView::showPartsNow()
{
    const PageLayout &layout = m_state.pageLayout();
    const bool usable = isFolderUsable();
    // The card only adds a notice; the parts below stay visible with the data they last got.
    m_folderNotFound->setVisible(!usable);
    const std::optional<ProjectInsights> insights = m_state.insights().insights(m_project);
    static_cast<DashboardHeader *>(m_header)->setData(m_project, insights);
    bool anyShown = false;
    for (DashboardPart part : allDashboardParts()) {
        QWidget *widget = m_parts.at(part);
        bool shown = layout.shows(part);
        // Taken before the Reminders condition below, so a layout with Reminders alone doesn't
        // claim that every card is hidden while the project file is unread.
        anyShown = anyShown || shown;
        // The Reminders card only once the project file has been read.
        if (part == DashboardPart::reminders)
            shown = shown && insights && insights->file;
        // The card is fed before it is made visible, so it doesn't appear with content from before
        // it was hidden.
        if (shown)
            updatePart(part, widget);
        widget->setVisible(shown);
    }
    m_allHidden->setVisible(!anyShown);
}

// Visibility is asked relative to the parent, so the answer tells whether the card itself is
// hidden, even while the page or window isn't on screen. A hidden card gives null; the two
// functions below work alike.
QWidget *ProjectDashboardView::partWidget(DashboardPart part) const
{
    QWidget *widget = m_parts.at(part);
    return widget->isVisibleTo(widget->parentWidget()) ? widget : nullptr;
}

QWidget *ProjectDashboardView::folderNotFoundCard() const
{
    return m_folderNotFound->isVisibleTo(m_folderNotFound->parentWidget()) ? m_folderNotFound : nullptr;
}

QWidget *ProjectDashboardView::allHiddenView() const
{
    return m_allHidden->isVisibleTo(m_allHidden->parentWidget()) ? m_allHidden : nullptr;
}

} // namespace quorvel
