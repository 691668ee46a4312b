#include "AppStateFixture.h"

#include "Quorvel/Reminders/ReminderNotifications.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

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
    for (const ProjectFolder &folder : *project.extraFolders)
        (folder.isInside.value_or(false) ? inside : backend) = folder;
    ASSERT_FALSE(inside.id.isNull());

    EXPECT_EQ(state.shownFolder(project).id, id) << "the main folder by default";
    state.setWorkspaceTab(WorkspaceTab::gitHub);
    EXPECT_EQ(state.shownFolder(project).id, inside.id) << "GitHub prefers an inside repository";
    state.showFolder(id, project);
    EXPECT_EQ(state.shownFolder(project).id, inside.id) << "even when the main folder was picked";
    state.setWorkspaceTab(WorkspaceTab::code);
    state.showFolder(backend.id, project);
    EXPECT_EQ(state.shownFolder(project).id, backend.id);

    // A remembered folder that cannot be used now falls back without being forgotten.
    ASSERT_TRUE(QDir(backend.path).removeRecursively());
    library.refreshFolderAvailability(id);
    EXPECT_EQ(state.shownFolder(project).id, id);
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
    state.reminderNotifications().update(one, "One", {reminder});

    state.setSelection(SidebarItem::project(one));
    state.setPendingRemoval(*library.project(one));
    state.confirmRemoval();
    EXPECT_EQ(state.pendingRemoval(), std::nullopt);
    EXPECT_FALSE(library.project(one));
    EXPECT_TRUE(state.reminderNotifications().pending(one).isEmpty());
    EXPECT_EQ(state.selection(), SidebarItem::today()) << "projects remain";

    state.setSelection(SidebarItem::board());
    state.setPendingRemoval(*library.project(two));
    state.confirmRemoval();
    EXPECT_EQ(state.selection(), SidebarItem::board()) << "another selection stays";
    state.confirmRemoval(); // nothing pending: nothing happens
    EXPECT_TRUE(library.projects().isEmpty());

    const qint64 generation = state.refreshGeneration();
    const qint64 gitHubGeneration = state.gitHubRefreshGeneration();
    state.refreshFromMenu();
    EXPECT_EQ(state.refreshGeneration(), generation + 1);
    EXPECT_EQ(state.gitHubRefreshGeneration(), gitHubGeneration + 1);
}

} // namespace
