#pragma once

#include "Quorvel/App/AppStateTypes.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QStackedWidget;

namespace quorvel {

class AppState;

// The frame of one settings page: the tab's title and summary above a scrolling column of
// sections on the window's background.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(SettingsTab tab, QWidget *content, QWidget *parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    QWidget *content() const { return m_content; }

private:
    SettingsTab m_tab;
    QWidget *m_content;
};

// The Settings window: fixed at 700 × 520, a 170-wide list of the four tabs beside the
// shown tab's page, titled after that tab. The list follows AppState's `settingsTab`, and
// picking a row writes it only when it changes. One window, not modal, raised when opened
// again. GUI thread.
class SettingsView : public QDialog {
    Q_OBJECT
public:
    struct Options {
        // Whether the desktop shows a system tray (the General page disables its switch
        // without one).
        std::function<bool()> hasSystemTray;
    };

    SettingsView(AppState &state, const Options &options, QWidget *parent = nullptr);

    QListWidget &tabList() const { return *m_tabs; }
    SettingsPage *page(SettingsTab tab) const;
    SettingsPage *shownPage() const;

    static constexpr QSize fixedSize {700, 520};
    static constexpr int sidebarWidth = 170;

private:
    void showTab();

    AppState &m_state;
    QListWidget *m_tabs;
    QStackedWidget *m_pages;
};

} // namespace quorvel
