#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

class AppState;

// An application outside this one that can open a project folder: its desktop-entry ID
// and the name people know it by.
struct OutsideApp {
    QString id;
    QString name;
    friend bool operator==(const OutsideApp &, const OutsideApp &) = default;
};

// The terminal application used when the chosen one is not installed: the system's
// default terminal ("x-terminal-emulator", "Terminal").
OutsideApp defaultTerminal();

// What the launcher found installed: terminal applications and code editors in the
// launcher's table order, and whether T3 Code is there. A plain value.
struct InstalledApps {
    QList<OutsideApp> terminals;
    QList<OutsideApp> editors;
    bool t3CodeInstalled = false;

    // The terminal application the open-in-terminal actions use: the installed one whose
    // ID is `terminalID`, else the default terminal.
    OutsideApp chosenTerminal(const QString &terminalID) const;
    // The editor offered first for a folder: the last chosen one while it is installed,
    // else the first installed editor, else none.
    std::optional<OutsideApp> suggestedEditor(const std::optional<QString> &lastChosenID) const;

    friend bool operator==(const InstalledApps &, const InstalledApps &) = default;
};

// The launcher's lists as the menus, the toolbar and the sidebar show them. Looking for
// installed applications reads the desktop-entry folders, so the lists are read once at
// start and again each time the application becomes active, never while a menu or the
// toolbar is built. One per AppState (its child), on the GUI thread.
class InstalledAppsCache : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<InstalledApps()>;

    // The state's cache, made on first use.
    static InstalledAppsCache &of(AppState &state);

    const InstalledApps &current() const { return m_current; }
    // Reads the lists again; `changed()` follows when they differ.
    void refresh();
    // Replaces the reader (tests) and reads at once.
    void setReader(Reader reader);

signals:
    void changed();

private:
    explicit InstalledAppsCache(AppState &state);

    Reader m_reader;
    InstalledApps m_current;
};

} // namespace quorvel
