/*
 * Exercises how a project library keeps the extra folders of its projects: added by hand, moved in
 * as a whole project, or synced from repositories found inside the main folder. The libraries here
 * are built with std::nullopt for storage, so nothing is saved, and the invented paths need not
 * exist on disk. A test changes the library through its public calls, then reads the project back
 * and often checks folderAvailability() too, because both must change together. A project's own id
 * doubles as the id of its main folder in calls that take a folder id.
 */
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;
using Result = ProjectLibrary::AddFolderResult;

namespace {

// Uses EXPECT rather than ASSERT because the function returns a value, so after a failure the test
// goes on with whatever projectID holds.
QUuid add(ProjectLibrary &library, const QString &path)
{
    const auto result = library.addProject(path);
    EXPECT_EQ(result.kind, ProjectLibrary::AddResult::Kind::added) << qPrintable(path);
    return result.projectID;
}

// Gives the paths in stored order. An unknown project and one without extra folders both come back
// as an empty list, so a test that must tell them apart looks at extraFolders itself.
QStringList extraPaths(const ProjectLibrary &library, const QUuid &id)
{
    QStringList paths;
    const auto project = library.project(id);
    if (project && project->extraFolders) {
        for (const ProjectFolder &folder : *project->extraFolders)
            paths.append(folder.path);
    }
    return paths;
}

} // namespace

TEST(ProjectLibraryFolders, AddFolderAnswers)
{
    ProjectLibrary library(std::nullopt);
    const QUuid p = add(library, "/a/b");
    const QUuid other = add(library, "/o");
    const QUuid nesting = add(library, "/n");
    // The "/n" case below rests on this call: /n answers overlaps because its extra folder lies
    // inside /a/b, while /o, whose extra folder is clear of /a/b, answers isAnotherProject.
    library.addFolder("/a/b/inner-of-n", nesting); // nests with p's main folder
    const QUuid otherExtra = library.addFolder("/o-extra", other).id;
    ASSERT_FALSE(otherExtra.isNull());

    const struct {
        const char *path;
        Result expected;
    } cases[] = {
        {"/a/b", Result::alreadyInProject()},
        {"/a/b/", Result::alreadyInProject()},
        {"/a/b/c", Result::overlaps()},
        {"/a", Result::overlaps()},
        {"/o", Result::isAnotherProject(other)},
        {"/n", Result::overlaps()},
        {"/o-extra", Result::inAnotherProject(other)},
    };
    // The cases share one library, which works because none of them may add a folder; the empty
    // list checked further down proves it.
    for (const auto &c : cases)
        EXPECT_EQ(library.addFolder(c.path, p), c.expected) << c.path;
    // With an unknown receiver a free path changes nothing and gets the neutral answer, while a
    // path that is another project's main folder is still reported as such.
    EXPECT_EQ(library.addFolder("/free", QUuid::createUuid()), Result::alreadyInProject());
    EXPECT_EQ(library.addFolder("/o", QUuid::createUuid()), Result::isAnotherProject(other));
    EXPECT_EQ(extraPaths(library, p), QStringList{});

    // /a/bc begins with the text "/a/b" but is its sibling, so overlap has to be judged by whole
    // path components, not by string prefix.
    const Result added = library.addFolder("/a/bc", p);
    ASSERT_EQ(added.kind, Result::Kind::added);
    // The trailing slash is dropped before storing, so the path reads back as /z/y.
    library.addFolder("/z/y/", p);
    EXPECT_EQ(library.addFolder("/a/bc", p), Result::alreadyInProject());
    EXPECT_EQ(extraPaths(library, p), QStringList({"/a/bc", "/z/y"}));
    const ProjectFolder folder = *library.project(p)->folder(added.id);
    EXPECT_EQ(folder.name, "bc");
    EXPECT_FALSE(folder.isInside);
    EXPECT_TRUE(library.folderAvailability().contains(added.id));
}

TEST(ProjectLibraryFolders, MovesAProjectIntoAnother)
{
    ProjectLibrary library(std::nullopt);
    const QUuid receiver = add(library, "/r");
    const QUuid moved = add(library, "/m/app");
    // The name differs from the folder name "app", so the check on folder->name below shows which
    // of the two was taken.
    library.updateProject(moved, [](Project &p) { p.name = "Server"; });
    library.addFolder("/m/docs", moved);
    const QUuid docs = library.project(moved)->extraFolders->first().id;

    // Moving a project into itself, moving an unknown project and moving into an unknown receiver
    // are refused.
    EXPECT_FALSE(library.moveProject(receiver, receiver));
    EXPECT_FALSE(library.moveProject(QUuid::createUuid(), receiver));
    EXPECT_FALSE(library.moveProject(moved, QUuid::createUuid()));

    const auto folder = library.moveProject(moved, receiver);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name, "Server");
    EXPECT_EQ(folder->path, "/m/app");
    // The former main folder gets a new id instead of reusing the project's, so the availability
    // entry under the old project id has to disappear as well.
    EXPECT_NE(folder->id, moved);
    EXPECT_FALSE(library.project(moved));
    EXPECT_EQ(library.projects().size(), 1);
    const auto extras = *library.project(receiver)->extraFolders;
    // The moved main folder comes first, followed by the project's own extra folder, which keeps
    // its id.
    ASSERT_EQ(extras.size(), 2);
    EXPECT_EQ(extras[0], *folder);
    EXPECT_EQ(extras[1].id, docs);
    EXPECT_TRUE(library.folderAvailability().contains(folder->id));
    EXPECT_TRUE(library.folderAvailability().contains(docs));
    EXPECT_FALSE(library.folderAvailability().contains(moved));

    // A main folder name the user gave wins over the project name.
    const QUuid named = add(library, "/named");
    // Passing the project id as folder id names the main folder. Without that name the result
    // would be "named", the project's name.
    library.renameFolder(named, named, "Given");
    EXPECT_EQ(library.moveProject(named, receiver)->name, "Given");
}

TEST(ProjectLibraryFolders, RenamesAndRemovesFolders)
{
    ProjectLibrary library(std::nullopt);
    const QUuid p = add(library, "/p/app");
    const QUuid extra = library.addFolder("/q/server", p).id;

    library.renameFolder(p, p, "  Main\n");
    EXPECT_EQ(library.project(p)->mainFolderName, "Main");
    // The folder's real name counts as no custom name, so the stored one is cleared rather than
    // set to "app".
    library.renameFolder(p, p, "app");
    EXPECT_FALSE(library.project(p)->mainFolderName);
    // A name is set again first, so that the blank one has something to clear.
    library.renameFolder(p, p, "Main");
    library.renameFolder(p, p, " \t ");
    EXPECT_FALSE(library.project(p)->mainFolderName);

    library.renameFolder(extra, p, "Backend");
    EXPECT_EQ(library.project(p)->folder(extra)->name, "Backend");
    // An extra folder has no unnamed state: a blank name falls back to the last part of its path,
    // "server".
    library.renameFolder(extra, p, "  ");
    EXPECT_EQ(library.project(p)->folder(extra)->name, "server");

    library.syncInsideRepositories({"/p/app/lib"}, p);
    // Inside folders are stored ahead of folders the user added, so the synced one is first.
    const QUuid inside = library.project(p)->extraFolders->first().id;
    // Neither the main folder nor a synced inside folder can be removed this way; both calls leave
    // the project as it was.
    library.removeFolder(p, p);
    library.removeFolder(inside, p);
    EXPECT_EQ(extraPaths(library, p), QStringList({"/p/app/lib", "/q/server"}));
    library.removeFolder(extra, p);
    EXPECT_EQ(extraPaths(library, p), QStringList({"/p/app/lib"}));
    EXPECT_FALSE(library.folderAvailability().contains(extra));

    const QUuid other = add(library, "/other");
    const QUuid last = library.addFolder("/last", other).id;
    library.removeFolder(last, other);
    // Removing the last extra folder resets the optional itself instead of leaving an empty list
    // in it.
    EXPECT_FALSE(library.project(other)->extraFolders);
}

TEST(ProjectLibraryFolders, KeepsInsideRepositoriesInStep)
{
    ProjectLibrary library(std::nullopt);
    const QUuid p = add(library, "/p");
    const QUuid userFolder = library.addFolder("/elsewhere", p).id;
    const QUuid other = add(library, "/p/owned");

    // Of the seven paths two are taken: "/p/x/" repeats "/p/x", "/p" is the main folder, "/q/y"
    // and "/pq" lie outside it, and "/p/owned" is a project of its own.
    const auto added = library.syncInsideRepositories({"/p/x", "/p/a", "/p/x/", "/p", "/q/y", "/p/owned", "/pq"}, p);
    ASSERT_EQ(added.size(), 2);
    const Project project = *library.project(p);
    // The returned ids follow the order of the input, x then a, whereas the stored folders are
    // sorted by path and placed before the user's.
    EXPECT_EQ(project.folder(added[0])->path, "/p/x");
    EXPECT_EQ(project.folder(added[1])->path, "/p/a");
    EXPECT_EQ(extraPaths(library, p), QStringList({"/p/a", "/p/x", "/elsewhere"}));
    EXPECT_EQ(project.folder(added[0])->isInside, true);
    EXPECT_EQ(project.folder(added[0])->name, "x");
    EXPECT_TRUE(library.folderAvailability().contains(added[0]));
    EXPECT_TRUE(library.project(other));

    const QDateTime stamp = library.project(p)->updatedAt;
    // The same set in another order is no change: no new ids, and updatedAt stays.
    EXPECT_TRUE(library.syncInsideRepositories({"/p/a", "/p/x"}, p).isEmpty());
    EXPECT_EQ(library.project(p)->updatedAt, stamp);

    EXPECT_TRUE(library.syncInsideRepositories({"/p/a"}, p).isEmpty());
    EXPECT_EQ(extraPaths(library, p), QStringList({"/p/a", "/elsewhere"}));
    EXPECT_FALSE(library.folderAvailability().contains(added[0]));

    // An empty result removes the remaining inside folder but leaves the one the user added.
    library.syncInsideRepositories({}, p);
    EXPECT_EQ(extraPaths(library, p), QStringList({"/elsewhere"}));
    EXPECT_TRUE(library.project(p)->folder(userFolder));
    EXPECT_TRUE(library.syncInsideRepositories({"/p/a"}, QUuid::createUuid()).isEmpty());
}

TEST(ProjectLibraryFolders, KeepsInsideFoldersBelowAFolderThatCouldNotBeListed)
{
    ProjectLibrary library(std::nullopt);
    const QUuid p = add(library, "/p");
    library.syncInsideRepositories({"/p/apps/web", "/p/apps/api", "/p/lib"}, p);
    // Sorted by path the folders are api, web, lib, so index 1 is web.
    const QUuid web = library.project(p)->extraFolders->at(1).id;
    // The name and the link are state that would be lost if the sync dropped the folder and added
    // it again.
    library.renameFolder(web, p, "Website");
    library.linkGitHubRepository(GitHubRepository::make("acme", "web"), web, p);

    // /p/apps could not be listed this time: what lies below it is kept as it was.
    library.syncInsideRepositories({}, p, {"/p/apps/"});
    // /p/lib is gone because it was not found and does not lie below the unlisted /p/apps.
    EXPECT_EQ(extraPaths(library, p), QStringList({"/p/apps/api", "/p/apps/web"}));
    const ProjectFolder kept = *library.project(p)->folder(web);
    EXPECT_EQ(kept.name, "Website");
    EXPECT_EQ(kept.gitHubRepository->fullName(), "acme/web");

    // The main folder itself could not be listed: everything stays.
    library.syncInsideRepositories({}, p, {"/p"});
    EXPECT_EQ(extraPaths(library, p).size(), 2);

    // With no unlisted folder given, the list is complete again, and api, which is not in it,
    // goes.
    library.syncInsideRepositories({"/p/apps/web"}, p);
    EXPECT_EQ(extraPaths(library, p), QStringList({"/p/apps/web"}));
}

TEST(ProjectLibraryFolders, AMovedInProjectsInsideFoldersWaitForTheNextSync)
{
    ProjectLibrary library(std::nullopt);
    const QUuid receiver = add(library, "/r");
    const QUuid moved = add(library, "/m");
    library.syncInsideRepositories({"/m/a"}, moved);
    library.moveProject(moved, receiver);
    EXPECT_EQ(extraPaths(library, receiver), QStringList({"/m", "/m/a"}));
    library.syncInsideRepositories({"/r/b"}, receiver);
    // /m/a came along as an inside folder and is not among the repositories found now, so it is
    // dropped. /m itself is an ordinary extra folder and stays behind the new inside one.
    EXPECT_EQ(extraPaths(library, receiver), QStringList({"/r/b", "/m"}));
}
