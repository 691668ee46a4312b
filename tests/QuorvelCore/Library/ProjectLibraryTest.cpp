/*
 * Exercises the project library as a whole: adding and updating projects, inbox ideas, folder
 * availability, and saving to and loading from a JSON file. A change goes into memory first and
 * starts a delayed save; saveNow() writes at once. Tests that look at the file work in a temporary
 * directory and read it back through a second storage object, so they see what is on disk and not
 * what the library remembers. Signal spies count notifications, which shows that calls without a
 * real change stay silent. Tests that need no file pass std::nullopt as storage.
 */
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/ManualDebounceTimer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace std::chrono_literals;
using quorvel::test::TempDir;

namespace {

// Makes a new storage object on the same path at each call, so a library can be reopened and the
// file read independently of the library under test. The "data" folder is not created here; saving
// has to do that.
LibraryStorage storageIn(const TempDir &dir)
{
    return LibraryStorage(dir.filePath("data/library.json"));
}

// Records a failure but still returns the id, since ASSERT cannot be used in a function with a
// return value.
QUuid addedID(const ProjectLibrary::AddResult &result)
{
    EXPECT_EQ(result.kind, ProjectLibrary::AddResult::Kind::added);
    return result.projectID;
}

} // namespace

TEST(ProjectLibrary, AddsProjectsOncePerFolder)
{
    TempDir dir;
    const QString app = dir.mkdir("app");
    // The inner folder has to exist for "app/inner/.." to name a real path, and it becomes a
    // project of its own later.
    dir.mkdir("app/inner");
    ProjectLibrary library(storageIn(dir));
    QSignalSpy changed(&library, &ProjectLibrary::projectsChanged);

    const QUuid id = addedID(library.addProject(app));
    ASSERT_EQ(library.projects().size(), 1);
    const Project project = library.projects().first();
    EXPECT_EQ(project.name, "app");
    EXPECT_EQ(project.status, ProjectStatus::active);
    EXPECT_TRUE(project.summary.isEmpty());
    EXPECT_FALSE(project.extraFolders);
    EXPECT_TRUE(project.folderBookmark);
    // A new project starts with both stamps equal, so a later difference means it was changed.
    EXPECT_EQ(project.createdAt, project.updatedAt);
    EXPECT_TRUE(library.folderAvailability().contains(id));
    EXPECT_EQ(library.availability(id), FolderAvailability::available());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(library.hasPendingSave());

    // Four spellings of one folder: as given, with a trailing slash, through a child and back, and
    // with a "." part. They must resolve to the same project and give its id.
    for (const QString &again : {app, app + "/", app + "/inner/..", app + "/./"})
        EXPECT_EQ(library.addProject(again), ProjectLibrary::AddResult::alreadyAdded(id)) << qPrintable(again);
    EXPECT_EQ(library.projects().size(), 1);
    // A repeated add is not a change, so no second signal is sent.
    EXPECT_EQ(changed.count(), 1);

    // A folder inside another project's folder becomes a project of its own, while an
    // extra folder of some project is already added.
    const QUuid inner = addedID(library.addProject(app + "/inner"));
    EXPECT_NE(inner, id);
    // Puts the extra folder in directly instead of through addFolder(), so the path need not exist
    // on disk.
    library.updateProject(id, [&](Project &p) {
        p.extraFolders = QList<ProjectFolder>{{QUuid::createUuid(), "x", dir.filePath("x"), {}, {}, {}}};
    });
    EXPECT_EQ(library.addProject(dir.filePath("x")), ProjectLibrary::AddResult::alreadyAdded(id));
    // An id the library has no entry for is taken as available.
    EXPECT_EQ(library.availability(QUuid::createUuid()), FolderAvailability::available());
}

TEST(ProjectLibrary, SavesOnceAfterABurstOfChanges)
{
    TempDir dir;
    ProjectLibrary library(storageIn(dir), {}, 300ms);
    auto timer = std::make_unique<test::ManualDebounceTimer>();
    // The library takes ownership of the timer below, so the reference is kept beforehand; it is
    // valid for as long as the library holds that timer.
    test::ManualDebounceTimer &saveTimer = *timer;
    // Has to come before the first change, or the library's own timer would be the one started.
    library.setSaveTimer(std::move(timer));
    QSignalSpy saved(&library, &ProjectLibrary::saved);

    library.addInboxIdea("one", "");
    EXPECT_TRUE(saveTimer.isActive());
    EXPECT_EQ(saveTimer.delay(), 300ms);
    library.addInboxIdea("two", ""); // starts the delay again
    // Two changes start the timer twice, yet no save has happened so far, and the file does not
    // even exist.
    EXPECT_EQ(saveTimer.starts(), 2);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/library.json")));
    saveTimer.fire();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(library.hasPendingSave());
    // Both ideas arrive with a single save.
    EXPECT_EQ(storageIn(dir).read()->inbox.size(), 2);

    // Saving at once cancels the pending save.
    library.addInboxIdea("three", "");
    library.saveNow();
    EXPECT_EQ(saved.count(), 2);
    EXPECT_FALSE(library.hasPendingSave());
    // Firing the timer after the direct save must not write a second time, so the count stays at
    // 2.
    saveTimer.fire();
    EXPECT_EQ(saved.count(), 2);
    // New ideas go to the front of the inbox, so the last one added is first.
    EXPECT_EQ(storageIn(dir).read()->inbox.first().title, "three");
}

// Runs with the library's own timer in place of the manual one, so the event loop has to turn for
// the save to happen.
TEST(ProjectLibrary, TheApplicationsTimerSavesAfterTheDelay)
{
    TempDir dir;
    ProjectLibrary library(storageIn(dir), {}, 50ms);
    QSignalSpy saved(&library, &ProjectLibrary::saved);
    library.addInboxIdea("one", "");
    EXPECT_TRUE(library.hasPendingSave());
    // wait() runs the event loop and returns as soon as the signal comes. The ten seconds are a
    // limit for slow machines; the delay itself is 50 ms.
    ASSERT_TRUE(saved.wait(10'000));
    EXPECT_EQ(storageIn(dir).read()->inbox.size(), 1);
}

TEST(ProjectLibrary, SavesTheSameBytesTwiceAndLoadsThemBack)
{
    TempDir dir;
    const QString app = dir.mkdir("app");
    QByteArray first;
    {
        ProjectLibrary library(storageIn(dir));
        library.addProject(app);
        library.addInboxIdea("Idea", "Some details");
        library.saveNow();
        first = dir.read("data/library.json");
        // Saving unchanged data again must give the same bytes, so nothing that varies between
        // saves, such as the time of saving, may go into the file.
        library.saveNow();
        EXPECT_EQ(dir.read("data/library.json"), first);
        EXPECT_EQ(library.exportData(), first);
    }
    // The first library is gone by now, closed by the inner scope, so what is found here comes
    // from the file.
    ProjectLibrary reopened(storageIn(dir));
    EXPECT_EQ(reopened.projects().size(), 1);
    EXPECT_EQ(reopened.inbox().size(), 1);
    EXPECT_FALSE(reopened.storageProblem());
    // Loading is not a change: no save is pending, and an explicit one reproduces the file byte
    // for byte.
    EXPECT_FALSE(reopened.hasPendingSave());
    reopened.saveNow();
    EXPECT_EQ(dir.read("data/library.json"), first);
}

// A library without storage keeps its changes in memory. Neither a change nor saveNow() may start
// a save or send the saved signal.
TEST(ProjectLibrary, WithoutStorageNothingIsWritten)
{
    ProjectLibrary library(std::nullopt);
    QSignalSpy saved(&library, &ProjectLibrary::saved);
    library.addInboxIdea("Idea", "");
    EXPECT_FALSE(library.hasPendingSave());
    library.saveNow();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(library.storageLocation());
    EXPECT_EQ(library.inbox().size(), 1);
}

TEST(ProjectLibrary, AnUnreadableFileBlocksSaving)
{
    TempDir dir;
    // A directory at the file's path makes reading fail without there being any content to judge
    // as damaged.
    dir.mkdir("data/library.json");
    ProjectLibrary library(storageIn(dir));
    ASSERT_TRUE(library.storageProblem());
    // The start and the end of the message are fixed; between them stands the reason for the
    // failure, which is left open.
    EXPECT_TRUE(library.storageProblem()->startsWith("Your saved projects couldn't be read from "
                                                     + dir.filePath("data/library.json") + ": "));
    EXPECT_TRUE(library.storageProblem()->endsWith(
        " To protect that file, changes won't be saved until Quorvel is reopened and can read it."));
    EXPECT_TRUE(library.isSavingBlocked());

    QSignalSpy saved(&library, &ProjectLibrary::saved);
    library.addInboxIdea("Idea", "");
    // While saving is blocked a change does not even start the delay, and saveNow() does nothing,
    // so whatever is at the path stays untouched.
    EXPECT_FALSE(library.hasPendingSave());
    library.saveNow();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("data/library.json")).isDir());
}

TEST(ProjectLibrary, AFileMovedAsideIsReportedAndKept)
{
    TempDir dir;
    dir.write("data/library.json", "not json");
    ProjectLibrary library(storageIn(dir));
    ASSERT_TRUE(library.storageProblem());
    // The part of the name that varies is matched by the star. Exactly one such file must exist,
    // since its name is used in the checks below.
    const QStringList aside = QDir(dir.filePath("data")).entryList({"library.unreadable-*.json"});
    ASSERT_EQ(aside.size(), 1);
    const QString problem = *library.storageProblem();
    EXPECT_TRUE(problem.startsWith("Your saved projects couldn't be opened. It could not be read: ")) << qPrintable(problem);
    EXPECT_TRUE(problem.endsWith(" The original file was kept at " + dir.filePath("data/" + aside.first())
                                 + ". Quorvel started with an empty library."))
        << qPrintable(problem);
    EXPECT_TRUE(library.projects().isEmpty());

    library.addInboxIdea("Idea", "");
    // Unlike a file that could not be read at all, damaged content was moved aside, so saving is
    // allowed. The first successful save also clears the problem.
    library.saveNow();
    EXPECT_FALSE(library.storageProblem());
    EXPECT_EQ(dir.read("data/" + aside.first()), "not json");
    EXPECT_EQ(storageIn(dir).read()->inbox.size(), 1);
}

TEST(ProjectLibrary, AFailedWriteIsShownAndRetried)
{
    TempDir dir;
    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created and the write fails.
    dir.write("blocker", "x");
    const QString file = dir.filePath("blocker/library.json");
    ProjectLibrary library{LibraryStorage(file)};
    // A library file that does not exist yet is no problem; the library just starts empty.
    EXPECT_FALSE(library.storageProblem());
    library.addInboxIdea("Idea", "");
    library.saveNow();
    ASSERT_TRUE(library.storageProblem());
    EXPECT_TRUE(library.storageProblem()->startsWith("Your changes couldn't be saved to " + file + ": "));
    // The failed save loses nothing: the idea stays in memory and is there for the next attempt.
    EXPECT_EQ(library.inbox().size(), 1);

    QFile::remove(dir.filePath("blocker"));
    // With the blocker gone, the same call creates the folder, writes the file and clears the
    // problem.
    library.saveNow();
    EXPECT_FALSE(library.storageProblem());
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(ProjectLibrary, UpdatesOnlyOnARealChange)
{
    ProjectLibrary library(std::nullopt);
    const QUuid id = addedID(library.addProject("/nowhere/app"));
    const QDateTime before = library.project(id)->updatedAt;
    const QDateTime later = before.addSecs(60);
    // The clock is set one minute ahead and stands still, so an updated stamp equals "later"
    // exactly and does not depend on how fast the test runs.
    library.setClock([&] { return later; });
    QSignalSpy changed(&library, &ProjectLibrary::projectsChanged);

    // Three calls that change nothing: the same name again, removing a link that is not there, and
    // an unknown project. None may send a signal or touch updatedAt.
    library.updateProject(id, [](Project &p) { p.name = "app"; });
    library.linkGitHubRepository(std::nullopt, id);
    library.updateProject(QUuid::createUuid(), [](Project &p) { p.name = "other"; });
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(library.project(id)->updatedAt, before);

    library.linkGitHubRepository(GitHubRepository::make("acme", "app"), id);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(library.project(id)->updatedAt, later);
    EXPECT_EQ(library.project(id)->gitHubRepository->fullName(), "acme/app");

    const QUuid folderID = QUuid::createUuid();
    library.updateProject(id, [&](Project &p) { p.extraFolders = QList<ProjectFolder>{{folderID, "x", "/x", {}, {}, {}}}; });
    // With a folder id in the middle the link goes to that extra folder and leaves the project's
    // own link alone.
    library.linkGitHubRepository(GitHubRepository::make("acme", "x"), folderID, id);
    EXPECT_EQ(library.project(id)->extraFolders->first().gitHubRepository->fullName(), "acme/x");
    // The project's id as folder id means the main folder, so this replaces the link acme/app with
    // acme/main.
    library.linkGitHubRepository(GitHubRepository::make("acme", "main"), id, id);
    EXPECT_EQ(library.project(id)->gitHubRepository->fullName(), "acme/main");
    const int count = changed.count();
    // An unknown folder id in a known project changes nothing.
    library.linkGitHubRepository(GitHubRepository::make("acme", "y"), QUuid::createUuid(), id);
    EXPECT_EQ(changed.count(), count);
}

// A detected name replaces an empty name or one equal to the folder's name, since neither shows a
// choice by the user. "My Name" differs from "app" and is kept.
TEST(ProjectLibrary, AdoptsDetectedNamesUntilTheUserNamesTheProject)
{
    const struct {
        const char *current;
        const char *detected;
        const char *result;
    } cases[] = {
        {"", "Detected", "Detected"},
        {"app", "Detected", "Detected"},
        {"My Name", "Detected", "My Name"},
        {"app", "app", "app"},
    };
    for (const auto &c : cases) {
        ProjectLibrary library(std::nullopt);
        // The trailing slash checks that the folder name is still taken as "app" and not as the
        // empty text after the slash.
        const QUuid id = addedID(library.addProject("/nowhere/app/"));
        library.updateProject(id, [&](Project &p) { p.name = c.current; });
        library.adoptDetectedName(c.detected, id);
        EXPECT_EQ(library.project(id)->name, c.result) << c.current;
    }
}

TEST(ProjectLibrary, UsableFoldersFollowAvailability)
{
    TempDir dir;
    const QString main = dir.mkdir("main");
    const QString a = dir.mkdir("a");
    const QString b = dir.mkdir("b");
    ProjectLibrary library(std::nullopt);
    const QUuid id = addedID(library.addProject(main));
    library.updateProject(id, [&](Project &p) {
        // Set directly, so the refresh that follows is what looks at these folders on disk.
        p.extraFolders = QList<ProjectFolder>{{QUuid::createUuid(), "a", a, {}, {}, {}}, {QUuid::createUuid(), "b", b, {}, {}, {}}};
    });
    library.refreshFolderAvailability();
    EXPECT_EQ(library.usableFolders(*library.project(id)).size(), 3);
    QSignalSpy availabilityChanged(&library, &ProjectLibrary::folderAvailabilityChanged);
    library.refreshFolderAvailability();
    // The spy was set up after the first refresh, so it sees just the second one, which found
    // nothing new and must stay silent.
    EXPECT_EQ(availabilityChanged.count(), 0);

    QDir(a).removeRecursively();
    // Given an id, the refresh looks at that project's folders.
    library.refreshFolderAvailability(id);
    const auto usable = library.usableFolders(*library.project(id));
    ASSERT_EQ(usable.size(), 2);
    // The main folder comes first and the remaining extra folders keep their order.
    EXPECT_EQ(usable[0].path, main);
    EXPECT_EQ(usable[1].path, b);

    QDir(main).removeRecursively();
    // A file in place of the folder has to be told apart from a missing folder.
    dir.write("main", "now a file");
    library.refreshFolderAvailability();
    EXPECT_EQ(library.availability(id), FolderAvailability::notADirectory());
    // Folder b still exists, but without a usable main folder the whole project has none.
    EXPECT_TRUE(library.usableFolders(*library.project(id)).isEmpty());

    // Removing the project removes every entry of its folders.
    library.removeProject(id);
    EXPECT_TRUE(library.folderAvailability().isEmpty());
}

TEST(ProjectLibrary, FollowsFoldersMovedOnDisk)
{
    TempDir dir;
    const QString app = dir.mkdir("app");
    const QString server = dir.mkdir("server");
    // Declared outside the block because they are compared after the first library is gone.
    QUuid id;
    QDateTime updated;
    {
        ProjectLibrary library(storageIn(dir));
        id = addedID(library.addProject(app));
        library.updateProject(id, [&](Project &p) {
            p.name = "My App";
            // The bookmark is what lets a folder be found again after it has moved, so it has to
            // be given here; for the main folder addProject() makes one.
            p.extraFolders = QList<ProjectFolder>{
                {QUuid::createUuid(), "Backend", server, FolderLocator::makeBookmark(server), {}, {}}};
        });
        library.saveNow();
        updated = library.project(id)->updatedAt;
    }
    ASSERT_TRUE(QDir().rename(app, dir.filePath("renamed")));
    // Opening the library is enough to follow the move: the new path, the stamp, the pending save
    // and the notice are there without a refresh.
    ProjectLibrary library(storageIn(dir));
    const Project moved = *library.project(id);
    EXPECT_EQ(moved.folderPath, dir.filePath("renamed"));
    EXPECT_NE(moved.updatedAt, updated);
    EXPECT_EQ(library.availability(id), FolderAvailability::available());
    EXPECT_TRUE(library.hasPendingSave());
    EXPECT_EQ(library.notice(), "“My App” was moved. Quorvel now uses " + dir.filePath("renamed") + ".");

    const QString newServer = dir.filePath("renamed/server");
    // The extra folder moves into the project's main folder, which shows that a move on disk is
    // followed even when the folders then nest.
    ASSERT_TRUE(QDir().rename(server, newServer));
    // Cleared so that the next check cannot be met by the notice of the first move.
    library.setNotice(std::nullopt);
    library.refreshFolderAvailability();
    EXPECT_EQ(library.project(id)->extraFolders->first().path, newServer);
    EXPECT_EQ(library.notice(), "The “Backend” folder of “My App” was moved. Quorvel now uses " + newServer + ".");
    // The stored bookmark must fit the new path, or the next check would not find the folder.
    EXPECT_EQ(FolderLocator().check(newServer, library.project(id)->extraFolders->first().bookmark),
              FolderAvailability::available());
}

TEST(ProjectLibrary, RelocatesFoldersWhereNothingElseIs)
{
    TempDir dir;
    ProjectLibrary library(std::nullopt);
    const QUuid one = addedID(library.addProject(dir.mkdir("one")));
    const QUuid two = addedID(library.addProject(dir.mkdir("two")));
    const QUuid extra = QUuid::createUuid();
    library.updateProject(one, [&](Project &p) {
        p.extraFolders = QList<ProjectFolder>{{extra, "e", dir.mkdir("e"), {}, {}, {}}};
    });

    // Three targets are refused: another project's main folder, the project's own extra folder,
    // and a folder inside that extra folder.
    EXPECT_FALSE(library.relocateFolder(one, one, dir.filePath("two")));
    EXPECT_FALSE(library.relocateFolder(one, one, dir.filePath("e")));
    EXPECT_FALSE(library.relocateFolder(one, one, dir.mkdir("e/inside")));
    // A folder may be "moved" to where it already is; it must not be found in its own way.
    EXPECT_TRUE(library.relocateFolder(one, one, dir.filePath("one")));
    EXPECT_TRUE(library.relocateFolder(extra, one, dir.mkdir("new-e") + "/"));
    // The trailing slash is gone from the stored path, and the folder, which had no bookmark until
    // now, has one for the new place.
    EXPECT_EQ(library.project(one)->extraFolders->first().path, dir.filePath("new-e"));
    EXPECT_TRUE(library.project(one)->extraFolders->first().bookmark);
    EXPECT_TRUE(library.relocateFolder(one, one, dir.mkdir("new-one")));
    EXPECT_EQ(library.project(one)->folderPath, dir.filePath("new-one"));
    // Unknown ids leave nothing to move, which is not reported as a refusal.
    EXPECT_TRUE(library.relocateFolder(QUuid::createUuid(), QUuid::createUuid(), dir.filePath("x")));

    // The target need not exist: the path is stored as given, and the folder then counts as
    // missing.
    library.relocateProject(two, dir.filePath("gone"));
    EXPECT_EQ(library.project(two)->folderPath, dir.filePath("gone"));
    EXPECT_EQ(library.availability(two), FolderAvailability::missing());
}

TEST(ProjectLibrary, InboxIdeasAndStartingProjects)
{
    TempDir dir;
    ProjectLibrary library(std::nullopt);
    QSignalSpy inboxChanged(&library, &ProjectLibrary::inboxChanged);
    // A title of nothing but white space makes no idea and sends no signal, whatever the details
    // say.
    library.addInboxIdea(" \t\n", "details");
    EXPECT_TRUE(library.inbox().isEmpty());
    EXPECT_EQ(inboxChanged.count(), 0);
    // White space around the title and the details is cut off before storing.
    library.addInboxIdea(" First\n", "  about it \n");
    library.addInboxIdea("Second", "");
    ASSERT_EQ(library.inbox().size(), 2);
    EXPECT_EQ(library.inbox()[0].title, "Second");
    EXPECT_EQ(library.inbox()[1].title, "First");
    EXPECT_EQ(library.inbox()[1].details, "about it");

    const QUuid first = library.inbox()[1].id;
    // Setting the title to what it already is does not count, so the signals stay at the two from
    // the additions; the change of details below makes three.
    library.updateInboxIdea(first, [](InboxIdea &idea) { idea.title = "First"; });
    EXPECT_EQ(inboxChanged.count(), 2);
    library.updateInboxIdea(first, [](InboxIdea &idea) { idea.details = "changed"; });
    EXPECT_EQ(inboxChanged.count(), 3);

    // An unknown idea gives no result at all, which differs from a result saying that the folder
    // is taken.
    EXPECT_FALSE(library.startProject(QUuid::createUuid(), dir.filePath("p")));
    const auto started = library.startProject(first, dir.mkdir("p"));
    ASSERT_TRUE(started);
    const Project project = *library.project(addedID(*started));
    // The idea's title becomes the project's name and its details the summary. The status is
    // planning, where a project added directly starts as active.
    EXPECT_EQ(project.name, "First");
    EXPECT_EQ(project.summary, "changed");
    EXPECT_EQ(project.status, ProjectStatus::planning);
    // The idea that was started leaves the inbox; the other one stays.
    ASSERT_EQ(library.inbox().size(), 1);

    const QUuid second = library.inbox()[0].id;
    // The folder already belongs to the project just started, so its id is returned, and the idea
    // stays in the inbox for another try.
    EXPECT_EQ(library.startProject(second, dir.filePath("p")), ProjectLibrary::AddResult::alreadyAdded(project.id));
    EXPECT_EQ(library.inbox().size(), 1);
    library.removeInboxIdea(second);
    EXPECT_TRUE(library.inbox().isEmpty());
}
