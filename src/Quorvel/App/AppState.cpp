/*
 * Wires the application's services together and keeps the state its views share. The constructor
 * takes launcher, runner and stores from Services where given and otherwise makes its own, then
 * reads the settings and links the terminals' agent changes to onClaudesChanged(). The plain
 * setters hand their member, the new value and a signal to change(). Lookups of projects go to the
 * library each time, while GitHub activity is answered from a cache that depends on the time and
 * on a refresh counter.
 */
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/App/AppStateAdviceContext.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Terminal/VoiceInput.h"
#include "Quorvel/Update/AppUpdater.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Launcher/DesktopWorkspace.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Agents/ClaudeAlertRules.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace quorvel {

namespace {

// Claude's answers live beside the library file; without one, in memory only.
std::optional<QString> answersFile(const ProjectLibrary &library)
{
    // A library stored at /data/library.json gives /data/claude-answers.json, since absolutePath()
    // is the folder without the file's name.
    const std::optional<QString> file = library.storageLocation();
    if (!file)
        return std::nullopt;
    return QFileInfo(*file).absolutePath() + QStringLiteral("/claude-answers.json");
}

// A runner of the user's `claude` for one store.
ClaudeCLI claudeCLI(const std::shared_ptr<ProcessRunning> &runner)
{
    // Each call wraps the same runner in a new ClaudeCLI, so the advice store and the usage store
    // made here share the runner but not the CLI object.
    return ClaudeCLI(runner, QDir::homePath());
}

} // namespace

// Makes the launcher used when Services brings none; it opens URLs through QDesktopServices. The
// caller owns the result.
std::unique_ptr<ProjectLauncher> AppState::desktopLauncher()
{
    return std::make_unique<ProjectLauncher>(
        std::make_shared<DesktopWorkspace>([](const QUrl &url) { return QDesktopServices::openUrl(url); }));
}

// Members are initialised in the order of their declaration, not of this list, so m_ownLauncher
// has to be declared before m_launcher, and m_claudeRunner before the two stores built from it.
// The library and the defaults are dereferenced here and must not be null. Only a launcher or
// store made here is owned: the launcher through m_ownLauncher, the stores as children of this
// object.
AppState::AppState(const Services &services, QObject *parent)
    : QObject(parent),
      m_library(services.library),
      m_gitHub(services.gitHub),
      m_iPhoneSync(services.iPhoneSync),
      m_syncDatabase(services.syncDatabase),
      m_questionAlertDelay(ClaudeAlertRules::questionDelay),
      m_git(services.git),
      m_asyncGit(services.git),
      m_claudeHistory(services.claudeHistory),
      m_codexHistory(services.codexHistory),
      m_ownLauncher(services.launcher ? nullptr : desktopLauncher()),
      m_launcher(services.launcher ? services.launcher : m_ownLauncher.get()),
      m_defaults(services.defaults),
      m_workers(std::make_unique<QThreadPool>()),
      m_terminals(new TerminalSessions(services.hooksFolder, this)),
      m_voice(new VoiceInput({}, this)),
      m_taskRunner(new TaskRunner(this)),
      m_insights(new InsightsStore(this)),
      m_updater(services.updateBuild ? new AppUpdater(*services.defaults, *services.updateBuild, this)
                                     : new AppUpdater(*services.defaults, this)),
      m_claudeRunner(services.claudeRunner ? services.claudeRunner : std::make_shared<SystemProcessRunner>()),
      m_advice(services.advice ? services.advice
                               : new ClaudeAdviceStore(answersFile(*services.library), claudeCLI(m_claudeRunner), this)),
      m_claudeUsage(services.claudeUsage ? services.claudeUsage : new ClaudeUsageStore(claudeCLI(m_claudeRunner), this)),
      m_adviceContext(std::make_unique<AppStateAdviceContext>(*this)),
      m_reminderNotifications(new ReminderNotifications(services.notifications, [this] { return now(); }, this)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_folderChooser(&AppState::defaultFolderChooser)
{
    m_workers->setObjectName(QStringLiteral("AppState"));
    m_workers->setMaxThreadCount(4);
    readSettings();
    // Only an advice store made here gets this object's context as its clock; one passed in is
    // left as it came.
    if (!services.advice)
        m_advice->setClock(m_adviceContext.get());
    // With at least one project the selection starts on Today; an empty library leaves it
    // untouched. It is assigned directly, so selectionChanged is not emitted.
    if (!m_library->projects().isEmpty())
        m_selection = SidebarItem::today();
    // The agents' states in the tabs, reported to whoever answers for them (the phone).
    const QPointer<AppState> self(this);
    // The sessions are a child object, deleted in the QObject destructor when AppState's own
    // members are already gone. The guarded pointer is null by then, so a late call does nothing.
    m_terminals->onClaudeChange = [self] {
        if (self)
            self->onClaudesChanged();
    };
}

// The wait has no time limit. It must stay in this body, because the members that jobs may use are
// destroyed right after it.
AppState::~AppState()
{
    // Work still running off the GUI thread may hold the Git service; let it end first.
    m_workers->waitForDone();
}

void AppState::setSelection(const std::optional<SidebarItem> &selection)
{
    change(m_selection, selection, &AppState::selectionChanged);
}

void AppState::setSettingsTab(SettingsTab tab)
{
    change(m_settingsTab, tab, &AppState::settingsTabChanged);
}

void AppState::setAlert(const std::optional<AlertContent> &alert)
{
    change(m_alert, alert, &AppState::alertChanged);
}

void AppState::setPendingRemoval(const std::optional<Project> &project)
{
    change(m_pendingRemoval, project, &AppState::pendingRemovalChanged);
}

void AppState::setPendingRun(const std::optional<PendingRun> &run)
{
    change(m_pendingRun, run, &AppState::pendingRunChanged);
}

void AppState::setExporting(bool exporting)
{
    change(m_isExporting, exporting, &AppState::exportingChanged);
}

void AppState::setExportDocument(const std::optional<LibraryBackup> &document)
{
    change(m_exportDocument, document, &AppState::exportDocumentChanged);
}

void AppState::setImportingBackup(bool importing)
{
    change(m_isImportingBackup, importing, &AppState::importingBackupChanged);
}

void AppState::setPendingRestore(const std::optional<PendingRestore> &restore)
{
    change(m_pendingRestore, restore, &AppState::pendingRestoreChanged);
}

void AppState::setSidebarSearch(const QString &search)
{
    change(m_sidebarSearch, search, &AppState::sidebarSearchChanged);
}

void AppState::setSidebarStatusFilter(const std::optional<ProjectStatus> &status)
{
    change(m_sidebarStatusFilter, status, &AppState::sidebarStatusFilterChanged);
}

void AppState::raiseRefreshGeneration()
{
    // A counter tells more than a flag: each call gives a new value, so a reader that kept the
    // last one notices every later request, even two in a row.
    ++m_refreshGeneration;
    emit refreshGenerationChanged();
}

void AppState::setCodeFileToOpen(const std::optional<QString> &path)
{
    change(m_codeFileToOpen, path, &AppState::codeFileToOpenChanged);
}

void AppState::setChatToOpen(const std::optional<QString> &sessionID)
{
    change(m_chatToOpen, sessionID, &AppState::chatToOpenChanged);
}

void AppState::setShownFolders(const QHash<QUuid, QUuid> &folders)
{
    change(m_shownFolders, folders, &AppState::shownFoldersChanged);
}

void AppState::raiseGitHubRefreshGeneration()
{
    // Cached activity carries the number it was requested under, so raising the counter makes the
    // earlier entries stale without clearing the cache.
    ++m_gitHubRefreshGeneration;
    emit gitHubRefreshGenerationChanged();
}

void AppState::setPendingMoveIn(const std::optional<PendingMoveIn> &moveIn)
{
    change(m_pendingMoveIn, moveIn, &AppState::pendingMoveInChanged);
}

void AppState::setShowsClaudeProjects(bool shows)
{
    change(m_showsClaudeProjects, shows, &AppState::showsClaudeProjectsChanged);
}

void AppState::setTodayPulse(const QUuid &projectID, const TodayPulse &pulse)
{
    // An equal pulse emits nothing, but a project's first pulse is always stored and announced,
    // whatever its values.
    const auto found = m_todayPulses.constFind(projectID);
    if (found != m_todayPulses.constEnd() && *found == pulse)
        return;
    m_todayPulses.insert(projectID, pulse);
    emit todayPulsesChanged();
}

QList<Project> AppState::visibleProjects() const
{
    // Trimmed first, so a search made of spaces only counts as empty and hides no project.
    const QString search = trimmed(m_sidebarSearch);
    const LocalizedSearch searching(search);
    QList<Project> visible;
    for (const Project &project : m_library->projects()) {
        // Both filters must let a project through, while for the search a match in either the name
        // or the summary is enough. The result keeps the library's order.
        if (m_sidebarStatusFilter && *m_sidebarStatusFilter != project.status)
            continue;
        if (!search.isEmpty() && !searching.foundIn(project.name) && !searching.foundIn(project.summary))
            continue;
        visible.append(project);
    }
    return visible;
}

std::optional<Project> AppState::selectedProject() const
{
    if (!m_selection || m_selection->kind != SidebarItem::Kind::project)
        return std::nullopt;
    // The selection holds only the project's ID, so the values returned are the library's present
    // ones and not those from the time of the selection.
    return m_library->project(m_selection->projectID);
}

void AppState::showTab(WorkspaceTab tab)
{
    // The tab that gets set is the one the layout returns for this request, which need not be the
    // one asked for.
    setWorkspaceTab(m_tabLayout.visible(tab));
    setShowsOnlyTerminal(false);
}

void AppState::setGitHub(GitHubAccounts *accounts)
{
    if (m_gitHub == accounts)
        return;
    // Null is allowed and means no accounts. The activity cache is kept, because its keys contain
    // the logins and accounts with other logins miss the old entries.
    m_gitHub = accounts;
    emit gitHubChanged();
}

QString AppState::gitHubActivityKey(const GitHubRepository &repository, const QStringList &logins)
{
    // For a repository with the full name org/site and the logins ann and bob, the key is
    // org/site|["ann", "bob"]. The order counts: bob before ann makes a different key.
    QStringList quoted;
    for (const QString &login : logins)
        quoted.append(QLatin1Char('"') + login + QLatin1Char('"'));
    return repository.fullName() + QStringLiteral("|[") + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QFuture<GitHubResult<GitHubActivity>> AppState::gitHubActivity(const GitHubRepository &repository)
{
    // Without accounts the caller gets a finished future with an unauthorized error, so it can
    // treat this like any other failed request.
    if (!m_gitHub)
        return QtFuture::makeReadyFuture(GitHubResult<GitHubActivity>(
            unexpected(GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::unauthorized)))));
    const QString key = gitHubActivityKey(repository, m_gitHub->logins());
    // A cached answer must match in key and generation and be younger than 300 seconds: one loaded
    // 299 seconds ago is returned, one loaded 300 seconds ago is requested again.
    if (const auto cached = m_gitHubActivityCache.constFind(key);
        cached != m_gitHubActivityCache.constEnd() && cached->generation == m_gitHubRefreshGeneration
        && cached->activity.loadedAt.secsTo(now()) < 300)
        return QtFuture::makeReadyFuture(GitHubResult<GitHubActivity>(cached->activity));
    // Read before the request starts. If the counter is raised while the answer is on its way, the
    // answer is stored under the old number and the next call asks again.
    const qint64 generation = m_gitHubRefreshGeneration;
    // The promise has to live until the callback runs, after this method has returned. QPromise
    // cannot be copied, so the callback shares it through a pointer.
    auto fetched = std::make_shared<QPromise<GitHubResult<GitHubActivity>>>();
    fetched->start();
    async::onFinished(m_gitHub->activity(repository), this,
               [this, key, generation, fetched](const GitHubResult<GitHubActivity> &result) {
                   // Only a success is cached. An error still reaches the caller below, and the
                   // next call asks again instead of repeating it.
                   if (result)
                       m_gitHubActivityCache.insert(key, CachedActivity {*result, generation});
                   fetched->addResult(result);
                   fetched->finish();
               });
    return fetched->future();
}

bool AppState::isFolderUsable(const QUuid &projectID) const
{
    return m_library->availability(projectID).isUsable();
}

Project AppState::currentProject(const Project &project) const
{
    // The caller's copy may be out of date, so the library's value wins; the copy is returned only
    // when the library has no project with that ID.
    return m_library->project(project.id).value_or(project);
}

} // namespace quorvel
