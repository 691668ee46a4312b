/*
 * Drives a terminal panel against an application state built on temporary folders and checks what
 * the user would see: which content fills the lower part, what the toolbar and menus offer, and
 * whether icons survive rebuilds. Each test builds the fixture, adds a project to its library and
 * hands a copy of that project to the panel. Actions go through the panel, its menus or the state;
 * the outcome is then read back from the panel's widgets and from the state's terminal sessions.
 * Since shells and widget rebuilds finish later, results that depend on them are polled with
 * waitUntil.
 */
#include "Quorvel/Terminal/ClaudeTerminalPanel.h"

#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QThread>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using Content = ClaudeTerminalPanel::Content;

namespace {

// Finds a toolbar button by its exact visible text, searching all descendants, and returns the
// first match or null. Callers use the result unchecked, so the text passed in must match a button
// that exists at that moment.
QToolButton *button(QWidget &panel, const QString &name)
{
    for (QToolButton *candidate : panel.findChildren<QToolButton *>()) {
        if (candidate->text() == name)
            return candidate;
    }
    return nullptr;
}

} // namespace

TEST(ClaudeTerminalPanel, StatesOfTheLowerPartAndTheToolbar)
{
    AppStateFixture fixture;
    TempDir &dir = fixture.data;
    // Set before make() builds the state, so whatever reads the environment from there on, the
    // shells included, sees the temporary data folder and a plain /bin/sh.
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    environment.set("SHELL", "/bin/sh");
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid id = library.addProject(dir.mkdir("main")).projectID;
    Project project = *library.project(id);

    ClaudeTerminalPanel panel(project, state);
    panel.resize(700, 500);
    panel.show();
    // Shown for the first time: one tab opens by itself, without a tab bar.
    ASSERT_TRUE(waitUntil([&] { return panel.content() == Content::terminal; }));
    TerminalSessions &sessions = state.terminals();
    ASSERT_EQ(sessions.tabs(project.id).tabs().size(), 1);
    const QUuid first = sessions.tabs(project.id).tabs().first().id;
    ASSERT_TRUE(sessions.existingView(first));
    EXPECT_TRUE(waitUntil([&] { return sessions.existingView(first)->isVisible(); }));
    // Searches afresh at every call, so a rebuilt tab bar is found too. isVisibleTo(&panel) asks
    // about the bar relative to the panel, not whether the window is on screen; no bar at all
    // counts as not shown.
    const auto tabBarShown = [&] {
        for (QWidget *child : panel.findChildren<QWidget *>()) {
            if (child->accessibleName() == "Terminal tabs")
                return child->isVisibleTo(&panel);
        }
        return false;
    };
    EXPECT_FALSE(tabBarShown());

    EXPECT_EQ(button(panel, "New Terminal")->toolTip(), "Open another terminal (Ctrl+Shift+T)");
    EXPECT_EQ(button(panel, "Hide Terminal")->toolTip(), "Hide the terminal (Ctrl+`)");
    state.setCodingAgent(CodingAgent::codex);
    ASSERT_TRUE(waitUntil([&] { return button(panel, "Start Chat")->toolTip().startsWith("Start Codex CLI in this terminal"); }));
    QStringList agents;
    for (QAction *action : button(panel, "Start Chat")->menu()->actions())
        agents << action->text();
    EXPECT_EQ(agents, (QStringList{"Claude Code", "Codex CLI"}));

    // The shell ends: the ended state, whose restart keeps the tab.
    sessions.existingView(first)->send(QString("exit\r"));
    ASSERT_TRUE(waitUntil([&] { return panel.content() == Content::ended; }));
    panel.restart(first);
    ASSERT_TRUE(waitUntil([&] { return panel.content() == Content::terminal; }));
    EXPECT_EQ(sessions.tabs(project.id).tabs().size(), 1);

    // Closing the last tab: "No terminal open"; the More menu's tab items are disabled.
    panel.close(first);
    ASSERT_TRUE(waitUntil([&] { return panel.content() == Content::noTerminal; }));
    QMenu more;
    panel.fillMoreMenu(more);
    // Asserted rather than expected, because the lines below index up to actions()[3].
    ASSERT_EQ(more.actions().size(), 4);
    EXPECT_FALSE(more.actions()[0]->isEnabled());
    EXPECT_FALSE(more.actions()[1]->isEnabled());
    EXPECT_TRUE(more.actions()[3]->text().startsWith("Open in "));
    EXPECT_TRUE(more.actions()[3]->isEnabled());
    // With an identifier that matches no installed application, the item falls back to the plain
    // name "Terminal". It is read from a second, empty menu, so index 3 is the item made after the
    // change.
    state.setTerminalBundleIdentifier("not.installed");
    QMenu again;
    panel.fillMoreMenu(again);
    EXPECT_EQ(again.actions()[3]->text(), "Open in Terminal");

    // A project whose only tab is a run tab shows the tab bar.
    sessions.run(*RunCommand::make("Serve", "sleep 30"), project, project.id);
    ASSERT_TRUE(waitUntil([&] { return panel.content() == Content::terminal && tabBarShown(); }));

    // The folder gone: starting an agent shows the alert and types nothing.
    const QUuid goneID = library.addProject(dir.mkdir("gone")).projectID;
    // The folder must exist when it is added, and the library learns of its removal only through
    // the refresh. The panel is then built from the project as looked up after that.
    ASSERT_TRUE(QDir(dir.filePath("gone")).removeRecursively());
    library.refreshFolderAvailability(goneID);
    ClaudeTerminalPanel moved(*library.project(goneID), state);
    moved.startAgent(CodingAgent::claude);
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, "The project folder can’t be found.");
    EXPECT_EQ(state.alert()->message, "Locate the folder first, then try again.");
}

TEST(ClaudeTerminalPanel, NewTerminalMenuForSeveralFolders)
{
    AppStateFixture fixture;
    TempDir &dir = fixture.data;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid id = library.addProject(dir.mkdir("main")).projectID;
    library.renameFolder(library.addFolder(dir.mkdir("api"), id).id, id, "api & web");
    library.addFolder(dir.mkdir("gone"), id);
    // The items follow the library's last check of each folder.
    ASSERT_TRUE(QDir(dir.filePath("gone")).removeRecursively());
    library.refreshFolderAvailability(id);
    // Copied after the rename and the refresh, so the panel's project carries both changes.
    const Project project = *library.project(id);
    ClaudeTerminalPanel panel(project, state);
    QToolButton *newTerminal = button(panel, "New Terminal");
    EXPECT_EQ(newTerminal->toolTip(), "Open another terminal (Ctrl+Shift+T), or choose its folder");
    ASSERT_TRUE(newTerminal->menu());
    // Stands in for the user opening the menu: the items are read only after this signal, and no
    // popup has to appear.
    emit newTerminal->menu()->aboutToShow();
    const auto items = newTerminal->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "main (Main)");
    // Qt takes a single ampersand in an action's text as the mark of a shortcut letter, so the
    // name's "&" is doubled for display. The tab opened below still carries the plain "api & web".
    EXPECT_EQ(items[1]->text(), "api && web");
    EXPECT_FALSE(items[2]->isEnabled());
    items[1]->trigger();
    EXPECT_EQ(state.terminals().tabs(project.id).selected()->folderName, "api & web");
}

// The panel's icons are drawn once: an icon made anew at every rebuild leaves the pixmaps
// painted from it in Qt's pixmap cache, where nothing finds them again, so opening and
// closing tabs would grow the application's memory by each tab's icons.
TEST(ClaudeTerminalPanel, OpeningAndClosingTabsKeepsTheSameIcons)
{
    AppStateFixture fixture;
    TempDir &dir = fixture.data;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    environment.set("SHELL", "/bin/sh");
    AppState &state = fixture.make();
    const QUuid id = fixture.library->addProject(dir.mkdir("main")).projectID;
    const Project project = *fixture.library->project(id);
    ClaudeTerminalPanel panel(project, state);
    panel.resize(700, 500);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.content() == Content::terminal; }));
    TerminalSessions &sessions = state.terminals();

    // The icons shown while a second tab is open: the voice button's and each tab's close button's.
    const auto icons = [&] {
        // Copies of one QIcon share a cache key while an icon built anew gets another, so equal
        // keys mean the same icon was reused.
        QList<qint64> keys{button(panel, "Talk")->icon().cacheKey()};
        // The argument matches the object name here, not the visible text that button() compares.
        for (QToolButton *close : panel.findChildren<QToolButton *>("close"))
            keys << close->icon().cacheKey();
        return keys;
    };
    QList<QList<qint64>> seen;
    for (int round = 0; round < 3; ++round) {
        state.newTerminal(project);
        // Exactly two, one for each tab: a button from an earlier rebuild that is still a child of
        // the panel would be counted as well and add its key to the list.
        ASSERT_TRUE(waitUntil([&] { return panel.findChildren<QToolButton *>("close").size() == 2; }));
        // Renders the panel at once, so the icons are really painted in each round without waiting
        // for a paint event.
        panel.grab();
        seen << icons();
        panel.close(*sessions.tabs(project.id).selectedID());
        // Back to one tab before the next round, so every round records the same three keys: the
        // voice button's and two close buttons'.
        ASSERT_TRUE(waitUntil([&] { return sessions.tabs(project.id).tabs().size() == 1; }));
    }
    // The first round is the baseline; the later two must repeat its keys in the same order.
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
}
