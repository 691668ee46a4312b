#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quorvel {

class AppState;

// The General page: the tray's Today switch, the coding agent the start buttons run, update
// checks (only when the build offers updates) and where the library file is. Every control writes straight into AppState or
// the updater, which save and apply the value; the page keeps no state.
class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    // `hasSystemTray` tells whether the desktop shows a tray; without one the tray switch
    // is disabled, its value kept.
    GeneralSettings(AppState &state, std::function<bool()> hasSystemTray, QWidget *parent = nullptr);

    QCheckBox *menuBarTodayToggle() const { return m_menuBarToday; }
    QComboBox *agentPicker() const { return m_agent; }
    // Absent without an update controller.
    QCheckBox *checksAutomaticallyToggle() const { return m_checksAutomatically; }
    QPushButton *checkNowButton() const { return m_checkNow; }
    // Absent without a library file.
    QLabel *libraryPath() const { return m_libraryPath; }

private:
    AppState &m_state;
    QCheckBox *m_menuBarToday;
    QComboBox *m_agent = nullptr;
    QCheckBox *m_checksAutomatically = nullptr;
    QPushButton *m_checkNow = nullptr;
    QLabel *m_libraryPath = nullptr;
};

} // namespace quorvel
