#pragma once

#include <QObject>
#include "Quorvel/Tray/MenuBarToday.h"

#include <QPointer>

#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace quorvel {

class AppState;


// The tray icon "Quorvel Today": present while AppState's `showsMenuBarToday` is on and the
// desktop shows a system tray. A click opens the Today window under the icon (at the
// pointer when the panel gives no place); its menu offers "Show Today", "Open Quorvel",
// "Settings…" and "Quit Quorvel", for panels that never send a click. GUI thread.
class TrayToday : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> requestQuit;
    };

    TrayToday(AppState &state, Actions actions, std::function<bool()> hasSystemTray, QObject *parent = nullptr);
    ~TrayToday() override;

    // Absent while the icon is not shown.
    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }
    // Shows the Today window (made when first needed) under the icon.
    void showToday();
    MenuBarToday *today() const { return m_today; }

private:
    void update();

    AppState &m_state;
    Actions m_actions;
    std::function<bool()> m_hasSystemTray;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu;
    QPointer<MenuBarToday> m_today;
};

} // namespace quorvel
