#pragma once

#include "Quorvel/Advice/AdviceContext.h"
#include "Quorvel/App/AppStateTypes.h"
#include "Quorvel/App/LibraryBackup.h"
#include "Quorvel/Code/CodeDraft.h"
#include "Quorvel/Code/PreviewMode.h"
#include "Quorvel/Today/TodayPulse.h"
#include "Quorvel/Update/AppUpdater.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/TrashedChat.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/Async/RunCoalescer.h"
#include "QuorvelCore/Git/RepositoryFinder.h"
#include "QuorvelCore/GitHub/GitHubError.h"
#include "QuorvelCore/Launcher/LaunchApps.h"
#include "QuorvelCore/Pages/PageLayout.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelCore/Phone/PhoneCommandLogEntry.h"
#include "QuorvelCore/Phone/PhoneMessageQueue.h"
#include "QuorvelCore/Phone/RunningClaude.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"
#include "QuorvelCore/Terminal/TerminalTheme.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Analysis/WeekRecap.h"
#include "QuorvelShared/Foundation/DebounceTimer.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;
template<typename T> class QPromise;

namespace quorvel {

class AdviceContext;
class FolderWatcher;
class ClaudeAdviceStore;
class ProcessRunning;
class ClaudeUsageStore;
class CodexHistory;
class ICloudSync;
class GitHubAccounts;
class GitInspecting;
class InsightsStore;
class NotificationCenter;
class ProjectLauncher;
class PhoneCommandInbox;
class LocalCloudDatabase;
class ProjectLibrary;
class ReminderNotifications;
class Settings;
class SmartScheduleLoop;
class TaskRunner;
class TaskTerminals;
class TerminalSessions;
class VoiceInput;
struct LaunchError;

// The application's one state object: it holds the services, the state the windows
// share and the settings the interface keeps, and carries out every action that touches
// more than one service. It lives on the GUI thread from start-up to the end of the
// process; every member is used there. Observable: each property has its own change
// signal, emitted only on a real change. Settings properties are written to `defaults`
// after every assignment, also when the value did not change, and their side effects
// follow every assignment. Work that waits (Git, folder searches, scans) runs on worker
// threads and comes back here before anything changes.
//
// Its operations are spread over one source file per concern: construction and settings
// (AppState.cpp, AppStateSettings.cpp), projects and folders (AppStateProjects.cpp),
// backups (AppStateBackup.cpp), agents and terminals (AppStateAgents.cpp), chats in the
// Trash (AppStateTrash.cpp), project-file actions (AppStateProjectFile.cpp), outside
// applications (AppStateOutside.cpp), Today (AppStateToday.cpp), the week recap
// (AppStateWeeks.cpp), scheduled tasks (AppStateTasks.cpp), reminders
// (AppStateReminders.cpp), the sync folder (AppStateSync.cpp), commands from it
// (AppStatePhoneCommands.cpp), the agents sent to it (AppStateClaudes.cpp), its command
// inbox (AppStatePhoneInbox.cpp) and quitting (AppStateQuit.cpp).
class AppState : public QObject {
    Q_OBJECT
public:
    struct Services {
        ProjectLibrary *library = nullptr;
        // May come later (setGitHub): its keyring read waits for the desktop's keyring.
        GitHubAccounts *gitHub = nullptr;
        std::shared_ptr<GitInspecting> git;
        ClaudeHistory *claudeHistory = nullptr;
        CodexHistory *codexHistory = nullptr;
        // Opens projects in outside applications; the desktop's (desktopLauncher()) when absent.
        ProjectLauncher *launcher = nullptr;
        // The agents' hooks folder, prepared by a copy of the application that holds the
        // instance lock; absent: the agents in the tabs run without hooks.
        std::optional<QString> hooksFolder;
        Settings *defaults = nullptr;
        // Created by the state when absent.
        ClaudeAdviceStore *advice = nullptr;
        ClaudeUsageStore *claudeUsage = nullptr;
        // Runs every `claude` child of the two stores; absent: the system's runner.
        std::shared_ptr<ProcessRunning> claudeRunner;
        // The update feed and key; absent takes the build's own.
        std::optional<AppUpdater::BuildValues> updateBuild;
        // The desktop's notifications, for the reminders; absent: nothing is scheduled.
        NotificationCenter *notifications = nullptr;
        // Writes Today's projects and the agents into the sync folder; absent when no sync
        // folder is set, and then nothing is written.
        ICloudSync *iPhoneSync = nullptr;
        // The record store under that service, from which the command inbox reads; absent
        // with it.
        LocalCloudDatabase *syncDatabase = nullptr;
    };

    using Clock = std::function<QDateTime()>;
    // Opens the folder chooser for a purpose and later calls `chosen` with the folder the
    // user picked; a cancel calls nothing.
    using FolderChooser =
        std::function<void(const FolderPurpose &purpose, std::function<void(const QString &)> chosen)>;
    // Finds the repositories inside a main folder (RepositoryFinder::search); runs on a
    // worker thread.
    using RepositorySearch = std::function<RepositoryFinder::Result(const QString &folder)>;

    explicit AppState(const Services &services, QObject *parent = nullptr);
    // The desktop's launcher: applications found by their desktop entries, addresses opened
    // by the desktop's default handlers.
    static std::unique_ptr<ProjectLauncher> desktopLauncher();
    ~AppState() override;

    // Services.
    ProjectLibrary &library() const { return *m_library; }
    // Absent until the accounts are read from the keyring, shortly after start-up.
    GitHubAccounts *gitHub() const { return m_gitHub; }
    void setGitHub(GitHubAccounts *accounts);
    const std::shared_ptr<GitInspecting> &git() const { return m_git; }
    ClaudeHistory &claudeHistory() const { return *m_claudeHistory; }
    CodexHistory &codexHistory() const { return *m_codexHistory; }
    ProjectLauncher &launcher() const { return *m_launcher; }
    TerminalSessions &terminals() const { return *m_terminals; }
    VoiceInput &voice() const { return *m_voice; }
    Settings &defaults() const { return *m_defaults; }
    TaskRunner &taskRunner() const { return *m_taskRunner; }
    // The sync service; absent when no sync folder is set.
    ICloudSync *iPhoneSync() const { return m_iPhoneSync; }
    // The record store under it; absent with it.
    LocalCloudDatabase *syncDatabase() const { return m_syncDatabase; }
    InsightsStore &insights() const { return *m_insights; }
    AppUpdater &updater() const { return *m_updater; }
    ClaudeAdviceStore &advice() const { return *m_advice; }
    ClaudeUsageStore &claudeUsage() const { return *m_claudeUsage; }
    // The runner of both stores' `claude` children; quitting ends its runs.
    ProcessRunning &claudeRunner() const { return *m_claudeRunner; }
    // What the advice store reads of this state.
    AdviceContext &adviceContext() const { return *m_adviceContext; }
    ReminderNotifications &reminderNotifications() const { return *m_reminderNotifications; }

    // Window state.
    const std::optional<SidebarItem> &selection() const { return m_selection; }
    void setSelection(const std::optional<SidebarItem> &selection);
    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab tab);
    const std::optional<AlertContent> &alert() const { return m_alert; }
    void setAlert(const std::optional<AlertContent> &alert);
    const std::optional<Project> &pendingRemoval() const { return m_pendingRemoval; }
    void setPendingRemoval(const std::optional<Project> &project);
    const std::optional<PendingRun> &pendingRun() const { return m_pendingRun; }
    void setPendingRun(const std::optional<PendingRun> &run);
    bool isExporting() const { return m_isExporting; }
    void setExporting(bool exporting);
    const std::optional<LibraryBackup> &exportDocument() const { return m_exportDocument; }
    void setExportDocument(const std::optional<LibraryBackup> &document);
    bool isImportingBackup() const { return m_isImportingBackup; }
    void setImportingBackup(bool importing);
    const std::optional<PendingRestore> &pendingRestore() const { return m_pendingRestore; }
    void setPendingRestore(const std::optional<PendingRestore> &restore);
    const QString &sidebarSearch() const { return m_sidebarSearch; }
    void setSidebarSearch(const QString &search);
    const std::optional<ProjectStatus> &sidebarStatusFilter() const { return m_sidebarStatusFilter; }
    void setSidebarStatusFilter(const std::optional<ProjectStatus> &status);
    qint64 refreshGeneration() const { return m_refreshGeneration; }
    void raiseRefreshGeneration();
    const std::optional<QString> &codeFileToOpen() const { return m_codeFileToOpen; }
    void setCodeFileToOpen(const std::optional<QString> &path);
    const std::optional<QString> &chatToOpen() const { return m_chatToOpen; }
    void setChatToOpen(const std::optional<QString> &sessionID);
    const QHash<QUuid, QUuid> &shownFolders() const { return m_shownFolders; }
    void setShownFolders(const QHash<QUuid, QUuid> &folders);
    qint64 gitHubRefreshGeneration() const { return m_gitHubRefreshGeneration; }
    void raiseGitHubRefreshGeneration();
    const std::optional<PendingMoveIn> &pendingMoveIn() const { return m_pendingMoveIn; }
    void setPendingMoveIn(const std::optional<PendingMoveIn> &moveIn);
    bool showsClaudeProjects() const { return m_showsClaudeProjects; }
    void setShowsClaudeProjects(bool shows);
    const QHash<QUuid, TodayPulse> &todayPulses() const { return m_todayPulses; }

    // Settings (AppStateSettings.cpp).
    WorkspaceTab workspaceTab() const { return m_workspaceTab; }
    void setWorkspaceTab(WorkspaceTab tab);
    GitSection gitSection() const { return m_gitSection; }
    void setGitSection(GitSection section);
    bool showsTerminalPanel() const { return m_showsTerminalPanel; }
    void setShowsTerminalPanel(bool shows);
    bool showsOnlyTerminal() const { return m_showsOnlyTerminal; }
    void setShowsOnlyTerminal(bool only);
    const WorkspaceTabLayout &tabLayout() const { return m_tabLayout; }
    void setTabLayout(const WorkspaceTabLayout &layout);
    const PageLayout &pageLayout() const { return m_pageLayout; }
    void setPageLayout(const PageLayout &layout);
    bool showsMenuBarToday() const { return m_showsMenuBarToday; }
    void setShowsMenuBarToday(bool shows);
    // Whether the Smart Schedule's week list is open, in every card and across launches.
    bool smartScheduleShowsWeek() const { return m_smartScheduleShowsWeek; }
    void setSmartScheduleShowsWeek(bool shows);
    // The Board's page; a stored text other than "tasks" or "scheduled" reads as tasks.
    BoardPage boardPage() const { return m_boardPage; }
    void setBoardPage(BoardPage page);
    // The project last chosen in the Scheduled page's add bar, stored as its upper-case
    // identifier text; none when the stored text is empty or no identifier.
    const std::optional<QUuid> &scheduledAddProject() const { return m_scheduledAddProject; }
    void setScheduledAddProject(const std::optional<QUuid> &projectID);
    // Folder identifier text (upper case) to the desktop ID of the editor last chosen.
    const QMap<QString, QString> &editorChoices() const { return m_editorChoices; }
    void setEditorChoices(const QMap<QString, QString> &choices);
    CodingAgent codingAgent() const { return m_codingAgent; }
    // The code views: whether long lines wrap, how previewable files show, and whether
    // pictures fit their pane (else actual size).
    bool wrapsLongLines() const { return m_wrapsLongLines; }
    void setWrapsLongLines(bool wraps);
    // Whether commit histories list every branch and tag, not just the current branch.
    bool commitsShowAllBranches() const { return m_commitsShowAllBranches; }
    void setCommitsShowAllBranches(bool all);
    PreviewMode codePreviewMode() const { return m_codePreviewMode; }
    void setCodePreviewMode(PreviewMode mode);
    bool imagePreviewFits() const { return m_imagePreviewFits; }
    void setImagePreviewFits(bool fits);
    // Whether diagrams shrink to the page's width (else actual size), on the Diagrams and
    // the Database pages alike.
    bool diagramsFitWidth() const { return m_diagramsFitWidth; }
    void setDiagramsFitWidth(bool fits);
    // Every assignment also raises `refreshGeneration`.
    void setCodingAgent(CodingAgent agent);
    // The desktop ID of the outside terminal application "Open in Terminal" uses.
    const QString &terminalBundleIdentifier() const { return m_terminalBundleIdentifier; }
    void setTerminalBundleIdentifier(const QString &identifier);
    // Every assignment also carries the theme to the terminal views.
    TerminalTheme terminalTheme() const { return m_terminalTheme; }
    void setTerminalTheme(TerminalTheme theme);
    // Newest first, at most 50, one per chat.
    const QList<TrashedChat> &trashedChats() const { return m_trashedChats; }
    void setTrashedChats(const QList<TrashedChat> &chats);

    // The projects the sidebar lists: library order, the status filter, and the search
    // (spaces and tabs trimmed) contained in the name or summary, ignoring case and
    // diacritics.
    QList<Project> visibleProjects() const;
    // The library's project that `selection` names, if any.
    std::optional<Project> selectedProject() const;
    // Shows the tab, or the Dashboard when it is hidden, and leaves terminal-only.
    void showTab(WorkspaceTab tab);
    // A repository's GitHub activity: the cached one while it is under 300 seconds old and
    // `gitHubRefreshGeneration` has not moved on, for the same signed-in accounts; else a
    // new fetch, cached when it succeeds. Fetches in flight are not shared.
    QFuture<GitHubResult<GitHubActivity>> gitHubActivity(const GitHubRepository &repository);
    // The cache key: "owner/name|" and the logins as ["a", "b"].
    static QString gitHubActivityKey(const GitHubRepository &repository, const QStringList &logins);

    // Projects and folders (AppStateProjects.cpp).
    void pickFolder(const FolderPurpose &purpose);
    void beginLocatingFolder(const QUuid &folderID, const QUuid &projectID);
    void folderPicked(const QString &folder, const FolderPurpose &purpose);
    qsizetype addProjects(const QStringList &folders);
    void addFolder(const QString &folder, const QUuid &projectID);
    void confirmMoveIn();
    void removeFolder(const QUuid &folderID, const QUuid &projectID);
    // Starts a forced scan of the project and returns at once.
    void rescan(const QUuid &projectID);
    // Finds the repositories inside the project, scans it and takes the results over;
    // the future finishes when all of it is done.
    QFuture<void> scanInsights(const Project &project, bool force);
    // Watches every project's QUORVEL.md, each through its main folder alone, and takes an
    // edit made there (by a shell, an editor, an agent) over as one of Quorvel's own: into
    // the cached scan and the reminders' notifications, then a forced rescan and, when the
    // file changed, a send to the sync folder. The files follow the library. Called once,
    // after launch.
    void watchProjectFiles();
    // Whether the watches of the files watched now are in place.
    bool projectFilesWatched() const;
    static constexpr double projectFileLatencySeconds = 0.5;

    // Agents and terminals (AppStateAgents.cpp). Every action that types, adds a tab or
    // runs something checks the project's main folder first and alerts when it can't be
    // used. Folder identifiers name a folder of the project; the project's own names its
    // main folder.
    void startAgent(CodingAgent agent, const Project &project);
    // Starts Claude Code (reusing the selected tab whatever its folder), or resumes a
    // session in the folder where it ran; a session text that is not a UUID does nothing.
    void runClaude(const Project &project, const std::optional<QString> &sessionID = std::nullopt);
    // Resumes a Codex session in the folder where it ran.
    void runCodex(const Project &project, const QString &sessionID);
    // Starts the chosen agent on one task, in a new tab of the main folder.
    void chat(const QString &task, QuorvelFile::Section section, const Project &project);
    // Asks Claude Code, in a new tab, to review a pull request.
    void reviewPullRequest(const GitHubActivity::Item &pullRequest, const GitHubRepository &repository,
                           const Project &project);
    // Asks Claude Code to write, or to check and update, the folder's ARCHITECTURE.md.
    void drawDiagrams(const Project &project, const std::optional<ProjectFolder> &folder, bool updating);
    // A new selected tab in the folder (the main folder when none), with nothing typed.
    void newTerminal(const Project &project, const std::optional<ProjectFolder> &folder = std::nullopt);
    // Runs the command in its own run tab, or stages it in `pendingRun` when it asks first.
    void run(const RunCommand &command, const Project &project);
    // Takes the staged run, checks its folders again and runs it.
    void confirmRun();
    void showTerminal(const QUuid &tabID, const Project &project);
    // Starts dictation into the project's selected tab (a new tab when none), or finishes
    // the one running for a tab of this project, typing what was heard.
    void toggleVoiceInput(const Project &project);
    // The folder in which a recorded session ran: the main folder's identifier unless the
    // project has two or more usable folders and the history names another.
    QUuid sessionFolder(const QString &sessionID, const Project &project) const;
    QUuid codexSessionFolder(const QString &sessionID, const Project &project) const;
    // The agents' command lines started in a folder (the main folder when none), with the
    // project's other usable folders as extra directories. `argument` is already quoted
    // for the shell.
    QString claudeCommand(const QString &argument, const Project &project,
                          const std::optional<QUuid> &folderID = std::nullopt) const;
    QString codexCommand(const QString &argument, const Project &project,
                         const std::optional<QUuid> &folderID = std::nullopt) const;
    // Types the line into the project's terminal (see TerminalSessions::run) after the
    // folder check, and shows the panel.
    void typeInTerminal(const QString &commandLine, const Project &project, const std::optional<QUuid> &folderID);
    // The folder check; false after setting its alert.
    bool canUseTerminal(const Project &project);

    // Backups (AppStateBackup.cpp).
    void beginExport();
    // The save panel's answer: the saved file, or an error text (nothing for a cancel).
    void exportFinished(const std::optional<QString> &savedPath, const std::optional<QString> &error = std::nullopt);
    // The chosen backup file; nothing for a cancel.
    void backupPicked(const std::optional<QString> &path);
    void confirmRestore();

    // Project-file actions (AppStateProjectFile.cpp).
    void setStatus(ProjectStatus status, const Project &project);
    void moveTask(const QString &task, QuorvelFile::Section from, QuorvelFile::Section to,
                  const std::optional<QString> &before, const Project &project);
    void keepStatusFileOutOfGit(const Project &project);
    // Asks Claude Code in a terminal to write the project's QUORVEL.md; with the flag, Git
    // is first told to ignore the file on this computer (no terminal when it can't be).
    void setUpQuorvelFile(const Project &project, bool onlyOnThisComputer);

    // Chats in the Trash (AppStateTrash.cpp). The errors are the history's, unchanged.
    static constexpr qsizetype maxTrashedChats = 50;
    Expected<void, ClaudeHistory::DeleteError> moveClaudeSessionToTrash(const ClaudeSession &session,
                                                                        const Project &project);
    Expected<void, ClaudeHistory::PutBackError> putBack(const TrashedChat &chat);
    void forgetChatsGoneFromTrash();
    // Tests: the liveness test of Claude Code's processes.
    void setProcessIsAlive(std::function<bool(qint32)> isAlive) { m_processIsAlive = std::move(isAlive); }

    // Outside applications, shown folders and removal (AppStateOutside.cpp). A failure to
    // open something of a project checks the project's folders again, then alerts.
    // The main folder in the chosen terminal application (the default one when that isn't
    // installed).
    void openTerminal(const Project &project);
    // The editor to offer for a folder (a project's main folder is its `mainFolder()`):
    // the last one chosen for it while installed, else the launcher's suggestion.
    std::optional<EditorApp> suggestedEditor(const ProjectFolder &folder) const;
    std::optional<EditorApp> suggestedEditor(const Project &project) const;
    // Opens the folder in the editor, or in its suggested one when none is given (nothing
    // when no editor is installed); the editor is remembered for the folder when it opened.
    void openInEditor(const ProjectFolder &folder, const Project &project,
                      const std::optional<EditorApp> &editor = std::nullopt);
    // The main folder in T3 Code, at its newest thread when there is one.
    void openInT3Code(const Project &project);
    void openInT3Code(const QUrl &link);
    void openInFileManager(const Project &project);
    void openInFileManager(const ProjectFolder &folder, const Project &project);
    // A web page in the default browser; an alert when the browser can't open it.
    void openWebPage(const QUrl &address);
    void openOnGitHub(const GitHubRepository &repository);
    ProjectFolder shownFolder(const Project &project) const;
    void showFolder(const QUuid &folderID, const Project &project);
    void confirmRemoval();
    void refreshFromMenu();

    // Today (AppStateToday.cpp). The ranking reads only cached facts (TodayRanking).
    QList<Project> todayProjects() const;
    QList<TodayEntry> rankedToday(bool onlyNeedingAttention) const;
    // Gathers the pulses of the Today projects whose main folder is usable, at most
    // `todayProjectsAtOnce` projects at once, each pulse stored as it arrives, then asks
    // for all their unforced scans at once. One load runs at a time for every
    // caller: a call during a load is served by one more load after it, shared by every
    // later call, and its future finishes when that load has ended.
    QFuture<void> loadToday();
    static constexpr qsizetype todayProjectsAtOnce = 8;

    // Automatic planning (SmartScheduleLoop.cpp): whether every task of today's plan is
    // done or gone (false without one), and the loop that, while planning by itself is on,
    // keeps the planned projects scanned and lets the advice store plan when due. The
    // application starts the loop once, at launch.
    bool smartScheduleTodayIsDone() const;
    void runSmartSchedule();
    SmartScheduleLoop *smartScheduleLoop() const { return m_smartScheduleLoop; }

    // The last seven days of each project whose main folder is usable, by project
    // identifier (AppStateWeeks.cpp): commits of every repository of its usable folders
    // once, tasks checked since the project file's last commit before the window, a
    // release, and Claude sessions active in the window. One window start for the whole
    // call; three projects at a time. Never fails: a failure gives a smaller week.
    QFuture<QHash<QUuid, ProjectWeek>> loadWeeks(const QList<Project> &projects);

    // The sync folder (AppStateSync.cpp): builds a snapshot of every Today project and hands
    // them with the overview to the sync service. Does nothing without a service or while it
    // is off. Overlapping calls share one build in flight and one queued after it.
    QFuture<void> sendToIPhone();
    // The snapshots sendToIPhone() sends: one per Today project in library order (a project
    // whose id an earlier one has is left out), after loading Today's pulses and the weeks,
    // from the caches Today fills: the last scan, the pulse's Git state and tag, the week,
    // the first linked repository's GitHub activity while an account is signed in, and the
    // recent agent sessions. Never fails; cancelled only when the state goes first.
    QFuture<QList<ProjectSnapshot>> iPhoneSnapshots();
    // How many snapshot builds sendToIPhone() has started in this run.
    qint64 iPhoneSendBuilds() const { return m_iPhoneSendBuilds; }
    // The project's newest agent sessions for the sync folder: those of Claude Code, then
    // those of Codex, of its usable folders, newest first (Claude Code first on equal times),
    // the first ProjectSnapshot::maxRecentSessions of them, less any that is not a record.
    // The histories are read on the worker pool. Nothing unless commands are allowed.
    QFuture<std::optional<QList<ProjectSnapshot::RecentSession>>> recentSessions(const Project &project);

    // The sync loop, started once the window has painted and running for the life of the
    // state; does nothing without a sync service. Every pass makes the command inbox follow
    // the switches, fetches commands at most once a minute, and, while sync is on, sends
    // Today when nothing was sent yet, when `refreshGeneration` moved, or when
    // iPhoneResendSeconds have passed since the loop's last send. The next pass comes
    // iPhoneSyncPassSeconds after one ends, counted on the boot clock, which runs on during
    // a suspend. An idle pass touches neither the store nor the keyring.
    void runIPhoneSync();
    static constexpr qint64 iPhoneSyncPassSeconds = 10;
    static constexpr qint64 iPhoneFetchSeconds = 60;
    static constexpr qint64 iPhoneResendSeconds = 900;
    // Starts or stops the command inbox as the switches say; called by every loop pass.
    void updatePhoneCommands();
    // Tests: the loop's clock in seconds and the timer of its pauses, before runIPhoneSync();
    // by default the boot clock and a BootClockTimer.
    void setIPhoneSyncClock(std::function<double()> seconds, std::unique_ptr<DebounceTimer> timer);
    // The commands from the sync folder handled in this run, newest first, at most 10.
    const QList<PhoneCommandLogEntry> &phoneCommandLog() const { return m_phoneCommandLog; }
    static constexpr qsizetype phoneCommandLogLength = 10;

    // Commands from the sync folder (AppStatePhoneCommands.cpp): names the command, decides
    // it by the rules against this moment's Today, agents and switches, carries the decision
    // out and writes one log entry. Waits only to gather a project's sessions for a resume,
    // for the forced rescan of addTask and snoozeReminder, and for the send after addTask.
    QFuture<void> handle(const PhoneCommand &command);
    // The messages waiting for a busy agent.
    const PhoneMessageQueue &phoneMessages() const { return m_phoneMessages; }

    // The agents for the sync folder (AppStateClaudes.cpp), after every change of an agent's
    // state in the tabs: delivers waiting messages, rescans projects of finished agents,
    // advances the scheduled tasks, and, while commands are allowed, sends the agents of
    // Today's projects and raises done and needs-you alerts while the user is away. Emits
    // claudesChanged at its end.
    void onClaudesChanged();
    // The agent snapshots of the latest pass in which commands were allowed, by session id.
    const QHash<QString, ClaudeSnapshot> &sentClaudes() const { return m_sentClaudes; }
    // The sessions whose needs-you alert waits out its delay.
    QStringList pendingQuestionAlerts() const { return m_pendingQuestionAlerts.keys(); }
    // Tests: whether the user is away (UserPresence::isAway by default), and the delay of a
    // needs-you alert (ClaudeAlertRules::questionDelay by default).
    void setUserPresence(std::function<bool()> isAway) { m_isAway = std::move(isAway); }
    void setQuestionAlertDelay(std::chrono::milliseconds delay) { m_questionAlertDelay = delay; }

    // The running command inbox (AppStatePhoneInbox.cpp); none while commands are off.
    PhoneCommandInbox *phoneInbox() const { return m_phoneInbox.get(); }
    // Where the inbox's state file lives: "PhoneCommandInbox.json" beside the library
    // file; nothing when the data folder is unknown.
    static std::optional<QString> phoneInboxStateFile();

    // Planned tasks (AppStatePlannedTasks.cpp). A task's project: by identifier when the item
    // has one (no fallback to the name), else the first project of that name.
    std::optional<Project> project(const ClaudeAdvice::ScheduleItem &item) const;
    // Where the task stands in its project's QUORVEL.md as last scanned; open when the
    // project, its scan or its file is missing.
    ScheduleTaskState taskState(const ClaudeAdvice::ScheduleItem &item) const;

    // Scheduled tasks (AppStateTasks.cpp). Each task of the plan runs as a coding-agent
    // session in a new tab of its project, typed into the tab's login shell; at most one busy
    // run per project, and waiting tasks start by themselves up to TaskRunRules::maxRunning
    // busy runs. A task that cannot start gets its problem in the runner, never an alert.
    // The status the task shows now, from its project file, the runner and its tab.
    TaskRunStatus runStatus(const ClaudeAdvice::ScheduleItem &item) const;
    // Starts the task at once when its project is free (whatever the number of runs), else
    // puts it at the front of the line.
    void startTask(const ClaudeAdvice::ScheduleItem &item);
    // Queues the items that are not started, ended or stopped, then advances.
    void startAllTasks(const QList<ClaudeAdvice::ScheduleItem> &items);
    // Takes the task out of the line; a run's tab is closed and the task marked stopped.
    void stopTask(const ClaudeAdvice::ScheduleItem &item);
    // Empties the line and stops every running run.
    void stopAllTasks();
    // Brings the run's tab to the front in its project's workspace, while it is open.
    void showTask(const ClaudeAdvice::ScheduleItem &item);
    bool hasOpenTerminal(const ClaudeAdvice::ScheduleItem &item) const;
    void removeFromLine(const ClaudeAdvice::ScheduleItem &item);
    // The projects of busy runs and of agents started by hand that work or wait for the user.
    QSet<QUuid> busyProjects() const;
    // Drops finished and unusable entries from the line and starts the next waiting tasks.
    // Also called at every change of an agent's state in a tab.
    void advanceTasks();
    // Adds the text under Next in the project's QUORVEL.md and to the plan (today's list or
    // the week's); the future gives the text to show when that failed, nothing on success.
    QFuture<std::optional<QString>> addScheduledTask(const QString &text, const Project &project, bool today);
    // The terminal layer of the runner: the terminal sessions unless one was set on the
    // runner before.
    TaskTerminals &taskTerminals() const;

    // Reminders (AppStateReminders.cpp). Every edit is written into the project's
    // QUORVEL.md, shows at once in the cached scan and the project's notifications, and is
    // followed by a forced rescan and then a send to the sync folder. A project folder that
    // is missing, not a folder or unreadable stops an edit without a message (the
    // notifications' answers say it).
    // Installs the answers of the reminders' notifications; called once at start-up.
    void setUpReminders();
    // What those answers do, each holding the state weakly: Done, In 1 hour and Send to
    // Claude (which alert and open the project when its folder can't be used), and Open
    // (the main window on the project's Dashboard).
    struct ReminderAnswers {
        std::function<void(const QUuid &projectID, const QString &key)> onDone, onSnooze, onSendToClaude;
        std::function<void(const QUuid &projectID)> onOpen;
    };
    ReminderAnswers reminderAnswers();
    // Brings the project's notifications in line with its cached reminders.
    void remindersChanged(const Project &project);
    bool addReminder(const Reminder &reminder, const Project &project);
    // Removes the reminder: both Done and Delete.
    bool reminderDone(const QString &key, const QUuid &projectID);
    bool reschedule(const QString &key, const QDateTime &date, const Project &project);
    // Moves the cached reminder to an hour past the later of its time and now.
    void snoozeReminder(const QString &key, const QUuid &projectID);
    // Takes the reminder out of the file, then types Claude Code with its text into a new
    // selected tab of the main folder; true when Claude was started. A text that cannot be
    // a prompt is refused, with an alert only when `bringToFront`.
    bool startClaude(const QString &key, const QUuid &projectID, bool bringToFront);
    // Rescans the projects whose agent went from working to ready or needing the user since
    // the last call, so reminders the agent wrote get scheduled.
    void rescanProjectsOfFinishedClaudes(const QList<RunningClaude> &runningClaudes);

    // Unsaved edits of the Code tab, by file path (AppStateQuit.cpp). In memory only.
    const QHash<QString, CodeDraft> &codeDrafts() const { return m_codeDrafts; }
    void setCodeDrafts(const QHash<QString, CodeDraft> &drafts);
    // Writes the file's draft and drops it; the draft stays when the save fails (`gone`
    // when the file has none).
    Expected<FileVersion, SaveFailure> saveCodeDraft(const QString &path, bool overwrite);

    // Quitting (AppStateQuit.cpp): whether the application may end now. With drafts it
    // asks whether to save them (answered through the quit prompter) and, on "Save", saves
    // each; any failure is listed in a second alert and keeps the application running.
    bool confirmQuit();
    // Whether the user lets the coding agents at work end with the application: while an
    // agent in a tab is working or needs the user, asks once, naming each ("Quit", the
    // default, or "Cancel"), through the quit prompter; true at once otherwise. Only the
    // user's own quit asks it: a logout or a signal ends the agents without a question.
    bool confirmEndingAgents();

    // An alert of the quit questions. `buttons` are the question's choices in order: the
    // one that goes on ("Save", "Quit"; accepts, the default), "Cancel" (Escape) and, for
    // the drafts, "Don’t Save" (destructive); empty for a notice with a single OK button.
    struct QuitAlert {
        QString text;
        QString informativeText;
        QStringList buttons;
    };
    // Shows the alert modally and gives the index of the button pressed (0 for the first),
    // or -1 when it was closed otherwise. The default shows message boxes.
    using QuitPrompter = std::function<int(const QuitAlert &alert)>;
    // Tests: answers the quit question without a display; an empty prompter restores the
    // message boxes.
    void setQuitPrompter(QuitPrompter prompter) { m_quitPrompter = std::move(prompter); }

    // Tests: the clock, the folder chooser and the worker pool.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    void setRepositorySearch(RepositorySearch search) { m_repositorySearch = std::move(search); }
    QThreadPool &workers() const { return *m_workers; }

signals:
    void phoneCommandLogChanged();
    void selectionChanged();
    void settingsTabChanged();
    void alertChanged();
    void pendingRemovalChanged();
    void pendingRunChanged();
    void exportingChanged();
    void exportDocumentChanged();
    void importingBackupChanged();
    void pendingRestoreChanged();
    void sidebarSearchChanged();
    void sidebarStatusFilterChanged();
    void refreshGenerationChanged();
    void codeFileToOpenChanged();
    void chatToOpenChanged();
    void shownFoldersChanged();
    void gitHubRefreshGenerationChanged();
    void pendingMoveInChanged();
    void showsClaudeProjectsChanged();
    void todayPulsesChanged();
    void workspaceTabChanged();
    void gitSectionChanged();
    void showsTerminalPanelChanged();
    void showsOnlyTerminalChanged();
    void tabLayoutChanged();
    void pageLayoutChanged();
    void showsMenuBarTodayChanged();
    void smartScheduleShowsWeekChanged();
    void boardPageChanged();
    void scheduledAddProjectChanged();
    void editorChoicesChanged();
    void codingAgentChanged();
    void trashedChatsChanged();
    void terminalBundleIdentifierChanged();
    void terminalThemeChanged();
    void gitHubChanged();
    // The agents in the terminal tabs changed, or a tab stopped (once for several tabs
    // closed together).
    void claudesChanged();
    void wrapsLongLinesChanged();
    void commitsShowAllBranchesChanged();
    void codePreviewModeChanged();
    void imagePreviewFitsChanged();
    void diagramsFitWidthChanged();
    void codeDraftsChanged();

private:
    // Stores a new value and emits the change signal, only when the value differs.
    template<typename T> void change(T &member, const T &value, void (AppState::*changed)())
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
    }

    void readSettings();
    // Commands from the sync folder: one log entry, newest first, the eleventh dropped.
    void logPhoneCommand(const QString &summary, const QString &outcome, bool ran);
    // The agents for the sync folder (AppStateClaudes.cpp).
    std::optional<QString> claudeTitle(const QString &sessionID, CodingAgent agent, const Project &project);
    void alert(ClaudeAlert::Kind kind, const QString &sessionID);
    void sendAlert(ClaudeAlert::Kind kind, const QString &sessionID);
    // The sync folder (AppStateSync.cpp): one build and send, calling `end` once it is over;
    // the snapshot builds, and the loop's passes.
    void sendIPhoneSnapshots(std::function<void()> end);
    struct IPhoneSnapshotBuild;
    void buildIPhoneSnapshot(const std::shared_ptr<IPhoneSnapshotBuild> &build);
    void passIPhoneSync();
    void setTodayPulse(const QUuid &projectID, const TodayPulse &pulse);
    struct TodayLoad;
    void startTodayLoad(RunCoalescer::End end);
    void loadTodayProject(const std::shared_ptr<TodayLoad> &load, const Project &project);
    void todayProjectLoaded(const std::shared_ptr<TodayLoad> &load, const QUuid &projectID, const TodayPulse &pulse);
    void scanTodayProjects(const std::shared_ptr<TodayLoad> &load);
    void todayLoadEnded(const std::shared_ptr<TodayLoad> &load);
    struct InsideSearch;
    QFuture<Project> findInsideRepositories(const Project &project);
    void linkInsideFolders(const std::shared_ptr<InsideSearch> &search);
    // Takes a finished scan's status, name and reminders over.
    void takeScanOver(const QUuid &id, const Project &scanned);
    // The project files' watch: made again when the set of files changes; a change read.
    void followProjectFiles();
    void projectFilesChanged(const QStringList &files);
    void takeOutsideEdit(const QUuid &projectID, const std::optional<QuorvelFile> &file);
    // Has Git ignore the project file here; false after setting the alert.
    QFuture<bool> keepOutOfGit(const Project &project);
    // The folder check of every action that types into a terminal or runs something.
    bool isFolderUsable(const QUuid &projectID) const;
    // Scheduled tasks: the item's project exists and its main folder is usable; a launch
    // (a new tab and the agent typed into it, or the problem); the runner's loop and one
    // pass of it.
    bool hasUsableProject(const ClaudeAdvice::ScheduleItem &item) const;
    void launch(const ClaudeAdvice::ScheduleItem &item);
    void keepAdvancingTasks();
    void passTaskLoop();
    void rescanTaskProjects(QList<QUuid> projectIDs);
    // Reminders: one file edit with its failure title; a notification's answer for a
    // project whose folder can't be used (the alert, then the project opened); Open.
    bool changeReminders(const Project &project, const QString &failure,
                         const std::function<Expected<QuorvelFile, QuorvelFileOnDisk::Error>()> &edit);
    bool reminderFolderUsable(const QUuid &projectID);
    void openReminderProject(const QUuid &projectID);
    // The library's current copy of the project, else the one given.
    Project currentProject(const Project &project) const;
    // The agents' extra directories when started in the folder: the project's other usable
    // folders that lie neither in it nor in another of them.
    QStringList extraDirectories(const Project &project, const std::optional<QUuid> &folderID) const;
    // The folder a run command runs in, or nothing after an alert.
    std::optional<QUuid> runFolder(const RunCommand &command, const Project &project);
    // The alert for an unusable folder: where to find it, or why it cannot be opened.
    void alertUnusableFolder(const QUuid &folderID, const QString &folder);
    void alertMissingFolder(const ProjectFolder &folder);
    // A launcher failure for a project: its folders checked again, then the alert.
    void launchFailed(const LaunchError &error, const std::optional<QUuid> &projectID);
    static void defaultFolderChooser(const FolderPurpose &purpose, std::function<void(const QString &)> chosen);

    ProjectLibrary *m_library;
    GitHubAccounts *m_gitHub;
    ICloudSync *m_iPhoneSync;
    LocalCloudDatabase *m_syncDatabase;
    QList<PhoneCommandLogEntry> m_phoneCommandLog;
    PhoneMessageQueue m_phoneMessages;
    std::unique_ptr<PhoneCommandInbox> m_phoneInbox;
    QHash<QString, ClaudeSnapshot> m_sentClaudes;
    // One single-shot timer per session, owned by the state.
    QHash<QString, QTimer *> m_pendingQuestionAlerts;
    // Titles found for sessions; grows for the life of the process.
    QHash<QString, QString> m_claudeTitles;
    // Sessions whose title is being looked up off the GUI thread: one lookup per session at
    // a time.
    QSet<QString> m_claudeTitleLookups;
    std::function<bool()> m_isAway;
    std::chrono::milliseconds m_questionAlertDelay;
    // Sends to the sync folder: one at a time, one queued behind it.
    std::unique_ptr<RunCoalescer> m_iPhoneSends;
    qint64 m_iPhoneSendBuilds = 0;
    // The sync loop's state, on its clock's seconds.
    struct IPhoneSyncLoop {
        std::function<double()> seconds;
        std::unique_ptr<DebounceTimer> timer;
        bool running = false;
        double lastFetch = 0;
        double lastSend = 0;
        bool nothingSent = true;
        qint64 lastSentGeneration = 0;
    };
    IPhoneSyncLoop m_iPhoneSyncLoop;
    std::shared_ptr<GitInspecting> m_git;
    // The same inspector, its runs on the Git pool.
    AsyncGit m_asyncGit;
    ClaudeHistory *m_claudeHistory;
    CodexHistory *m_codexHistory;
    std::unique_ptr<ProjectLauncher> m_ownLauncher;
    ProjectLauncher *m_launcher;
    Settings *m_defaults;
    std::unique_ptr<QThreadPool> m_workers;
    TerminalSessions *m_terminals;
    VoiceInput *m_voice;
    TaskRunner *m_taskRunner;
    InsightsStore *m_insights;
    AppUpdater *m_updater;
    std::shared_ptr<ProcessRunning> m_claudeRunner;
    ClaudeAdviceStore *m_advice;
    ClaudeUsageStore *m_claudeUsage;
    std::unique_ptr<AdviceContext> m_adviceContext;
    ReminderNotifications *m_reminderNotifications;

    std::optional<SidebarItem> m_selection;
    SettingsTab m_settingsTab = SettingsTab::general;
    std::optional<AlertContent> m_alert;
    std::optional<Project> m_pendingRemoval;
    std::optional<PendingRun> m_pendingRun;
    bool m_isExporting = false;
    std::optional<LibraryBackup> m_exportDocument;
    bool m_isImportingBackup = false;
    std::optional<PendingRestore> m_pendingRestore;
    QString m_sidebarSearch;
    std::optional<ProjectStatus> m_sidebarStatusFilter;
    qint64 m_refreshGeneration = 0;
    std::optional<QString> m_codeFileToOpen;
    std::optional<QString> m_chatToOpen;
    QHash<QUuid, QUuid> m_shownFolders;
    qint64 m_gitHubRefreshGeneration = 0;
    std::optional<PendingMoveIn> m_pendingMoveIn;
    bool m_showsClaudeProjects = false;
    QHash<QUuid, TodayPulse> m_todayPulses;
    // Today's loads: whether one runs, the promise of the one queued behind it, the number
    // of the newest begun, and the load each stored pulse came from.
    std::unique_ptr<RunCoalescer> m_todayLoads;
    quint64 m_todayLoadGeneration = 0;
    QHash<QUuid, quint64> m_todayPulseGenerations;
    SmartScheduleLoop *m_smartScheduleLoop = nullptr;
    // Watches every project's QUORVEL.md once watchProjectFiles() ran (a child of the state).
    FolderWatcher *m_projectFileWatch = nullptr;
    QStringList m_watchedProjectFiles;

    WorkspaceTab m_workspaceTab = WorkspaceTab::overview;
    GitSection m_gitSection = GitSection::commits;
    bool m_showsTerminalPanel = true;
    bool m_showsOnlyTerminal = false;
    WorkspaceTabLayout m_tabLayout;
    PageLayout m_pageLayout;
    bool m_showsMenuBarToday = true;
    bool m_smartScheduleShowsWeek = false;
    BoardPage m_boardPage = BoardPage::tasks;
    std::optional<QUuid> m_scheduledAddProject;
    QMap<QString, QString> m_editorChoices;
    CodingAgent m_codingAgent;
    bool m_wrapsLongLines = true;
    bool m_commitsShowAllBranches = true;
    PreviewMode m_codePreviewMode = PreviewMode::preview;
    bool m_imagePreviewFits = true;
    bool m_diagramsFitWidth = true;
    QHash<QString, CodeDraft> m_codeDrafts;
    QuitPrompter m_quitPrompter;
    QString m_terminalBundleIdentifier;
    TerminalTheme m_terminalTheme = TerminalTheme::quorvel;
    QList<TrashedChat> m_trashedChats;
    std::function<bool(qint32)> m_processIsAlive = &ClaudeHistory::processIsAlive;
    // Each running agent's activity at the last rescanProjectsOfFinishedClaudes, by tab.
    QHash<QUuid, ClaudeActivity> m_lastClaudeActivity;
    struct CachedActivity {
        GitHubActivity activity;
        qint64 generation = 0;
    };
    QHash<QString, CachedActivity> m_gitHubActivityCache;

    Clock m_clock;
    FolderChooser m_folderChooser;
    RepositorySearch m_repositorySearch = &RepositoryFinder::search;
};

} // namespace quorvel
