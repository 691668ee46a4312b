#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvel {

class ActivationServer;
class AppCommands;
class AppDelegate;
class AppState;
class ClaudeHistory;
class FreedesktopNotificationCenter;
class CodexHistory;
class GitHubAccounts;
class ContentView;
class GitInspecting;
class ICloudSync;
class LocalCloudDatabase;
class MainWindow;
class ProcessRunning;
class ProjectLauncher;
class ProjectLibrary;
class Settings;
class SettingsView;
class TerminalSessions;
class TrayToday;

// The windowed application: builds the services in their order and hands them to
// AppState, starts the launch work, installs the quit question and the end-of-process
// work (the library saved at once, then every terminal closed), and makes the main
// window, its menus, the tray's Today and, when asked, Settings and About. One per
// process, on the GUI thread, after the QApplication exists.
class QuorvelApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The activation socket this process listens on (it holds the instance lock);
        // absent when it runs without one.
        std::optional<QString> activationSocket;
        // Whether the desktop shows a system tray; absent asks Qt.
        std::optional<bool> hasSystemTray;
        // Whether this process holds the instance lock: only then does it prepare the
        // agents' hooks folder, which clears the events files of an earlier run.
        bool holdsInstanceLock = false;
    };

    explicit QuorvelApp(const Options &options, QObject *parent = nullptr);
    ~QuorvelApp() override;

    AppDelegate &appDelegate() const { return *m_delegate; }
    AppState &state() const { return *m_state; }
    ProjectLibrary &library() const { return *m_library; }
    MainWindow &mainWindow() const { return *m_window; }
    // Made once the window was first painted.
    TrayToday *tray() const { return m_tray; }
    AppCommands &commands() const { return *m_commands; }

    // Shows the main window (the reopen hook); `token` is a launcher's activation token.
    void showMainWindow(const QByteArray &token = {});
    // The one way the user quits: asks whether the agents at work may end and whether the
    // application may end (unsaved edits), then ends it.
    void requestQuit();
    // Ends the event loop, and so the application, whatever windows are open; no window is
    // asked whether it may close. The session's signals end the application this way too.
    static void endEventLoop();
    // Opens the Settings window on the tab the state holds, or brings it to the front.
    SettingsView *openSettings();

    // The work done when the application ends, however it ends: every `claude` request still
    // going is ended, so none runs on after Quorvel; the library is written at once, and only
    // then is every terminal tab closed (the agents' owners hear of it once), so that nothing
    // a closing tab sets off can keep the library from being saved.
    static void endRun(ProcessRunning &claudeRunner, ProjectLibrary &library, TerminalSessions &terminals);

    // On a desktop's display, opens the connection to the session bus on another thread: the
    // main window's menu bar asks the bus whether the desktop shows menus in its panel, and
    // accessibility talks over it, both before the first paint, so the window would wait for
    // the handshake. Call once the application object exists.
    static void connectSessionBusEarly();

    // The record store of the sync folder and the sync service over it, both absent when
    // the settings name no sync folder. Making them touches no file and no keyring.
    struct Sync {
        std::unique_ptr<LocalCloudDatabase> database;
        std::unique_ptr<ICloudSync> service;
    };
    // `settings` must outlive what is made.
    static Sync makeSync(Settings &settings);

private:
    bool hasSystemTray() const;
    void makeGitHubAccounts();

    Options m_options;
    AppDelegate *m_delegate;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ProjectLibrary> m_library;
    std::shared_ptr<GitInspecting> m_git;
    std::unique_ptr<ClaudeHistory> m_claudeHistory;
    std::unique_ptr<CodexHistory> m_codexHistory;
    std::unique_ptr<ProjectLauncher> m_launcher;
    // Outlives the state, whose reminders use it.
    std::unique_ptr<FreedesktopNotificationCenter> m_notifications;
    // Outlives the state, which holds the service.
    Sync m_sync;
    std::unique_ptr<AppState> m_state;
    QNetworkAccessManager *m_gitHubSession = nullptr;
    std::unique_ptr<GitHubAccounts> m_gitHub;
    std::unique_ptr<MainWindow> m_window;
    AppCommands *m_commands = nullptr;
    TrayToday *m_tray = nullptr;
    ActivationServer *m_activation = nullptr;
    QPointer<SettingsView> m_settingsView;
};

} // namespace quorvel
