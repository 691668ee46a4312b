/*
 * Checks what the app state does around a project's folders and the desktop: which folder a tab
 * shows, what removing a project leaves behind, and how terminals, editors, the file manager and
 * GitHub are opened. The launcher tests swap the real desktop for a recording one, whose list of
 * installed apps and failure switch steer each case and whose calls are compared as text. The
 * choices under test live in the app state, while the library says whether a folder can be used.
 */
#include "AppStateFixture.h"

#include "Quorvel/Reminders/ReminderNotifications.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "support/EnvironmentGuard.h"
#include "support/RecordingWorkspace.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::RecordingWorkspace;

namespace {

TEST(AppStateOutside, OneFolderTabsShowTheChosenFolderWhileItCanBeUsed)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid id = library.addProject(fixture.data.mkdir("suite")).projectID;
    library.addFolder(fixture.data.mkdir("backend"), id);
    library.syncInsideRepositories({fixture.data.mkdir("suite/app")}, id);
    const Project project = *library.project(id);
    ProjectFolder backend, inside;
    // The extra folders hold both the added folder and the repository found inside the project.
    // The flag tells them apart, and an absent flag counts as not inside.
    for (const ProjectFolder &folder : *project.extraFolders)
        (folder.isInside.value_or(false) ? inside : backend) = folder;
    // A null id would mean the loop met no inside repository, and the GitHub checks below would
    // then compare against an empty folder.
    ASSERT_FALSE(inside.id.isNull());

    // The main folder goes by the id of the project itself, which is why that id is compared and
    // later passed to showFolder.
    EXPECT_EQ(state.shownFolder(project).id, id) << "the main folder by default";
    state.setWorkspaceTab(WorkspaceTab::gitHub);
    EXPECT_EQ(state.shownFolder(project).id, inside.id) << "GitHub prefers an inside repository";
    state.showFolder(id, project);
    EXPECT_EQ(state.shownFolder(project).id, inside.id) << "even when the main folder was picked";
    state.setWorkspaceTab(WorkspaceTab::code);
    // The pick is an extra folder outside the project, so the Code tab follows the choice as made.
    state.showFolder(backend.id, project);
    EXPECT_EQ(state.shownFolder(project).id, backend.id);

    // A remembered folder that cannot be used now falls back without being forgotten.
    ASSERT_TRUE(QDir(backend.path).removeRecursively());
    // The library keeps its own view of each folder, so it is told to look again after the
    // deletion.
    library.refreshFolderAvailability(id);
    EXPECT_EQ(state.shownFolder(project).id, id);
    // The entry survives the fallback, so the two lines together separate what is remembered from
    // what is shown.
    EXPECT_EQ(state.shownFolders().value(id), backend.id);
    state.showFolder(id, project);
    EXPECT_FALSE(state.shownFolders().contains(id)) << "picking the main folder removes the entry";
}

TEST(AppStateOutside, RemovingAProjectCleansUpAfterIt)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid one = library.addProject(fixture.data.mkdir("one")).projectID;
    const QUuid two = library.addProject(fixture.data.mkdir("two")).projectID;
    Reminder reminder(QDateTime(QDate(2030, 1, 1), QTime(9, 0)), "Ship", false);
    // The fixture's notification clock stands still, so this request cannot come due during the
    // test. It can only vanish through the removal.
    state.reminderNotifications().update(one, "One", {reminder});
    const QString reminders = ReminderNotifications::prefix(one);
    ASSERT_EQ(fixture.notifications->pendingRequests(reminders).size(), 1);

    state.setSelection(SidebarItem::project(one));
    // The pending removal holds a copy of the project, and nothing is removed until
    // confirmRemoval.
    state.setPendingRemoval(*library.project(one));
    state.confirmRemoval();
    EXPECT_EQ(state.pendingRemoval(), std::nullopt);
    EXPECT_FALSE(library.project(one));
    EXPECT_TRUE(fixture.notifications->pendingRequests(reminders).isEmpty());
    EXPECT_EQ(state.selection(), SidebarItem::today()) << "projects remain";

    state.setSelection(SidebarItem::board());
    // This removes the last project while the board is selected. The selection stays even though
    // the library is now empty, because it did not point at the removed project.
    state.setPendingRemoval(*library.project(two));
    state.confirmRemoval();
    EXPECT_EQ(state.selection(), SidebarItem::board()) << "another selection stays";
    state.confirmRemoval(); // nothing pending: nothing happens
    EXPECT_TRUE(library.projects().isEmpty());

    const qint64 generation = state.refreshGeneration();
    const qint64 gitHubGeneration = state.gitHubRefreshGeneration();
    // One menu refresh raises both counters by one. The GitHub counter is the one that makes
    // cached activity stale.
    state.refreshFromMenu();
    EXPECT_EQ(state.refreshGeneration(), generation + 1);
    EXPECT_EQ(state.gitHubRefreshGeneration(), gitHubGeneration + 1);
}

// A state whose launcher reaches a recording desktop, over a project with an extra folder.
struct LauncherFixture {
    AppStateFixture app;
    quorvel::test::EnvironmentGuard environment;
    std::shared_ptr<RecordingWorkspace> desktop = std::make_shared<RecordingWorkspace>();
    ProjectLauncher launcher {desktop};
    QUuid id;
    ProjectFolder extra;

    LauncherFixture()
    {
        // HOME points into the temporary folder, so whatever looks there during a test does not
        // meet the real home of the user.
        environment.set("HOME", app.data.mkdir("home"));
        app.launcher = &launcher;
        app.make();
        id = app.library->addProject(app.data.mkdir("main")).projectID;
        app.library->addFolder(app.data.mkdir("web"), id);
        extra = app.library->project(id)->extraFolders->first();
    }
    AppState &state() { return *app.state; }
    // Each call fetches a fresh copy from the library, so a test sees later changes. It
    // dereferences the result, so the project must still exist.
    Project project() const { return *app.library->project(id); }
    QString main() const { return project().folderPath; }
};

TEST(AppStateOutside, TheChosenTerminalElseTheDefaultOne)
{
    LauncherFixture fixture;
    AppState &state = fixture.state();
    const QString folder = QUrl::fromLocalFile(fixture.main()).toString();
    // Each row gives the installed apps, the chosen terminal and the expected call. The chosen one
    // wins if installed, then x-terminal-emulator steps in. In the last row neither is there, so
    // the empty call stands for an alert, although kitty is installed.
    const std::vector<std::tuple<QStringList, QString, QString>> cases{
        {{"x-terminal-emulator", "kitty"}, "kitty", "open " + folder + " with /apps/kitty"},
        {{"x-terminal-emulator"}, "kitty", "open " + folder + " with /apps/x-terminal-emulator"},
        {{"kitty"}, "org.gnome.Terminal", ""},
    };
    for (const auto &[installed, chosen, call] : cases) {
        fixture.desktop->installed = installed;
        // The recording and the alert outlive a round, so both are cleared before the next launch.
        fixture.desktop->calls.clear();
        state.setAlert(std::nullopt);
        state.setTerminalBundleIdentifier(chosen);
        state.openTerminal(fixture.project());
        if (call.isEmpty()) {
            EXPECT_TRUE(fixture.desktop->calls.isEmpty()) << chosen.toStdString();
            ASSERT_TRUE(state.alert());
            EXPECT_EQ(state.alert()->title, LaunchError::terminalNotInstalled("Terminal").message());
        } else {
            EXPECT_EQ(fixture.desktop->calls, QStringList {call}) << chosen.toStdString();
            EXPECT_FALSE(state.alert());
        }
    }
}

TEST(AppStateOutside, TheEditorIsRememberedPerFolderOnlyWhenItOpened)
{
    LauncherFixture fixture;
    AppState &state = fixture.state();
    fixture.desktop->installed = {"code", "cursor", "t3code"};
    // The test relies on the order of the known editors: code stands before cursor, so it is the
    // suggestion while nothing is remembered.
    const EditorApp code = EditorApp::known()[1];
    const EditorApp cursor = EditorApp::known()[2];
    // Guards the index above: if the list were reordered, the test would stop here instead of
    // failing later for an unclear reason.
    ASSERT_EQ(cursor.bundleIdentifier, "cursor");
    EXPECT_EQ(state.suggestedEditor(fixture.project()), code) << "the first installed one";

    // A failure is not remembered.
    fixture.desktop->fails = true;
    // Cursor is installed here, so the failure comes from the launch itself and not from a missing
    // app.
    state.openInEditor(fixture.extra, fixture.project(), cursor);
    ASSERT_TRUE(state.alert());
    EXPECT_TRUE(state.editorChoices().isEmpty());
    EXPECT_EQ(state.suggestedEditor(fixture.extra), code);

    fixture.desktop->fails = false;
    state.setAlert(std::nullopt);
    state.openInEditor(fixture.extra, fixture.project(), cursor);
    EXPECT_FALSE(state.alert());
    // The key is the id of the folder, not of the project, which is what lets the main folder keep
    // a different suggestion.
    EXPECT_EQ(state.editorChoices(), (QMap<QString, QString> {{uuidText(fixture.extra.id), "cursor"}}));
    EXPECT_EQ(state.suggestedEditor(fixture.extra), cursor);
    EXPECT_EQ(state.suggestedEditor(fixture.project()), code) << "the main folder keeps its own";
    // Without an editor named, the folder's suggestion opens.
    fixture.desktop->calls.clear();
    state.openInEditor(fixture.extra, fixture.project());
    EXPECT_EQ(fixture.desktop->calls,
              QStringList {"open " + QUrl::fromLocalFile(fixture.extra.path).toString() + " with /apps/cursor"});

    // Uninstalled, the remembered one gives way (and stays remembered).
    fixture.desktop->installed = {"code"};
    EXPECT_EQ(state.suggestedEditor(fixture.extra), code);
    // Keeping the entry means the choice can count again once the editor is back.
    EXPECT_EQ(state.editorChoices().value(uuidText(fixture.extra.id)), "cursor");

    // T3 Code, the file manager and GitHub.
    fixture.desktop->installed = {"t3code"};
    fixture.desktop->calls.clear();
    state.openInT3Code(fixture.project());
    state.openInFileManager(fixture.extra, fixture.project());
    state.openOnGitHub(*GitHubRepository::make("octo", "app"));
    // The three launches take different shapes: T3 Code is started as a program, while the folder
    // and the web page are opened without naming an app.
    EXPECT_EQ(fixture.desktop->calls,
              (QStringList {"start /apps/t3code", "open " + QUrl::fromLocalFile(fixture.extra.path).toString(),
                            "open https://github.com/octo/app"}));
    EXPECT_FALSE(state.alert());
}

TEST(AppStateOutside, ALaunchFailureChecksTheFoldersBeforeTheAlert)
{
    LauncherFixture fixture;
    AppState &state = fixture.state();
    fixture.desktop->installed = {"x-terminal-emulator", "code"};
    // The folder goes behind the library's back, so its stored availability is out of date until
    // something checks again.
    ASSERT_TRUE(QDir(fixture.main()).removeRecursively());
    ASSERT_TRUE(fixture.app.library->availability(fixture.id).isUsable()) << "not checked yet";

    // Starting empty separates two failures: no alert at all leaves it empty, while an alert
    // raised before the folder check sets it to true.
    std::optional<bool> usableAtAlert;
    QObject::connect(&state, &AppState::alertChanged, [&] {
        // Clearing an alert may signal too, so only a change that leaves one showing is recorded.
        if (state.alert())
            usableAtAlert = fixture.app.library->availability(fixture.id).isUsable();
    });
    state.openTerminal(fixture.project());
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(*state.alert(), AlertContent::from(LaunchError::folderUnavailable(fixture.main())));
    EXPECT_EQ(usableAtAlert, false);
    // The missing folder is caught before the desktop is asked, so no launch is recorded.
    EXPECT_TRUE(fixture.desktop->calls.isEmpty());

    // The same for an editor, T3 Code and the file manager.
    for (const auto &open : std::vector<std::function<void()>> {
             [&] { state.openInEditor(fixture.project().mainFolder(), fixture.project()); },
             [&] { state.openInT3Code(fixture.project()); },
             [&] { state.openInFileManager(fixture.project()); }}) {
        // Without this the alert from the previous launch would satisfy the check for the next
        // one.
        state.setAlert(std::nullopt);
        open();
        EXPECT_TRUE(state.alert());
    }
    EXPECT_TRUE(fixture.desktop->calls.isEmpty());
}

} // namespace
