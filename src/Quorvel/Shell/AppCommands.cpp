/*
 * Fills the File and Help menus and ties each item to AppState, to the updater or to one of the
 * functions the caller passes in. The constructor makes the actions first, then follows the focus,
 * since updateShortcuts writes to four of them. From then on each focus change sets their
 * shortcuts anew from the key table.
 */
#include "Quorvel/Shell/AppCommands.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Update/AppUpdater.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace quorvel {

AppCommands::AppCommands(QMenuBar *menuBar, AppState &state, Actions actions, QObject *parent)
    : QObject(parent), m_state(state)
{
    m_file = menuBar->addMenu(QStringLiteral("&File"));
    m_addProjectFolder = m_file->addAction(QStringLiteral("Add Project Folder…"), this,
                                           [this] { m_state.pickFolder(FolderPurpose::addProject()); });
    m_file->addAction(QStringLiteral("Add Projects from Claude Code…"), this,
                      [this] { m_state.setShowsClaudeProjects(true); });
    m_file->addSeparator();
    m_file->addAction(QStringLiteral("Import Backup…"), this, [this] { m_state.setImportingBackup(true); });
    m_exportBackup = m_file->addAction(QStringLiteral("Export Backup…"), this, [this] { m_state.beginExport(); });
    m_file->addSeparator();
    // The connection keeps its own copy of the function, so it works after the actions argument is
    // gone.
    m_settings = m_file->addAction(QStringLiteral("Settings…"), this, actions.showSettings);
    m_settings->setMenuRole(QAction::PreferencesRole);
    m_file->addSeparator();
    m_quit = m_file->addAction(QStringLiteral("Quit"), this, actions.requestQuit);
    m_quit->setMenuRole(QAction::QuitRole);

    m_help = menuBar->addMenu(QStringLiteral("&Help"));
    AppUpdater &updater = m_state.updater();
    // Without a controller the item isn't made and m_checkForUpdates stays null.
    if (updater.controller()) {
        m_checkForUpdates =
            m_help->addAction(QStringLiteral("Check for Updates…"), &updater, &AppUpdater::checkForUpdates);
        m_checkForUpdates->setEnabled(updater.canCheckForUpdates());
        // The action is the connection's context, so the connection ends with the action and the
        // handler can't touch a deleted one.
        connect(&updater, &AppUpdater::canCheckForUpdatesChanged, m_checkForUpdates,
                [this, &updater] { m_checkForUpdates->setEnabled(updater.canCheckForUpdates()); });
    }
    m_help->addAction(QStringLiteral("About Quorvel"), this, actions.showAbout)->setMenuRole(QAction::AboutRole);

    connect(qApp, &QApplication::focusChanged, this, &AppCommands::updateShortcuts);
    // No focus change may have come yet, so the first shortcuts are set by hand.
    updateShortcuts();
}

void AppCommands::updateShortcuts()
{
    // One flag chooses the shortcuts for all four actions, so they switch together when the focus
    // enters or leaves a terminal.
    const bool terminal = KeyTable::isTerminal(QApplication::focusWidget());
    m_addProjectFolder->setShortcut(KeyTable::shortcut(KeyTable::Command::addProjectFolder, terminal));
    m_exportBackup->setShortcut(KeyTable::shortcut(KeyTable::Command::exportBackup, terminal));
    m_settings->setShortcut(KeyTable::shortcut(KeyTable::Command::settings, terminal));
    m_quit->setShortcut(KeyTable::shortcut(KeyTable::Command::quit, terminal));
}

} // namespace quorvel
