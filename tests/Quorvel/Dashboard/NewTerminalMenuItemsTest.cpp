/*
 * Checks the menu items that open a new terminal in one of a project's folders: their order, their
 * labels and whether they can be chosen. The first test uses a hand-made project and an
 * availability function, with no library or disk. The second uses a real library and changes the
 * disk before and after refreshFolderAvailability, to show that the items follow the last recorded
 * check. It ends by triggering an enabled item while the main folder is missing, which gives an
 * alert in place of a terminal.
 */
#include "../App/AppStateFixture.h"

#include "Quorvel/Dashboard/NewTerminalMenuItems.h"

#include "support/QStringPrinter.h"

#include <QDir>
#include <QHash>
#include <QMenu>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// Two folders made with the same name share their path but not their id, so the id alone tells
// them apart.
ProjectFolder newTerminalFolder(const QString &name)
{
    return ProjectFolder {QUuid::createUuid(), name, QStringLiteral("/nowhere/") + name, {}, {}, {}};
}

TEST(NewTerminalMenuItems, FollowTheRecordedAvailabilityOfEachFolder)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Shop");
    project.folderPath = QStringLiteral("/nowhere/shop");
    const QList<ProjectFolder> extras = {newTerminalFolder("api"), newTerminalFolder("web"), newTerminalFolder("api"),
        newTerminalFolder("docs"), newTerminalFolder("old")};
    project.extraFolders = extras;
    // A moved folder keeps its item enabled, as its new place is known; missing, not a directory
    // and unreadable disable it. The two folders named "api" have separate entries, because the
    // record is keyed by id.
    const QHash<QUuid, FolderAvailability> recorded = {
        {extras[0].id, FolderAvailability::missing()},
        {extras[1].id, FolderAvailability::moved(QStringLiteral("/elsewhere/web"))},
        {extras[2].id, FolderAvailability::notADirectory()},
        {extras[3].id, FolderAvailability::unreadable(QStringLiteral("Permission denied"))},
        // The main folder and "old" were never checked: they count as available.
    };
    const auto availability = [&](const QUuid &id) { return recorded.value(id, FolderAvailability::available()); };

    const QList<NewTerminalMenuItem> items = newTerminalMenuItems(project, availability);
    // The main folder comes first and is labelled after the last part of its path, "shop", not
    // after the project's name "Shop", as no mainFolderName is set yet.
    const struct {
        QString label;
        bool isEnabled;
    } expected[]
        = {{"shop (Main)", true}, {"api", false}, {"web", true}, {"api", false}, {"docs", false}, {"old", true}};
    ASSERT_EQ(items.size(), std::size(expected));
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, expected[i].label) << i;
        EXPECT_EQ(items[i].isEnabled, expected[i].isEnabled) << i;
        EXPECT_EQ(items[i].folder, project.folders()[i]) << "each item opens its own folder";
    }

    // A project without extra folders gives the main folder's item only, named as the
    // library names its main folder.
    project.extraFolders.reset();
    project.mainFolderName = QStringLiteral("Backend");
    const QList<NewTerminalMenuItem> single = newTerminalMenuItems(project, availability);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].label, u"Backend (Main)"_qs);
}

TEST(NewTerminalMenuItems, TheMenuReadsTheLibrarysRecordNotTheDisk)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid id = library.addProject(fixture.data.mkdir("app")).projectID;
    const QString back = fixture.data.mkdir("back");
    const QString ampersand = fixture.data.mkdir("a&b");
    library.addFolder(back, id);
    library.addFolder(ampersand, id);

    // "back" is recorded missing and comes back on disk unseen; "a&b" is recorded usable
    // and leaves the disk unseen. The menu follows the record for both.
    ASSERT_TRUE(QDir(back).removeRecursively());
    // This call has to stand between the two changes to the disk. After mkpath it would record
    // "back" as available, and after the second removal it would record "a&b" as missing, so
    // record and disk would agree.
    library.refreshFolderAvailability(id);
    ASSERT_TRUE(QDir().mkpath(back));
    ASSERT_TRUE(QDir(ampersand).removeRecursively());

    QMenu menu;
    addNewTerminalMenuItems(menu, state, *library.project(id));
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), u"app (Main)"_qs);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->text(), u"back"_qs);
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_EQ(actions[2]->text(), u"a&&b"_qs) << "a name's & is a character, not a mnemonic";
    EXPECT_TRUE(actions[2]->isEnabled());
    for (const QAction *action : actions)
        EXPECT_TRUE(action->shortcut().isEmpty());

    // With the main folder recorded missing only its own item is disabled, and choosing
    // another folder says why no terminal opens.
    ASSERT_TRUE(QDir(fixture.data.filePath("app")).removeRecursively());
    // Without this folder the refresh would record "a&b" as missing too, and its item could not be
    // triggered below.
    ASSERT_TRUE(QDir().mkpath(ampersand));
    library.refreshFolderAvailability(id);
    QMenu again;
    addNewTerminalMenuItems(again, state, *library.project(id));
    ASSERT_EQ(again.actions().size(), 3);
    EXPECT_FALSE(again.actions()[0]->isEnabled());
    EXPECT_TRUE(again.actions()[1]->isEnabled());
    EXPECT_TRUE(again.actions()[2]->isEnabled());
    // The panel is closed first, so that the last check can tell whether the trigger opened it.
    state.setShowsTerminalPanel(false);
    again.actions()[2]->trigger();
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"The project folder can’t be found."_qs);
    EXPECT_EQ(state.alert()->message, u"Locate the folder first, then try again."_qs);
    EXPECT_FALSE(state.showsTerminalPanel());
}

} // namespace
