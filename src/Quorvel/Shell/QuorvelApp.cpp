#include "Quorvel/Shell/QuorvelApp.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/BuildValues.h"
#include "Quorvel/GitHub/GitHubAppSettings.h"
#include "Quorvel/Main/ContentView.h"
#include "Quorvel/Settings/SettingsView.h"
#include "Quorvel/Shell/AboutPanel.h"
#include "Quorvel/Shell/AppCommands.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Shell/MainWindow.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "Quorvel/Tray/TrayToday.h"
#include "Quorvel/Update/AppUpdater.h"
#include "Quorvel/Update/UpdateWindows.h"
#include "Quorvel/Update/Updater.h"
#include "Quorvel/Workspace/ProjectCommands.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/App/InstanceLock.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/GitHub/URLSessionHTTPClient.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelCore/Terminal/TerminalPaste.h"
#include "QuorvelShared/Foundation/HomeFolder.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace quorvel {

namespace {

// With QUORVEL_TRACE_STARTUP set, the moment of the main window's first paint on the
// monotonic clock, for benchmarks that started the process.
void traceFirstPaint()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "quorvel: first paint at %lld ns\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

} // namespace

QuorvelApp::QuorvelApp(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_delegate(new AppDelegate(this)), m_settings(std::make_unique<Settings>())
{
    // The library, with its file when the data folder can be found.
    std::optional<LibraryStorage> storage;
    if (const auto file = LibraryStorage::defaultFileURL())
        storage.emplace(*file);
    const bool hasStorage = storage.has_value();
    m_library = std::make_unique<ProjectLibrary>(std::move(storage), FolderLocator {}, ProjectLibrary::defaultSaveDelay);
    if (!hasStorage)
        m_library->setStorageProblem(
            QStringLiteral("Quorvel couldn’t find its Application Support folder, so changes won’t be saved."));

    m_git = std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);
    m_launcher = AppState::desktopLauncher();

    // The agents' histories; nothing is read until asked.
    m_claudeHistory = std::make_unique<ClaudeHistory>(homeFolder() + QStringLiteral("/.claude/projects"));
    m_codexHistory = std::make_unique<CodexHistory>(homeFolder() + QStringLiteral("/.codex"));

    AppState::Services services;
    services.library = m_library.get();
    services.git = m_git;
    services.claudeHistory = m_claudeHistory.get();
    services.codexHistory = m_codexHistory.get();
    services.launcher = m_launcher.get();
    // Only the copy that holds the instance lock may clear the events files of the hooks
    // folder: a second copy would clear those of the running one.
    if (m_options.holdsInstanceLock)
        services.hooksFolder = ClaudeHooks::prepareHooksFolder();
    services.defaults = m_settings.get();
    // The reminders' notifications, kept in the data folder; nothing reaches the
    // notification server before the first paint (start() below).
    FreedesktopNotificationCenter::Options notificationOptions;
    notificationOptions.appID = QStringLiteral(QUORVEL_APP_ID);
    if (const auto folder = LibraryStorage::dataFolder())
        notificationOptions.dataFolder = *folder;
    m_notifications = std::make_unique<FreedesktopNotificationCenter>(std::move(notificationOptions));
    services.notifications = m_notifications.get();
    // The sync folder's service, only when the settings name a folder; its store is first
    // touched after the first paint.
    m_sync = makeSync(*m_settings);
    services.iPhoneSync = m_sync.service.get();
    services.syncDatabase = m_sync.database.get();
    m_state = std::make_unique<AppState>(services);
    // The answers of the reminders' notifications go to the state from the start.
    m_state->setUpReminders();
    // Automatic planning runs for the life of the process, its first cycle at once.
    m_state->runSmartSchedule();

    // Pictures pasted into terminals more than a week ago, deleted in the background.
    QThreadPool::globalInstance()->start([now = QDateTime::currentDateTimeUtc()] {
        if (const auto folder = TerminalPaste::imagesFolder())
            TerminalPaste::deleteOldPastedImages(*folder, now);
    });

    // The quit question holds the state weakly, like every process-wide hook.
    QPointer<AppState> state(m_state.get());
    m_delegate->confirmQuit = [state] { return state ? state->confirmQuit() : true; };
    // A change in the sync folder's records: the running command inbox reads it.
    m_delegate->onRemoteNotification = [state] {
        if (state && state->phoneInbox())
            state->phoneInbox()->fetchChanges();
    };
    m_delegate->openSettings = [this] { openSettings(); };

    ProjectLibrary *library = m_library.get();
    TerminalSessions *terminals = &m_state->terminals();
    ProcessRunning *claudeRunner = &m_state->claudeRunner();
    connect(qApp, &QCoreApplication::aboutToQuit, library,
            [claudeRunner, library, terminals] { endRun(*claudeRunner, *library, *terminals); });
    // A logout asks the same question as a quit.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (manager.allowsInteraction() && !m_delegate->applicationShouldTerminate())
            manager.cancel();
    });

    m_window = std::make_unique<MainWindow>();
    m_window->keepGeometryIn(*m_settings);
    m_window->setCentralWidget(new ContentView(*m_state, m_window.get()));
    m_commands = new AppCommands(m_window->menuBar(), *m_state,
                                 {[this] { openSettings(); }, [] { AboutPanel::show(); }, [this] { requestQuit(); }},
                                 this);
    new ProjectCommands(m_window->menuBar(), m_window.get(), *m_state, this);
    connect(m_window.get(), &MainWindow::shown, this, [this] {
        m_delegate->showMainWindow = [this] { showMainWindow(); };
    });
    if (qEnvironmentVariableIsSet("QUORVEL_TRACE_STARTUP"))
        connect(m_window.get(), &MainWindow::firstPainted, this, &traceFirstPaint);
    // The GitHub accounts are read from the keyring, and whether the desktop shows a tray is
    // asked over D-Bus: both may wait for another process, so both come after the window is
    // on the screen.
    connect(
        m_window.get(), &MainWindow::firstPainted, this,
        [this] {
            QTimer::singleShot(0, this, [this] {
                // The window has been shown by now, so the hook that raises it for a
                // notification's answer is in place before any answer can come.
                m_notifications->start();
                makeGitHubAccounts();
                // The sync folder: a switch-off that failed in an earlier run is retried,
                // and the loop that keeps the folder current starts.
                if (m_sync.service)
                    m_sync.service->retryPendingDeletion();
                m_state->runIPhoneSync();
                // Every project's QUORVEL.md, so that what a shell, an editor or an agent
                // writes there notifies and shows without the window being activated.
                m_state->watchProjectFiles();
                m_tray = new TrayToday(
                    *m_state, {[this] { showMainWindow(); }, [this] { openSettings(); }, [this] { requestQuit(); }},
                    [this] { return hasSystemTray(); }, this);
            });
        },
        Qt::SingleShotConnection);

    if (Updater *updater = m_state->updater().controller()) {
        new UpdateWindows(*updater, m_window.get(), this);
        updater->start();
    }

    if (m_options.activationSocket) {
        m_activation = new ActivationServer(*m_options.activationSocket, this);
        connect(m_activation, &ActivationServer::activationRequested, this, [this](const QByteArray &token) {
            if (qEnvironmentVariableIsSet("QUORVEL_TRACE_STARTUP")) {
                std::fputs("quorvel: activated\n", stderr);
                std::fflush(stderr);
            }
            // A reopen before the window was ever shown shows it anyway.
            if (m_delegate->showMainWindow)
                showMainWindow(token);
            else
                m_window->bringToFront(token);
        });
        if (!m_activation->isListening())
            std::fprintf(stderr, "quorvel: no activation socket: %s\n", qPrintable(m_activation->errorText()));
    }
    m_window->show();
    m_window->centralWidget()->setFocus();
}

QuorvelApp::~QuorvelApp()
{
    // Everything that shows the state goes before the state and its services.
    delete m_settingsView;
    delete m_tray;
    delete m_commands;
    delete m_activation;
    m_window.reset();
    m_state->setGitHub(nullptr);
}

QuorvelApp::Sync QuorvelApp::makeSync(Settings &settings)
{
    Sync sync;
    const ICloudEntitlements entitlements(QString::fromLatin1(build::appID), settings);
    const std::optional<QString> folder = entitlements.container();
    if (!folder)
        return sync;
    sync.database = std::make_unique<LocalCloudDatabase>(*folder, entitlements.containerID());
    sync.service = std::make_unique<ICloudSync>(*sync.database, settings);
    return sync;
}

void QuorvelApp::makeGitHubAccounts()
{
    if (m_gitHub)
        return;
    // No cookies, cache or credentials kept on disk; the desktop's proxy settings hold.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_gitHubSession = new QNetworkAccessManager(this);
    m_gitHub = std::make_unique<GitHubAccounts>(
        gitHubAppSettings::configuration(), std::make_shared<URLSessionHTTPClient>(m_gitHubSession),
        std::make_shared<KeychainCredentialStore>(QString::fromLatin1(gitHubAppSettings::keyringService),
                                                  QString::fromLatin1(gitHubAppSettings::keyringAccount)));
    m_state->setGitHub(m_gitHub.get());
}

void QuorvelApp::connectSessionBusEarly()
{
    // Offscreen nothing asks the bus before the first paint.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}

bool QuorvelApp::hasSystemTray() const
{
    return m_options.hasSystemTray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void QuorvelApp::showMainWindow(const QByteArray &token)
{
    m_window->bringToFront(token);
}

void QuorvelApp::requestQuit()
{
    // The agents at work are asked about here only: the session's end (a logout, a signal)
    // ends them without a question.
    if (m_state->confirmEndingAgents() && m_delegate->applicationShouldTerminate())
        endEventLoop();
}

void QuorvelApp::endEventLoop()
{
    // Not QCoreApplication::quit(): that first asks every window to close and lets any that
    // stays shown cancel the quit. The main window answers a close by hiding, which stops Qt
    // from closing the rest, so the icon a system tray docked, still shown, would keep the
    // application running whenever Qt happened to ask the main window first. Whether the
    // application may end is this application's own question, asked before.
    QCoreApplication::exit(0);
}

void QuorvelApp::endRun(ProcessRunning &claudeRunner, ProjectLibrary &library, TerminalSessions &terminals)
{
    claudeRunner.endRuns();
    library.saveNow();
    terminals.closeAll();
}

SettingsView *QuorvelApp::openSettings()
{
    if (!m_settingsView) {
        m_settingsView = new SettingsView(*m_state, {[this] { return hasSystemTray(); }});
        m_settingsView->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_settingsView->show();
    m_settingsView->raise();
    m_settingsView->activateWindow();
    return m_settingsView;
}

} // namespace quorvel
