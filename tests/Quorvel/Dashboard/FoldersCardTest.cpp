/*
 * Checks the folders card at two levels. The static text functions are fed hand-built projects and
 * inspections, so their wording is tested without git or a disk. The widget tests then build a
 * card over temporary repositories, pass it inspection results, and compare what its rows, menus
 * and rename dialog show with what the library holds. Library changes are followed by a turn of
 * the event loop before a row is read again, because the card catches up there.
 */
#include "Quorvel/Dashboard/FoldersCard.h"
#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Terminal/TerminalTabs.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include "../App/AppStateFixture.h"
#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::TempDir;
using quorvel::test::TempGitRepository;

namespace {

// Makes a snapshot by hand, so counts need not come from git. No branch stands for a detached
// head. A single remote is called origin; several are called r0, r1 and so on, since the size is
// read before the append.
GitSnapshot foldersCardSnapshot(
    std::optional<QString> branch, int changed, int ahead, int behind, const QStringList &remotes = {})
{
    GitSnapshot snapshot;
    snapshot.branch = std::move(branch);
    for (int i = 0; i < changed; ++i)
        snapshot.changedFiles.append({QStringLiteral("file%1").arg(i), GitChangedFile::Untracked {}});
    snapshot.ahead = ahead;
    snapshot.behind = behind;
    for (const QString &url : remotes)
        snapshot.remotes.append(
            {remotes.size() == 1 ? QStringLiteral("origin") : QStringLiteral("r%1").arg(snapshot.remotes.size()), url});
    return snapshot;
}

// The path is made up under /work and need not exist, which suits the static functions tested with
// it. The id is new on each call, so two folders with the same name still differ.
ProjectFolder foldersCardFolder(
    const QString &name, std::optional<bool> inside = std::nullopt, std::optional<GitHubRepository> link = std::nullopt)
{
    return {QUuid::createUuid(), name, QStringLiteral("/work/") + name, std::nullopt, std::move(link), inside};
}

// The result of make is dereferenced unchecked, so owner and name must be ones it accepts.
GitHubRepository foldersCardRepository(const char *owner, const char *name)
{
    return *GitHubRepository::make(QString::fromUtf8(owner), QString::fromUtf8(name));
}

// The texts of the row's labels and buttons that show, in order.
QStringList foldersCardTexts(const QWidget *row)
{
    QStringList texts;
    // Visibility is judged relative to the row, so a label hidden inside it is skipped even while
    // it still exists. Tool buttons match none of the casts, which keeps the actions button out of
    // the list.
    for (const QWidget *child : row->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(row))
            continue;
        // This cast comes first so that the full text is compared and a narrow card cannot change
        // the result.
        if (const auto *elided = dynamic_cast<const ElidedLabel *>(child))
            texts.append(elided->fullText());
        else if (const auto *label = qobject_cast<const QLabel *>(child); label && !label->text().isEmpty())
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QPushButton *>(child))
            texts.append(button->text());
    }
    return texts;
}

// Flattens a menu to strings so that order, separators and disabled items are checked in one
// comparison: a separator becomes a dash and a disabled item gains " (off)".
QStringList foldersCardMenuItems(const QMenu &menu)
{
    QStringList items;
    for (const QAction *action : menu.actions())
        items.append(action->isSeparator()
                ? QStringLiteral("—")
                : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return items;
}

// Tests the git wording in two tables: first the summary of one inspection, then the status line
// of a folder within its project, where a main folder without a repository may report the ones
// inside it.
TEST(FoldersCard, GitSummaryAndStatusLines)
{
    const GitInspection failed = GitInspection::failed(GitInspectionError::timedOut());
    const GitInspection none = GitInspection::notARepository();
    // An empty inspection means not loaded yet and differs from a failed one. Push and pull parts
    // drop out at zero, so 1234 changed, 0 ahead and 3 behind gives "feature/x · 1234 changed · 3
    // to pull", while zero changes is still spelled out as "No changes".
    const struct {
        std::optional<GitInspection> inspection;
        const char *text;
    } cases[] = {
        {std::nullopt, "…"},
        {failed, "Git couldn’t read it"},
        {none, "No Git repository"},
        {GitInspection::repository(foldersCardSnapshot(std::nullopt, 1, 0, 0)), "Detached · 1 changed"},
        {GitInspection::repository(foldersCardSnapshot(u"main"_qs, 0, 2, 1)),
            "main · No changes · 2 to push · 1 to pull"},
        {GitInspection::repository(foldersCardSnapshot(u"feature/x"_qs, 1234, 0, 3)),
            "feature/x · 1234 changed · 3 to pull"},
    };
    // The optional becomes a pointer here, null when empty, which is how gitSummary is told that
    // nothing has loaded.
    for (const auto &c : cases)
        EXPECT_EQ(FoldersCard::gitSummary(c.inspection ? &*c.inspection : nullptr), QString::fromUtf8(c.text));

    // The main folder that is no repository counts the repositories found inside it.
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = u"/work/app"_qs;
    const ProjectFolder main = project.mainFolder();
    const ProjectFolder user = foldersCardFolder(u"api"_qs);
    const ProjectFolder insideA = foldersCardFolder(u"web"_qs, true);
    const ProjectFolder insideB = foldersCardFolder(u"ios"_qs, true);
    // Only folders marked as inside count: one user folder and two inside ones give 2, and a user
    // folder alone leaves the plain text. A failed inspection or a real repository in the main
    // folder takes precedence over the count.
    const struct {
        QList<ProjectFolder> extra;
        GitInspection mainInspection;
        const char *text;
    } mains[] = {
        {{user, insideA, insideB}, none, "Holds 2 Git repositories"},
        {{insideA, user}, none, "Holds 1 Git repository"},
        {{user}, none, "No Git repository"},
        {{}, none, "No Git repository"},
        {{insideA}, failed, "Git couldn’t read it"},
        {{insideA}, GitInspection::repository(foldersCardSnapshot(u"main"_qs, 0, 0, 0)), "main · No changes"},
    };
    for (const auto &c : mains) {
        project.extraFolders = c.extra;
        // The inside folders have no entry here, so the count has to come from the project's
        // folder list and not from their inspections.
        const QHash<QUuid, GitInspection> git {{main.id, c.mainInspection}, {user.id, none}};
        EXPECT_EQ(FoldersCard::statusLine(project, main, git), QString::fromUtf8(c.text));
        // The rule is the main folder's alone.
        EXPECT_EQ(FoldersCard::statusLine(project, user, git), "No Git repository");
    }
}

// Tests the GitHub line of a folder, which depends on its own link, its Git remote and the links
// of other projects. The table covers the wording and the offered repository; the last two checks
// cover the search for another project directly.
TEST(FoldersCard, GitHubLines)
{
    const GitHubRepository acme = foldersCardRepository("acme", "tools");
    const auto remote = [](const char *url) {
        return GitInspection::repository(foldersCardSnapshot(u"main"_qs, 0, 0, 0, {QString::fromUtf8(url)}));
    };
    Project self;
    self.id = QUuid::createUuid();
    self.name = u"Self"_qs;
    Project first;
    first.id = QUuid::createUuid();
    first.name = u"First"_qs;
    // The link sits on an extra folder while the project's main folder has none, so finding First
    // proves that extra folders are searched too.
    ProjectFolder firstExtra = foldersCardFolder(u"x"_qs);
    firstExtra.gitHubRepository = acme;
    first.extraFolders = QList<ProjectFolder> {firstExtra};
    Project second;
    second.id = QUuid::createUuid();
    second.name = u"Second"_qs;
    second.gitHubRepository = acme;
    // Differs from acme/tools only in the owner's case. The cases below expect it not to count as
    // the same repository, so the comparison must stay exact.
    Project caseOnly;
    caseOnly.id = QUuid::createUuid();
    caseOnly.name = u"Upper"_qs;
    caseOnly.gitHubRepository = foldersCardRepository("ACME", "tools");
    const QString showsIt = u"Show this repository’s pull requests, issues, and CI in the GitHub tab"_qs;

    // An empty line means the row shows no GitHub text. A line holds its text, the button's text,
    // the tooltip and the repository the button would link; the last three stay empty when there
    // is nothing to offer.
    const struct {
        const char *name;
        std::optional<GitHubRepository> linked;
        std::optional<GitInspection> inspection;
        QList<Project> projects;
        std::optional<FoldersCard::GitHubLine> line;
    } cases[] = {
        {"linked, no remote", acme, GitInspection::notARepository(), {self},
            FoldersCard::GitHubLine {u"GitHub: acme/tools"_qs, {}, {}, {}}},
        {"linked, same remote", acme, remote("git@github.com:acme/tools.git"), {self},
            FoldersCard::GitHubLine {u"GitHub: acme/tools"_qs, {}, {}, {}}},
        {"linked, remote differs in case", acme, remote("https://github.com/Acme/Tools.git"), {self},
            FoldersCard::GitHubLine {u"GitHub: acme/tools"_qs, u"Link Acme/Tools Instead"_qs,
                u"This folder’s Git remote points to Acme/Tools"_qs, foldersCardRepository("Acme", "Tools")}},
        {"not linked anywhere", std::nullopt, remote("https://github.com/acme/tools"), {self, caseOnly},
            FoldersCard::GitHubLine {u"GitHub: acme/tools, not linked"_qs, u"Link"_qs, showsIt, acme}},
        {"linked by two others: the first in library order", std::nullopt, remote("git@github.com:acme/tools.git"),
            {caseOnly, self, first, second},
            FoldersCard::GitHubLine {u"GitHub: acme/tools, linked to First"_qs, u"Link Here Too"_qs, showsIt, acme}},
        {"this project's own link does not count", std::nullopt, remote("git@github.com:acme/tools.git"), {[&] {
             // A copy of self that carries the link, put in the project list under the same id.
             // The id passed as self.id has to exclude it, or the line would say that it is linked
             // elsewhere.
             Project p = self;
             p.gitHubRepository = acme;
             return p;
         }()},
            FoldersCard::GitHubLine {u"GitHub: acme/tools, not linked"_qs, u"Link"_qs, showsIt, acme}},
        {"no link, no remote", std::nullopt, remote("https://gitlab.com/acme/tools.git"), {self, first}, std::nullopt},
        {"no link, not loaded", std::nullopt, std::nullopt, {self, first}, std::nullopt},
    };
    for (const auto &c : cases) {
        ProjectFolder folder = foldersCardFolder(u"f"_qs);
        folder.gitHubRepository = c.linked;
        EXPECT_EQ(FoldersCard::gitHubLine(folder, c.inspection ? &*c.inspection : nullptr, c.projects, self.id), c.line)
            << c.name;
    }
    // List order decides between several matches: with second ahead of first, second is returned,
    // after self and the project that differs in case have been passed over.
    EXPECT_EQ(FoldersCard::otherProject(acme, {self, caseOnly, second, first}, self.id)->id, second.id);
    EXPECT_FALSE(FoldersCard::otherProject(acme, {self, caseOnly}, self.id));
}

// A project over real repositories: the main folder is no repository but holds one inside
// it; one extra folder is 2 ahead and 1 behind a local bare clone, the other sits on a
// detached head with one changed file.
struct FoldersCardWorld {
    // Members are initialised in the order they are declared, so the fixture exists before make
    // runs, and make runs before the library is dereferenced. Keep these three in this order.
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    TempDir mainDir;
    TempDir bareDir;
    TempGitRepository ahead;
    TempGitRepository detached;
    QString inner;
    Project project;

    FoldersCardWorld()
    {
        // The inner repository is a plain directory under the main folder, so git is run on it by
        // hand with the environment of another test repository. One commit and no remote later
        // give a row with no GitHub line.
        inner = mainDir.mkdir(u"inner"_qs);
        QByteArray out, err;
        EXPECT_EQ(
            test::runGit(inner, {u"init"_qs, u"-q"_qs, u"-b"_qs, u"main"_qs}, ahead.environment(), &out, &err), 0);
        mainDir.write(u"inner/a.txt"_qs, "a\n");
        EXPECT_EQ(test::runGit(inner, {u"add"_qs, u"."_qs}, ahead.environment(), &out, &err), 0);
        EXPECT_EQ(test::runGit(inner, {u"commit"_qs, u"-qm"_qs, u"one"_qs}, ahead.environment(), &out, &err), 0);

        // This commit is the common base. The bare clone is taken now, so both sides start from it
        // and can then drift apart.
        ahead.write(u"a.txt"_qs, "1\n");
        ahead.commitAll(u"one"_qs);
        const QString bare = bareDir.filePath(u"upstream.git"_qs);
        ahead.git({u"clone"_qs, u"-q"_qs, u"--bare"_qs, ahead.path(), bare});
        // Upstream is a local path and serves the ahead and behind counts. Origin is there for its
        // GitHub address alone; the fetch and push below name upstream, so they need no network.
        ahead.git({u"remote"_qs, u"add"_qs, u"upstream"_qs, bare});
        ahead.git({u"remote"_qs, u"add"_qs, u"origin"_qs, u"git@github.com:owner/repo.git"_qs});
        // The fetch creates upstream/main, which the next command needs in order to track it.
        ahead.git({u"fetch"_qs, u"-q"_qs, u"upstream"_qs});
        ahead.git({u"branch"_qs, u"-q"_qs, u"--set-upstream-to=upstream/main"_qs});
        // Commit two is pushed and then dropped locally, which leaves upstream one commit ahead of
        // the base. Commits three and four follow on the local side, so the branch ends 2 ahead
        // and 1 behind. The push also moves the tracking ref, so no second fetch is needed.
        ahead.write(u"a.txt"_qs, "2\n");
        ahead.commitAll(u"two"_qs);
        ahead.git({u"push"_qs, u"-q"_qs, u"upstream"_qs, u"main"_qs});
        ahead.git({u"reset"_qs, u"-q"_qs, u"--hard"_qs, u"HEAD~1"_qs});
        ahead.write(u"b.txt"_qs, "3\n");
        ahead.commitAll(u"three"_qs);
        ahead.write(u"b.txt"_qs, "4\n");
        ahead.commitAll(u"four"_qs);

        // The edit to the tracked file comes after the commit and is left uncommitted, which gives
        // the one changed file. The remote is spelled Owner/Repo, unlike the owner/repo of the
        // other folder, so that links can differ in case alone.
        detached.write(u"d.txt"_qs, "1\n");
        detached.commitAll(u"one"_qs);
        detached.git({u"checkout"_qs, u"-q"_qs, u"--detach"_qs});
        detached.git({u"remote"_qs, u"add"_qs, u"origin"_qs, u"https://github.com/Owner/Repo.git"_qs});
        detached.write(u"d.txt"_qs, "changed\n");

        const QUuid id = library.addProject(mainDir.path()).projectID;
        library.addFolder(ahead.path(), id);
        library.addFolder(detached.path(), id);
        library.syncInsideRepositories({inner}, id);
        // Taken last so that it contains the four folders. It is a copy and does not follow later
        // library changes, so the helpers below use its id and read the library again.
        project = *library.project(id);
    }

    // Runs real git over the folders that are usable at the time of the call, in the form
    // setInspections takes.
    QList<ProjectGit::FolderInspection> inspect() const
    {
        return quorvel::inspect(*state.git(), library.usableFolders(*library.project(project.id)), project.id);
    }
    // The main folder (0), the one ahead (1), the detached one (2) and the inside one (3),
    // whatever order the library keeps them in.
    ProjectFolder folder(int index) const
    {
        // The index must be 0 to 3. Folders are matched by exact path, and the record comes from
        // the library at call time, so a rename made earlier in a test is already in it.
        const QStringList paths {mainDir.path(), ahead.path(), detached.path(), inner};
        for (const ProjectFolder &each : library.project(project.id)->folders()) {
            if (each.path == paths.at(index))
                return each;
        }
        ADD_FAILURE() << "no folder " << index;
        return {};
    }
};

// Follows one card from its first display through loading, linking and the loss of folders on
// disk, reading the rows as text after each step.
TEST(FoldersCard, RowsOverRealRepositories)
{
    FoldersCardWorld world;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(world.project.folders().size(), 4);
    FoldersCard card(world.state, world.project);
    card.resize(640, 700);
    card.show();
    EXPECT_EQ(card.frame()->title(), "Folders");

    // These copies are taken while the folders exist, so their ids, names and paths can still be
    // compared after the directories are deleted.
    const ProjectFolder main = world.folder(0);
    const ProjectFolder ahead = world.folder(1);
    const ProjectFolder detached = world.folder(2);
    const ProjectFolder inner = world.folder(3);
    ASSERT_EQ(inner.isInside, true);
    // The row is looked up again on each call, so no widget pointer is held across updates.
    const auto texts = [&](const ProjectFolder &folder) { return foldersCardTexts(card.row(folder.id)); };

    // Before the page's first load every usable row waits.
    EXPECT_EQ(texts(ahead), (QStringList {ahead.name, abbreviatedPath(ahead.path), u"…"_qs}));

    card.setInspections(world.inspect());
    EXPECT_EQ(
        texts(main), (QStringList {main.name, u"Main"_qs, abbreviatedPath(main.path), u"Holds 1 Git repository"_qs}));
    EXPECT_EQ(texts(ahead),
        (QStringList {ahead.name, abbreviatedPath(ahead.path), u"main · No changes · 2 to push · 1 to pull"_qs,
            u"GitHub: owner/repo, not linked"_qs, u"Link"_qs}));
    EXPECT_EQ(texts(detached),
        (QStringList {detached.name, abbreviatedPath(detached.path), u"Detached · 1 changed"_qs,
            u"GitHub: Owner/Repo, not linked"_qs, u"Link"_qs}));
    // The inner repository has no remote, so its row ends with the git status and offers no link.
    EXPECT_EQ(
        texts(inner), (QStringList {inner.name, u"Inside"_qs, abbreviatedPath(inner.path), u"main · No changes"_qs}));
    EXPECT_EQ(card.row(ahead.id)->findChild<QPushButton *>()->toolTip(),
        plainToolTip(u"Show this repository’s pull requests, issues, and CI in the GitHub tab"_qs));

    // Linking goes through the library; a link that differs only in case offers the remote's.
    world.library.linkGitHubRepository(foldersCardRepository("owner", "repo"), detached.id, world.project.id);
    QApplication::processEvents();
    // The first three texts are name, path and status, and mid(3) leaves the GitHub part. The link
    // is owner/repo but the remote says Owner/Repo, so the remote's spelling is offered.
    EXPECT_EQ(texts(detached).mid(3), (QStringList {u"GitHub: owner/repo"_qs, u"Link Owner/Repo Instead"_qs}));
    QPushButton *link = nullptr;
    // The button still reads "Link" and not "Link Here Too": the other folder linked to owner/repo
    // belongs to this same project, which does not count as another one.
    for (QPushButton *button : card.row(ahead.id)->findChildren<QPushButton *>())
        link = button->text() == u"Link" ? button : link;
    ASSERT_TRUE(link);
    link->click();
    QApplication::processEvents();
    EXPECT_EQ(world.library.project(world.project.id)->folder(ahead.id)->gitHubRepository,
        foldersCardRepository("owner", "repo"));
    // Link and remote now agree exactly, so the text remains and the button is gone.
    EXPECT_EQ(texts(ahead).mid(3), (QStringList {u"GitHub: owner/repo"_qs}));

    // A folder gone from disk: its row says so and offers to find it.
    ASSERT_TRUE(QDir(world.detached.path()).removeRecursively());
    // Deleting the directory does not change what the library holds; this call makes it look at
    // the disk again.
    world.library.refreshFolderAvailability(world.project.id);
    QApplication::processEvents();
    // The GitHub line goes too, although the folder is still linked in the library. A missing
    // folder offers one thing, to be located.
    EXPECT_EQ(texts(detached),
        (QStringList {detached.name, abbreviatedPath(detached.path), u"Folder not found"_qs, u"Locate Folder…"_qs}));
    // Name, path, status and GitHub line make four: losing one folder leaves the others as they
    // were.
    EXPECT_EQ(texts(ahead).size(), 4);
    // Without the main folder every row is unusable.
    ASSERT_TRUE(QDir(world.mainDir.path()).removeRecursively());
    world.library.refreshFolderAvailability(world.project.id);
    QApplication::processEvents();
    // The ahead folder is still on disk here, yet its row says not found, because a project
    // without its main folder has no usable folders.
    for (const ProjectFolder &folder : {main, ahead, inner})
        EXPECT_TRUE(texts(folder).contains(u"Folder not found"_qs)) << folder.name.toStdString();
    EXPECT_TRUE(world.library.usableFolders(*world.library.project(world.project.id)).isEmpty());
}

// Tests the actions menu by its items for different kinds of folder, then by the ways of opening
// it, the names given to assistive tools and finally the effect of choosing an item.
TEST(FoldersCard, ActionsMenus)
{
    FoldersCardWorld world;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    FoldersCard card(world.state, world.project);
    card.show();
    const auto items = [&](const ProjectFolder &folder) {
        QMenu menu;
        card.fillActionsMenu(menu, folder.id);
        QStringList list = foldersCardMenuItems(menu);
        // An editor item shows only where an editor is installed.
        list.removeIf([](const QString &item) {
            // Matched by prefix, so the file manager item is kept when it carries the " (off)"
            // mark as well.
            return item.startsWith(u"Open in "_qs) && !item.startsWith(u"Open in File Manager"_qs);
        });
        return list;
    };
    const QStringList usable {u"Rename…"_qs, u"New Terminal Here"_qs, u"Open in File Manager"_qs};
    EXPECT_EQ(items(world.folder(0)), usable);
    EXPECT_EQ(items(world.folder(3)), usable) << "an inside folder cannot be removed";
    EXPECT_EQ(items(world.folder(1)), (usable + QStringList {u"—"_qs, u"Remove from Project"_qs}));

    ASSERT_TRUE(QDir(world.detached.path()).removeRecursively());
    world.library.refreshFolderAvailability(world.project.id);
    // No turn of the event loop is needed here, since the menu is filled anew for the call. A
    // missing folder keeps its two disk actions but disabled, gains the locate item, and can still
    // be removed.
    EXPECT_EQ(items(world.folder(2)),
        (QStringList {u"Rename…"_qs, u"New Terminal Here (off)"_qs, u"Open in File Manager (off)"_qs,
            u"Locate Folder…"_qs, u"—"_qs, u"Remove from Project"_qs}));

    // The Menu key and Shift+F10 open the same menu from the row; the button carries the
    // folder's name for assistive tools.
    QWidget *row = card.row(world.folder(1).id);
    // Sent as a keyboard request, not a mouse one. sendEvent delivers it at once, and the menu
    // must open without blocking, or the lines after it would not run while the popup is up.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), row->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(row, &request);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().first()->text(), "Rename…");
    // The first menu is closed and events are run so that the popup found after Shift+F10 can only
    // be a new one.
    menu->close();
    QApplication::processEvents();
    QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    menu->close();
    // Assistive tools are offered the same items, the ones that can be chosen.
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(element && element->actionInterface());
    QStringList named = element->actionInterface()->actionNames();
    // Exact comparison is enough here, unlike in the lambda above, because these names carry no "
    // (off)" mark.
    named.removeIf(
        [](const QString &name) { return name.startsWith(u"Open in "_qs) && name != u"Open in File Manager"; });
    EXPECT_EQ(named, (usable + QStringList {u"Remove from Project"_qs}));
    auto *button = row->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleName(), u"Actions for "_qs + world.folder(1).name);
    EXPECT_EQ(button->toolTip(), "Folder actions");

    // An item acts through the application state; the row goes with its folder.
    const QUuid removed = world.folder(1).id;
    {
        QMenu removing;
        card.fillActionsMenu(removing, removed);
        // Remove from Project is the last item, as the lists above show. The library drops the
        // folder during the trigger; the row follows after events have run.
        removing.actions().last()->trigger();
    }
    EXPECT_FALSE(world.library.project(world.project.id)->folder(removed));
    QApplication::processEvents();
    EXPECT_FALSE(card.row(removed));
}

// Tests renaming from the dialog down to the library, the row and the open terminal tabs,
// including the names that mean no custom name at all.
TEST(FoldersCard, RenameThroughTheDialog)
{
    FoldersCardWorld world;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    FoldersCard card(world.state, world.project);
    card.show();
    const ProjectFolder ahead = world.folder(1);
    const QString ownName = ahead.name;
    // Adds a terminal tab tied to the folder and carrying its present name, so that a rename has
    // an open tab to update.
    world.state.terminals().changeTabs(
        world.project.id,
        [&](TerminalTabs &tabs) {
            tabs.add(std::nullopt, true, TerminalTabs::Folder {ahead.id, ownName});
        },
        true);
    // Reads through changeTabs without changing anything; the tab added above is taken as the
    // first one.
    const auto tabName = [&] {
        std::optional<QString> name;
        world.state.terminals().changeTabs(
            world.project.id, [&](TerminalTabs &tabs) { name = tabs.tabs().first().folderName; });
        return name;
    };
    // Runs one full rename. The folder passed in must be the current record, because the dialog's
    // starting text is compared with its name; that is why later calls fetch it again.
    const auto renameTo = [&](const ProjectFolder &folder, const QString &text) {
        card.beginRename(folder);
        QDialog *dialog = card.renameDialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(card.renaming(), folder);
        auto *field = dialog->findChild<QLineEdit *>();
        EXPECT_EQ(field->text(), folder.name);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(card.renaming());
    };

    // Surrounding spaces and the line break are removed, which leaves "Backend".
    renameTo(ahead, u"  Backend \n"_qs);
    EXPECT_EQ(world.folder(1).name, "Backend");
    EXPECT_EQ(tabName(), u"Backend"_qs) << "open tabs take the new name at once";
    EXPECT_EQ(foldersCardTexts(card.row(ahead.id)).first(), "Backend");
    renameTo(world.folder(1), u"   "_qs);
    EXPECT_EQ(world.folder(1).name, ownName) << "blank gives the folder its own name back";
    EXPECT_EQ(tabName(), ownName);

    // The main folder renamed to its own folder name stores no name.
    renameTo(world.folder(0), u"Core"_qs);
    EXPECT_EQ(world.library.project(world.project.id)->mainFolderName, u"Core"_qs);
    // Typing the directory's own name clears the stored one instead of saving a duplicate, so the
    // optional goes back to empty.
    renameTo(world.folder(0), QDir(world.mainDir.path()).dirName());
    EXPECT_EQ(world.library.project(world.project.id)->mainFolderName, std::nullopt);

    // Escape changes nothing.
    card.beginRename(world.folder(1));
    card.renameDialog()->findChild<QLineEdit *>()->setText(u"Nope"_qs);
    QTest::keyClick(card.renameDialog()->findChild<QLineEdit *>(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(card.renaming());
    EXPECT_EQ(world.folder(1).name, ownName);
}

// Tests the card with a single folder and then its change to several, using a folder name with a
// character that Qt can treat specially.
TEST(FoldersCard, OneFolderAndOutsideTextShownLiterally)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    TempDir root;
    // Qt reads an ampersand in some widget texts as a shortcut marker, and a label may take its
    // text for rich text. The name must come through as typed, so the labels are also checked for
    // plain text format.
    const QString folder = root.mkdir(u"a&b"_qs);
    const QUuid id = fixture.library->addProject(folder).projectID;
    FoldersCard card(state, *fixture.library->project(id));
    card.resize(520, 300);
    card.show();
    EXPECT_EQ(card.frame()->title(), "Folder");
    // The main folder shares the project's id, so the project id finds its row.
    QWidget *row = card.row(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(foldersCardTexts(row), (QStringList {u"a&b"_qs, abbreviatedPath(folder), u"…"_qs}));
    for (const QLabel *label : row->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->findChild<QToolButton *>()->accessibleName(), "Actions for a&b");
    // The caption beside "Add Folder…" shows while there is one folder.
    bool caption = false;
    // The label may exist but be hidden, so visibility relative to the card is part of the test.
    for (const QLabel *label : card.findChildren<QLabel *>())
        caption = caption || (label->text().startsWith(u"For a part of the app"_qs) && label->isVisibleTo(&card));
    EXPECT_TRUE(caption);

    // A second folder turns the card into "Folders" with the main badge.
    const QString other = root.mkdir(u"api"_qs);
    fixture.library->addFolder(other, id);
    QApplication::processEvents();
    EXPECT_EQ(card.frame()->title(), "Folders");
    // The row pointer from before the change is used again, so the card has to keep the main
    // folder's widget when it updates and not replace it.
    EXPECT_TRUE(foldersCardTexts(row).contains(u"Main"_qs));
    for (const QLabel *label : card.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().startsWith(u"For a part of the app"_qs) && label->isVisibleTo(&card));
}

// Tests that rows have their final height as soon as the window is shown, without a later layout
// pass.
TEST(FoldersCard, ShowsAtItsFullHeightFromTheFirstFrame)
{
    FoldersCardWorld world;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QWidget host;
    // The layout hands the card to the host, which deletes it. The host is declared after the
    // world, so it is destroyed first, while the state the card refers to still exists.
    auto *layout = new QVBoxLayout(&host);
    auto *card = new FoldersCard(world.state, *world.library.project(world.project.id));
    layout->addWidget(card);
    // The stretch takes the spare height of the window; without it the card could be pulled taller
    // than its hint and the comparison would say nothing.
    layout->addStretch(1);
    card->setInspections(world.inspect());
    host.resize(560, 620);
    host.show();
    // No turn of the event loop yet: every row already has the room its lines need.
    for (const ProjectFolder &folder : world.library.project(world.project.id)->folders()) {
        const QWidget *row = card->row(folder.id);
        EXPECT_EQ(row->height(), row->sizeHint().height()) << folder.name.toStdString();
    }
}

} // namespace
