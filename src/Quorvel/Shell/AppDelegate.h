#pragma once

#include <QObject>

#include <functional>

namespace quorvel {

// The application's answers to the desktop: whether it may quit, what a second start
// (or the tray's "Open Quorvel") does, and where a wake-up from the phone goes. The
// delegate only calls its hooks, each of which may be absent; whoever sets one holds the
// long-lived object it reaches weakly. GUI thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<void()>;

    // The delegate is the process's one; the latest made is shared().
    explicit AppDelegate(QObject *parent = nullptr) : QObject(parent) { s_shared = this; }
    ~AppDelegate() override
    {
        if (s_shared == this)
            s_shared = nullptr;
    }
    static AppDelegate *shared() { return s_shared; }

    // Whether the application may end now; absent means yes.
    std::function<bool()> confirmQuit;
    // A change in the phone's command feed arrived.
    Hook onRemoteNotification;
    // Opens the main window again; set once the window's content was first shown.
    Hook showMainWindow;
    // Opens the Settings window, or brings it to the front, on the tab the state holds.
    Hook openSettings;

    // Closing the last window never quits: the application runs on with its tray icon.
    static constexpr bool quitsAfterLastWindowClosed = false;

    bool applicationShouldTerminate() const { return confirmQuit ? confirmQuit() : true; }
    void applicationDidReceiveRemoteNotification() const
    {
        if (onRemoteNotification)
            onRemoteNotification();
    }
    // A reopen request (a second start, the tray): shows the main window when it is set.
    void applicationShouldHandleReopen() const
    {
        if (showMainWindow)
            showMainWindow();
    }

private:
    static inline AppDelegate *s_shared = nullptr;
};

} // namespace quorvel
