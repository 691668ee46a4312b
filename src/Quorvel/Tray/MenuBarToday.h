#pragma once

#include "Quorvel/Today/TodayPulse.h"

#include <QAbstractButton>
#include <QFrame>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// The thin line between the sections of the tray's Today.
QFrame *menuBarDivider(QWidget *parent);

// One project of the tray's Today: its name (or "Untitled Project") and status, and the
// first reason it needs the user. A click opens the project; the keyboard reaches it too.
class MenuBarProjectRow : public QAbstractButton {
    Q_OBJECT
public:
    MenuBarProjectRow(const TodayEntry &entry, QWidget *parent = nullptr);

    const TodayEntry &entry() const { return m_entry; }
    QSize sizeHint() const override;

    // The name and the first reason as the row paints them at its size: elided, direction
    // controls shown as marks and each laid out on its own.
    struct ShownText {
        QString name;
        QString reason;
    };
    ShownText shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TodayEntry m_entry;
    bool m_hovered = false;
};

// The window that drops down from the tray icon, 340 wide: today's date and a spinner
// while Today loads, the Claude plan's limits, at most six projects that need the user
// (and how many more), and "Open Today" and Settings. Each showing loads the Today facts
// and the plan limits; what arrives after it hid is dropped. It reads cached state only
// when it draws. GUI thread.
class MenuBarToday : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        // Shows the main window and brings the application to the front.
        std::function<void()> openMainWindow;
        std::function<void()> openSettings;
    };

    static constexpr int fixedWidth = 340;
    static constexpr qsizetype maxRows = 6;

    MenuBarToday(AppState &state, Actions actions, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    QList<MenuBarProjectRow *> rows() const;
    // The overflow or message line ("and 14 more on Today", "Nothing needs you right now.");
    // empty when neither shows.
    QString messageText() const;
    QString dateText() const;

    // The message line for no rows, by Today's project count.
    static QString emptyMessage(bool loadingFirstTime, qsizetype projectsOnToday);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void setLoading(bool loading);

    AppState &m_state;
    Actions m_actions;
    QLabel *m_date;
    QProgressBar *m_spinner;
    QVBoxLayout *m_area;
    QLabel *m_message;
    QWidget *m_messageLine;
    QLabel *m_overflow;
    CoalescedUpdate *m_update;
    bool m_loading = false;
    // Raised each time the window hides, so a load started before never writes to it.
    quint64 m_showing = 0;
};

} // namespace quorvel
