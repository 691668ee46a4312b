/*
 * Tests how folders and projects enter, change and leave the library through AppState: adding a
 * folder, moving one project into another, locating a folder again, scanning and removing. The
 * tests set up real folders and Git repositories in the fixture's data folder, call AppState, and
 * read the outcome from the library, the selection, the alert and the refresh generation. Moving a
 * project in takes two steps: addFolder leaves a proposal in pendingMoveIn, and confirmMoveIn
 * carries it out. An alert stays until it is replaced or cleared, so tests clear it before a step
 * whose own alert matters.
 */
#include "AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderNotifications.h"

#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;

namespace {

// Adds straight through the library rather than through AppState, and returns the ID with which
// tests look the project up again after a change.
QUuid added(ProjectLibrary &library, const QString &folder)
{
    return library.addProject(folder).projectID;
}

// A Git repository made at `folder` (which must exist), with the given origin.
void makeRepository(const QString &folder, const QString &origin = {})
{
    // Lends its environment only; the commands below run in `folder`, not in this repository.
    const test::TempGitRepository pinned;
    QByteArray output, errors;
    // A fatal assertion in a helper leaves the helper, not the test that called it, so the test
    // would run on without the repository.
    ASSERT_EQ(test::runGit(folder, {"init", "-q"}, pinned.environment(), &output, &errors), 0) << errors.constData();
    if (!origin.isEmpty()) {
        ASSERT_EQ(test::runGit(folder, {"remote", "add", "origin", origin}, pinned.environment(), &output, &errors), 0);
    }
}

TEST(AppStateProjects, AddingAFolderTellsWhyItCannotBeAdded)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid app = added(library, fixture.data.mkdir("app"));
    const QUuid other = added(library, fixture.data.mkdir("other"));
    library.addFolder(fixture.data.mkdir("other-api"), other);
    // The name differs from the folder's name, so the message checked below shows which of the two
    // is used.
    library.updateProject(other, [](Project &p) { p.name = "Other"; });
    fixture.data.write("donor/QUORVEL.md", "## Now\n- [ ] one\n- [ ] two\n- [x] done\n## Next\n- [ ] three\n"
                                           "## Blocked\n- [ ] four\n");
    const QUuid donor = added(library, fixture.data.filePath("donor"));

    const struct {
        const char *name;
        QString folder;
        QString title;
    } cases[] = {
        {"its own main folder", fixture.data.filePath("app"), "This folder is already in this project."},
        {"inside its folder", fixture.data.mkdir("app/src"), "This folder overlaps the project’s folders."},
        {"another project's extra folder", fixture.data.filePath("other-api"), "This folder is in another project."},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that an alert left by the case before cannot satisfy the
        // check.
        state.setAlert(std::nullopt);
        state.addFolder(c.folder, app);
        ASSERT_TRUE(state.alert()) << c.name;
        EXPECT_EQ(state.alert()->title, c.title) << c.name;
    }
    // Reads the alert left by the last case of the loop, so the extra folder of “Other” has to
    // stay last in the table.
    EXPECT_EQ(state.alert()->message, u"It’s a folder of “Other”. A folder can be in one project only. Remove it from that project first."_qs);

    // Another project's main folder proposes moving that project in, with its open tasks.
    state.setAlert(std::nullopt);
    state.addFolder(fixture.data.filePath("donor"), app);
    EXPECT_EQ(state.alert(), std::nullopt);
    ASSERT_TRUE(state.pendingMoveIn());
    EXPECT_EQ(state.pendingMoveIn()->source.id, donor);
    // Two open tasks in Now, one in Next and one in Blocked make 4; the ticked one is not counted.
    EXPECT_EQ(state.pendingMoveIn()->openTasks, 4);
    EXPECT_FALSE(state.pendingMoveIn()->targetHasFile);

    // Without a file in the target nothing is copied; the donor becomes a folder of app.
    state.confirmMoveIn();
    EXPECT_EQ(state.pendingMoveIn(), std::nullopt);
    EXPECT_EQ(library.project(donor), std::nullopt);
    EXPECT_EQ(state.selection(), SidebarItem::project(app));
    // The donor's folder is the first extra folder of app, and its ID can be looked up there.
    EXPECT_TRUE(library.project(app)->folder(library.project(app)->extraFolders->first().id));

    // A new folder goes in.
    const qint64 generation = state.refreshGeneration();
    state.addFolder(fixture.data.mkdir("backend"), app);
    // The donor's folder and backend make 2.
    EXPECT_EQ(library.project(app)->extraFolders->size(), 2);
    // The generation was read just before the call, so adding one folder has to raise it by
    // exactly one.
    EXPECT_EQ(state.refreshGeneration(), generation + 1);
}

// Copying the tasks and moving the project succeed or fail together: when the copy fails, the
// source project has to stay in the library.
TEST(AppStateProjects, MovingInCopiesOpenTasksOrNothing)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    fixture.data.write("target/QUORVEL.md", "## Now\n- [ ] mine\n");
    fixture.data.write("source/QUORVEL.md", "## Next\n- [ ] theirs\n");
    const QUuid target = added(library, fixture.data.filePath("target"));
    const QUuid source = added(library, fixture.data.filePath("source"));
    // Only proposes the move. The source's folder is still there now and is removed before the
    // confirmation, so the failure falls between the two steps.
    state.addFolder(fixture.data.filePath("source"), target);
    ASSERT_TRUE(state.pendingMoveIn());
    EXPECT_TRUE(state.pendingMoveIn()->targetHasFile);

    // The source's folder went missing meanwhile: nothing is moved.
    ASSERT_TRUE(QDir(fixture.data.filePath("source")).removeRecursively());
    library.refreshFolderAvailability(source);
    state.confirmMoveIn();
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"The tasks couldn’t be copied, so nothing was moved."_qs);
    EXPECT_TRUE(state.alert()->message.startsWith(u"Quorvel couldn’t update QUORVEL.md. "));
    EXPECT_TRUE(library.project(source));

    // Writing the file brings the folder back, and the refresh after it lets the library see that
    // before the move is proposed again.
    fixture.data.write("source/QUORVEL.md", "## Next\n- [ ] theirs\n");
    library.refreshFolderAvailability(source);
    state.setAlert(std::nullopt);
    state.addFolder(fixture.data.filePath("source"), target);
    state.confirmMoveIn();
    EXPECT_EQ(state.alert(), std::nullopt);
    EXPECT_FALSE(library.project(source));
    // The copied task is marked with where it came from: “theirs” arrives as “source: theirs”.
    EXPECT_TRUE(fixture.data.read("target/QUORVEL.md").contains("- [ ] source: theirs"))
        << fixture.data.read("target/QUORVEL.md").constData();
}

TEST(AppStateProjects, AddingProjectsAndLocatingFolders)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QString one = fixture.data.mkdir("one");
    const QUuid existing = added(library, one);
    library.updateProject(existing, [](Project &p) { p.name = "One"; });

    // Of the three paths, “one” is in the library already and is given twice, so only “two” is new
    // and the result is 1.
    EXPECT_EQ(state.addProjects({one, fixture.data.mkdir("two"), one}), 1);
    // addProjects returns a count and no IDs, so the new project is found through its folder.
    const QUuid two = library.ownerOfFolder(fixture.data.filePath("two"))->project.id;
    EXPECT_EQ(state.selection(), SidebarItem::project(two));
    EXPECT_EQ(state.addProjects({one}), 0);
    EXPECT_EQ(state.selection(), SidebarItem::project(two)) << "nothing new leaves the selection";

    // The chooser answers for the purpose it was opened with.
    QList<FolderPurpose> asked;
    QString answer;
    // Stands in for the folder dialog: it records the purpose and answers at once with the current
    // `answer`. An empty answer is a cancel, for which the callback is not called at all.
    state.setFolderChooser([&](const FolderPurpose &purpose, std::function<void(const QString &)> chosen) {
        asked.append(purpose);
        if (!answer.isEmpty())
            chosen(answer);
    });
    answer = one;
    state.pickFolder(FolderPurpose::addProject());
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"This folder is already in Quorvel."_qs);
    EXPECT_EQ(state.alert()->message, u"It’s listed as “One”. It’s now selected."_qs);
    // Choosing a known folder adds nothing but moves the selection from “two” to the project that
    // owns it.
    EXPECT_EQ(state.selection(), SidebarItem::project(existing));

    answer.clear(); // a cancel says nothing
    state.setAlert(std::nullopt);
    // With the project's own ID given for the folder as well, the chooser is asked to relocate the
    // project's main folder.
    state.beginLocatingFolder(two, two);
    EXPECT_EQ(asked.last(), FolderPurpose::relocate(two));
    EXPECT_EQ(state.alert(), std::nullopt);

    answer = one;
    // “one” is the main folder of another project, so relocating “two” there is refused with an
    // alert.
    state.pickFolder(FolderPurpose::relocate(two));
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->message, u"A folder can be in one project only. Choose a different folder."_qs);

    answer = fixture.data.mkdir("three");
    state.setAlert(std::nullopt);
    state.pickFolder(FolderPurpose::relocate(two));
    EXPECT_EQ(state.alert(), std::nullopt);
    // The project keeps its ID and only its main folder path changes, so the selection by ID still
    // fits.
    EXPECT_EQ(library.project(two)->folderPath, answer);
    EXPECT_EQ(state.selection(), SidebarItem::project(two));
    EXPECT_EQ(FolderPurpose::relocateFolder({}, {}).message(), u"Find this folder."_qs);
}

TEST(AppStateProjects, AFolderThatCannotBeOpenedSaysWhyWhenAddedAndUsed)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QString locked = fixture.data.mkdir("locked");
    // Mode 0 does not stop root, so the data folder is handed to another user and the checks run
    // as that user.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_TRUE(test::handToUnprivilegedUser(fixture.data.path()));
    // Run as a user the folder is closed to; each check is one bit of the status.
    const int failed = test::runUnprivileged([&] {
        // Failures are gathered in a number and returned, to be judged by the expectation after
        // the call. If both alerts are wrong, the result is 1 | 2 = 3.
        int failures = 0;
        state.folderPicked(locked, FolderPurpose::addProject());
        const auto owner = fixture.library->ownerOfFolder(locked);
        // Returns at once because the later checks use the owner's project. 0xFF sets all eight
        // low bits, which sets it apart from the sums of the single checks.
        if (!owner || state.selection() != SidebarItem::project(owner->project.id))
            return 0xFF;
        // The folder is in the library and selected by now, so this alert is a warning about an
        // added folder, not a refusal.
        if (state.alert()
            != AlertContent {u"Quorvel can’t open “locked”."_qs,
                             u"The folder was added, but it can’t be opened: Permission denied. Check its "
                             "permissions, then choose Project › Refresh."_qs})
            failures |= 1;
        state.setAlert(std::nullopt);
        state.newTerminal(owner->project, std::nullopt);
        if (state.alert()
            != AlertContent {u"The project folder can’t be opened."_qs,
                             u"Permission denied. Check its permissions, then try again."_qs})
            failures |= 2;
        return failures;
    });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_EQ(failed, 0);

    // A folder that opens is added without a word.
    state.folderPicked(fixture.data.mkdir("open"), FolderPurpose::addProject());
    EXPECT_EQ(state.alert(), std::nullopt);
}

TEST(AppStateProjects, AScanTakesTheFilesStatusAndNameAndTheRemindersOver)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    fixture.data.write("app/QUORVEL.md", "---\nname: Atlas\nstatus: paused\n---\n## Reminders\n- 2030-01-02 09:30 Ship it\n");
    const QUuid id = added(library, fixture.data.filePath("app"));
    // The scan carries the file's front matter into the library and its reminder into the
    // notifications.
    ASSERT_TRUE(finish(state.scanInsights(*library.project(id), true)));
    EXPECT_EQ(library.project(id)->status, ProjectStatus::paused);
    EXPECT_EQ(library.project(id)->name, u"Atlas"_qs);
    const QString prefix = ReminderNotifications::prefix(id);
    // The prefix is made from the project's ID and picks out this project's requests; one reminder
    // in the file gives one request.
    ASSERT_EQ(fixture.notifications->pendingRequests(prefix).size(), 1);
    EXPECT_EQ(fixture.notifications->pendingRequests(prefix).first().body, u"Reminder: Ship it"_qs);

    // A file without a status leaves the library's status alone.
    fixture.data.write("app/QUORVEL.md", "## Now\n- [ ] x\n");
    ASSERT_TRUE(finish(state.scanInsights(*library.project(id), true)));
    // The rewritten file has no front matter, so paused can only be left over from the first scan.
    EXPECT_EQ(library.project(id)->status, ProjectStatus::paused);
    // Reminders follow the file differently from the status: once the line is gone, its pending
    // request has to go as well.
    EXPECT_TRUE(fixture.notifications->pendingRequests(prefix).isEmpty());
}

TEST(AppStateProjects, InsideRepositoriesBecomeFoldersWithTheirGitHubLinks)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QString main = fixture.data.mkdir("suite");
    // This HTTPS address and the SSH form used for services/api name the same repository,
    // acme/tools, so only one of the two folders can get the link.
    makeRepository(fixture.data.mkdir("suite/app"), "https://github.com/acme/tools.git");
    makeRepository(fixture.data.mkdir("suite/services/api"), "git@github.com:acme/tools.git");
    makeRepository(fixture.data.mkdir("suite/web"), "https://github.com/acme/web.git");
    const QUuid other = added(library, fixture.data.mkdir("elsewhere"));
    // Linked before the scan, so that acme/web is already taken when suite/web is found.
    library.linkGitHubRepository(GitHubRepository::make("acme", "web"), other);
    const QUuid id = added(library, main);

    ASSERT_TRUE(finish(state.scanInsights(*library.project(id), false)));
    const QList<ProjectFolder> folders = library.project(id)->extraFolders.value_or(QList<ProjectFolder>());
    ASSERT_EQ(folders.size(), 3);
    // Keyed by the last part of the path, which is different for the three folders: app, api and
    // web.
    QHash<QString, std::optional<GitHubRepository>> links;
    for (const ProjectFolder &folder : folders) {
        EXPECT_EQ(folder.isInside, true);
        links.insert(QFileInfo(folder.path).fileName(), folder.gitHubRepository);
    }
    EXPECT_EQ(links.value("app"), GitHubRepository::make("acme", "tools"));
    EXPECT_EQ(links.value("api"), std::nullopt) << "the project is linked to acme/tools already";
    EXPECT_EQ(links.value("web"), std::nullopt) << "another project is linked to acme/web";

    // A search that could not list a folder keeps the inside folders below it, named and
    // linked as they were.
    state.setRepositorySearch([main](const QString &) {
        // The first list holds the repositories found, the second the folders that could not be
        // listed. web is found again, services/api is kept because it lies below services, and app
        // is kept because it is itself in the second list, which makes 3.
        return RepositoryFinder::Result {{main + "/web"}, {main + "/services", main + "/app"}};
    });
    ASSERT_TRUE(finish(state.scanInsights(*library.project(id), true)));
    const QList<ProjectFolder> kept = library.project(id)->extraFolders.value_or(QList<ProjectFolder>());
    EXPECT_EQ(kept.size(), 3);
    // Without this flag the test would pass if app were missing, as the checks inside the loop
    // would never run.
    bool appKept = false;
    for (const ProjectFolder &folder : kept) {
        if (folder.path == main + "/app") {
            appKept = true;
            EXPECT_EQ(folder.name, u"app"_qs);
            EXPECT_EQ(folder.gitHubRepository, GitHubRepository::make("acme", "tools"));
        }
    }
    EXPECT_TRUE(appKept);

    // Once the main folder is a repository itself, it has no inside folders.
    state.setRepositorySearch(&RepositoryFinder::search);
    // The real search is back in place before this scan; the stub would go on reporting web
    // whatever is on disk.
    makeRepository(main);
    ASSERT_TRUE(finish(state.scanInsights(*library.project(id), true)));
    EXPECT_TRUE(library.project(id)->extraFolders.value_or(QList<ProjectFolder>()).isEmpty());
}

TEST(AppStateProjects, RemovingAFolderRescansAndRefreshes)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const QUuid id = added(library, fixture.data.mkdir("app"));
    library.addFolder(fixture.data.mkdir("api"), id);
    const QUuid folder = library.project(id)->extraFolders->first().id;
    // Read after the setup, so that the rise by one checked below is due to removeFolder alone.
    const qint64 generation = state.refreshGeneration();
    state.removeFolder(folder, id);
    EXPECT_TRUE(library.project(id)->extraFolders.value_or(QList<ProjectFolder>()).isEmpty());
    EXPECT_EQ(state.refreshGeneration(), generation + 1);
}

} // namespace
