// Quitting on a desktop with a system tray: the real quorvel on an X server of its own,
// with its icon docked in a real tray, driven the way a user drives it.
#include "QuorvelProcess.h"
#include "TrayDesktop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quorvel::test;

namespace {

struct Shown {
    std::unique_ptr<QProcess> process;
    TrayDesktop::Window window = 0;
    bool docked = false;
    QByteArray seen;
};

// Starts quorvel on the desktop and waits until its window is painted and its icon docked.
Shown startOnDesktop(const TrayDesktop &desktop, const QuorvelHome &home)
{
    QProcessEnvironment screen;
    screen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    screen.insert(QStringLiteral("DISPLAY"), desktop.display());
    Shown shown;
    shown.process = home.start({}, screen);
    const qint64 pid = shown.process->processId();
    if (!waitForError(*shown.process, "quorvel: first paint at", shown.seen))
        return shown;
    waitUntil([&] {
        shown.window = desktop.window(pid, QStringLiteral("Quorvel"));
        shown.docked = !desktop.trayIcon(pid).isEmpty();
        return shown.window != 0 && shown.docked;
    });
    return shown;
}

// Types keys into the menu that just opened, once it has taken the keyboard.
bool typeIntoPopup(TrayDesktop &desktop, const QString &keys)
{
    return desktop.xdotool(QStringList {"sleep", "0.3", "key"} + keys.split(' '));
}

// Right-clicks the tray icon and picks an item of its menu with the arrow keys. The tray
// moves its icons about while one of an earlier process goes, so the icon is looked up at
// each click, and clicked again when no menu opened.
bool pickFromTrayMenu(TrayDesktop &desktop, const Shown &shown, const QString &keys)
{
    const qint64 pid = shown.process->processId();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QPoint at = desktop.trayIcon(pid).center();
        if (desktop.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"})
            && waitUntil([&] { return desktop.hasPopup(pid); }, 3000))
            return typeIntoPopup(desktop, keys);
    }
    return false;
}

enum class Route { fileMenu, shortcut, trayMenu, sessionSignal };

const char *name(Route route)
{
    switch (route) {
    case Route::fileMenu:
        return "File › Quit";
    case Route::shortcut:
        return "Ctrl+Q";
    case Route::trayMenu:
        return "the tray's Quit Quorvel";
    case Route::sessionSignal:
        return "SIGTERM";
    }
    return "";
}

bool quitBy(Route route, TrayDesktop &desktop, const Shown &shown)
{
    switch (route) {
    case Route::fileMenu: {
        // "File" is the first title of the menu bar, at the window's top left.
        const QRect frame = desktop.geometry(shown.window);
        return desktop.xdotool({"mousemove", QString::number(frame.x() + 16), QString::number(frame.y() + 10),
                                "click", "1"})
            && waitUntil([&] { return desktop.hasPopup(shown.process->processId()); }, 10000)
            && typeIntoPopup(desktop, QStringLiteral("Up Return"));
    }
    case Route::shortcut:
        desktop.focus(shown.window);
        return desktop.xdotool({"key", "ctrl+q"});
    case Route::trayMenu:
        return pickFromTrayMenu(desktop, shown, QStringLiteral("Up Return"));
    case Route::sessionSignal:
        return ::kill(pid_t(shown.process->processId()), SIGTERM) == 0;
    }
    return false;
}

// Which windows stay when quitting, and in what order Qt looks at them, differs from start to
// start: every route is taken on several starts.
TEST(QuitWithTray, EveryRouteEndsTheApplication)
{
    TrayDesktop desktop;
    ASSERT_TRUE(desktop.isReady()) << desktop.problem().toStdString();
    for (int start = 0; start < 5; ++start) {
        for (const Route route : {Route::fileMenu, Route::shortcut, Route::trayMenu, Route::sessionSignal}) {
            QuorvelHome home;
            Shown shown = startOnDesktop(desktop, home);
            ASSERT_TRUE(shown.window != 0 && shown.docked) << shown.seen.constData();
            ASSERT_TRUE(quitBy(route, desktop, shown)) << name(route);
            EXPECT_TRUE(shown.process->waitForFinished(20000)) << name(route) << ", start " << start;
            EXPECT_EQ(shown.process->exitStatus(), QProcess::NormalExit) << name(route);
            EXPECT_EQ(shown.process->exitCode(), 0) << name(route) << shown.process->readAllStandardError().constData();
            EXPECT_TRUE(QFile::exists(home.dataFolder() + "/library.json")) << "the library is saved at the end";
            if (HasFailure())
                return;
        }
    }
}

TEST(QuitWithTray, ClosingTheWindowHidesItAndTheTrayBringsItBack)
{
    TrayDesktop desktop;
    ASSERT_TRUE(desktop.isReady()) << desktop.problem().toStdString();
    QuorvelHome home;
    Shown shown = startOnDesktop(desktop, home);
    ASSERT_TRUE(shown.window != 0 && shown.docked) << shown.seen.constData();

    desktop.close(shown.window);
    EXPECT_TRUE(waitUntil([&] { return !desktop.isShown(shown.window); }, 10000));
    EXPECT_FALSE(shown.process->waitForFinished(1000)) << "closing the window leaves Quorvel running";
    EXPECT_FALSE(desktop.trayIcon(shown.process->processId()).isEmpty()) << "with its icon in the tray";

    // "Open Quorvel", the menu's second item.
    ASSERT_TRUE(pickFromTrayMenu(desktop, shown, QStringLiteral("Down Down Return")));
    EXPECT_TRUE(waitUntil([&] { return desktop.isShown(shown.window); }, 10000));

    desktop.close(shown.window);
    EXPECT_TRUE(waitUntil([&] { return !desktop.isShown(shown.window); }, 10000));
    ASSERT_TRUE(pickFromTrayMenu(desktop, shown, QStringLiteral("Up Return")));
    EXPECT_TRUE(shown.process->waitForFinished(20000)) << "the tray's Quit ends it with the window hidden";
    EXPECT_EQ(shown.process->exitCode(), 0) << shown.process->readAllStandardError().constData();
}

} // namespace
