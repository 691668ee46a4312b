#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

struct _XDisplay;

namespace quorvel::test {

// An X server of its own (Xvfb) with a system tray on it (trayer, which docks icons the
// freedesktop way), and what a user does there: find a process's windows, click and type
// (xdotool), and close a window the way a window manager asks it to. Both programs end with
// the object.
class TrayDesktop {
public:
    using Window = unsigned long;

    TrayDesktop();
    ~TrayDesktop();
    TrayDesktop(const TrayDesktop &) = delete;
    TrayDesktop &operator=(const TrayDesktop &) = delete;

    // Whether the server runs and the tray took its place; `problem()` says why not.
    bool isReady() const { return m_connection != nullptr && m_problem.isEmpty(); }
    QString problem() const { return m_problem; }
    // The value of DISPLAY for programs shown here.
    QString display() const { return m_display; }

    // The shown top-level window of the process with this title; 0 when there is none.
    Window window(qint64 pid, const QString &title) const;
    bool isShown(Window window) const;
    // Where the window is on the screen.
    QRect geometry(Window window) const;
    // Where the process's icon docked in the tray is; empty while it has none there.
    QRect trayIcon(qint64 pid) const;
    // Whether a popup (a menu) of the process is open.
    bool hasPopup(qint64 pid) const;

    // Gives the window the keyboard focus.
    void focus(Window window);
    // Asks the window to close, as a window manager does for the close button.
    void close(Window window);
    // Runs xdotool against this server (click, mousemove, key …); whether it succeeded.
    bool xdotool(const QStringList &arguments) const;

private:
    QProcess m_server;
    QProcess m_tray;
    QString m_display;
    QString m_problem;
    _XDisplay *m_connection = nullptr;
};

} // namespace quorvel::test
