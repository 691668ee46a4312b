#pragma once

#include "QuorvelCore/Launcher/LaunchApps.h"
#include "QuorvelShared/Projects/Project.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace quorvel {

class AppState;

// What the launcher found installed: terminal applications and code editors in the
// launcher's table order, and whether T3 Code is there. A plain value.
struct InstalledApps {
    QList<TerminalApp> terminals;
    QList<EditorApp> editors;
    bool t3CodeInstalled = false;

    friend bool operator==(const InstalledApps &, const InstalledApps &) = default;
};

// The launcher's lists as the menus, the toolbar and the sidebar show them. Looking for
// installed applications reads the desktop-entry folders, so a list read is kept for a few
// seconds (menus and toolbars are built often) and read again when the application becomes
// active. One per AppState (its child), on the GUI thread.
class InstalledAppsCache : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<InstalledApps()>;
    // How long a read list is used before the next use reads it again.
    static constexpr qint64 keepMilliseconds = 5000;

    // The state's cache, made on first use.
    static InstalledAppsCache &of(AppState &state);

    // The lists, read again first when they are older than `keepMilliseconds`.
    const InstalledApps &current();
    // Reads the lists again; `changed()` follows when they differ.
    void refresh();
    // Replaces the reader (tests) and reads at once.
    void setReader(Reader reader);

    // The terminal application the open-in-terminal actions use: the chosen one while it
    // is installed, else the default terminal.
    TerminalApp chosenTerminal();
    // The editor offered first for a folder (see ProjectLauncher::suggestedEditor), with
    // the one last used for it.
    std::optional<EditorApp> suggestedEditor(const ProjectFolder &folder);

signals:
    void changed();

private:
    explicit InstalledAppsCache(AppState &state);

    AppState &m_state;
    Reader m_reader;
    InstalledApps m_current;
    QElapsedTimer m_read;
};

} // namespace quorvel
