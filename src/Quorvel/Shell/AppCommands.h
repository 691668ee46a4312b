#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quorvel {

class AppState;

// The menus the application adds to the main window. File: Add Project Folder…, Add
// Projects from Claude Code…, Import Backup…, Export Backup…, Settings…, Quit; Help:
// Check for Updates… (only when the build offers updates, enabled while a check can
// start) and About Quorvel. Shortcuts follow the key table, also as the focus moves into
// and out of a terminal. GUI thread.
class AppCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showSettings;
        std::function<void()> showAbout;
        std::function<void()> requestQuit;
    };

    AppCommands(QMenuBar *menuBar, AppState &state, Actions actions, QObject *parent = nullptr);

    QMenu *fileMenu() const { return m_file; }
    QMenu *helpMenu() const { return m_help; }
    // Absent when the build offers no updates.
    QAction *checkForUpdates() const { return m_checkForUpdates; }

private:
    void updateShortcuts();

    AppState &m_state;
    QMenu *m_file;
    QMenu *m_help;
    QAction *m_addProjectFolder;
    QAction *m_exportBackup;
    QAction *m_settings;
    QAction *m_quit;
    QAction *m_checkForUpdates = nullptr;
};

} // namespace quorvel
