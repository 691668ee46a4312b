/*
 * Checks the list of folders from the Claude Code history that can be added as projects, and the
 * sheet around it. The rules for offering and ticking folders and the texts are tested as pure
 * functions with a fixed time. The widget tests use a real state and transcript files whose
 * modification times are set back; a finder searches them, the picker lists the result, and adding
 * turns the ticked folders into projects. Loading ends while the event loop runs, so these tests
 * wait for it before they look at the list, and a change in the projects starts another load.
 */
#include "Quorvel/Chats/ClaudeProjectsPicker.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {
namespace {

// The pure functions get this fixed time, so ages such as exactly 30 days come out the same on
// each run. PickerFixture uses the real clock instead.
const QDateTime pickerTestNow = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate);

// Without extra folders the optional extraFolders stays unset, which is not the same as an empty
// list. The name is the last part of the path, so "/a/app" gives "app".
Project pickerTestProject(const QString &main, const QStringList &extra = {})
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = main.section(u'/', -1);
    project.folderPath = main;
    if (!extra.isEmpty()) {
        QList<ProjectFolder> folders;
        for (const QString &path : extra) {
            ProjectFolder folder;
            folder.id = QUuid::createUuid();
            folder.path = path;
            folders.append(folder);
        }
        project.extraFolders = folders;
    }
    return project;
}

// A found folder is dropped when it is a project's folder, lies inside one or holds one. Of the
// rest, those used less than 30 days ago are ticked, unless they are a parent of another offered
// folder. Paths are compared by whole parts, so "/a/app2" is not inside "/a/app".
TEST(ClaudeProjectsPicker, OffersWhatNoProjectCoversAndTicksRecentLeaves)
{
    const QList<Project> projects {pickerTestProject(QStringLiteral("/a/app"), {QStringLiteral("/b/lib")}),
        pickerTestProject(QStringLiteral("/c/site"))};
    struct Found {
        QString path;
        double ageDays;
    };
    struct Case {
        const char *what;
        QList<Found> found;
        QStringList offered;
        QStringList ticked;
    };
    // The ages fix the limit from both sides: 29 days is ticked, while exactly 30 and 31 are not.
    // With "/x/dev" at 1 day and "/x/dev/site" at 40 nothing is ticked, as the parent gives way
    // even to a folder that is itself too old.
    const Case cases[] = {
        {"a project's extra folder", {{"/b/lib", 1}}, {}, {}},
        {"inside a project's main folder", {{"/a/app/web", 1}}, {}, {}},
        {"a project's main folder", {{"/c/site", 1}}, {}, {}},
        {"holding a project's folder", {{"/a", 1}}, {}, {}},
        {"only the same first letters", {{"/a/app2", 1}, {"/b/library", 1}}, {"/a/app2", "/b/library"},
            {"/a/app2", "/b/library"}},
        {"29 and 31 days", {{"/w/new", 29}, {"/w/old", 31}}, {"/w/new", "/w/old"}, {"/w/new"}},
        {"exactly 30 days", {{"/w/edge", 30}}, {"/w/edge"}, {}},
        {"a parent of another offered folder, whatever its age", {{"/x/dev", 1}, {"/x/dev/site", 40}},
            {"/x/dev", "/x/dev/site"}, {}},
        {"a parent of a recent folder", {{"/x/dev/site", 2}, {"/x/dev", 1}}, {"/x/dev/site", "/x/dev"},
            {"/x/dev/site"}},
        {"the same first letters are no parent", {{"/x/dev", 1}, {"/x/devtools", 1}}, {"/x/dev", "/x/devtools"},
            {"/x/dev", "/x/devtools"}},
    };
    for (const Case &c : cases) {
        QList<ClaudeProjectFolder> found;
        for (const Found &f : c.found)
            found.append({f.path, 1, pickerTestNow.addSecs(-qint64(f.ageDays * 86400))});
        // The offer keeps the order of the found folders: "/x/dev/site" given before "/x/dev"
        // comes out first. The ticks are a set, so they are compared without order.
        const ClaudeProjectsPicker::Offer offer = ClaudeProjectsPicker::offer(found, projects, pickerTestNow);
        QStringList offered;
        for (const ClaudeProjectFolder &folder : offer.folders)
            offered.append(folder.path);
        EXPECT_EQ(offered, c.offered) << c.what;
        EXPECT_EQ(offer.selected, QSet<QString>(c.ticked.begin(), c.ticked.end())) << c.what;
    }
}

TEST(ClaudeProjectsPicker, Texts)
{
    // The fixed time is 13:00 in Berlin, so three hours earlier is still the same day and 86400
    // seconds earlier is 13:00 on the day before, which reads as yesterday.
    const QTimeZone zone("Europe/Berlin");
    struct Case {
        qint64 chats;
        qint64 ageSeconds;
        const char *locale;
        QString expected;
    };
    // The locale changes the words for the age but not the word for the chats, so de_DE gives "2
    // chats · gestern". 21 days are told as 3 weeks.
    const Case cases[] = {
        {1, 86400, "en_US", QStringLiteral("1 chat · yesterday")},
        {12, 21 * 86400, "en_US", QStringLiteral("12 chats · 3 weeks ago")},
        {0, 3 * 3600, "en_US", QStringLiteral("0 chats · 3 hours ago")},
        {2, 86400, "de_DE", QStringLiteral("2 chats · gestern")},
    };
    for (const Case &c : cases) {
        const ClaudeProjectFolder folder {QStringLiteral("/w/app"), c.chats, pickerTestNow.addSecs(-c.ageSeconds)};
        EXPECT_EQ(ClaudeProjectsPicker::details(folder, pickerTestNow, zone, c.locale), c.expected);
    }

    // The home folder is shortened by whole path parts: "/Users/anna" begins with "/Users/ann" but
    // is another folder and stays as it is.
    test::EnvironmentGuard home("HOME", QStringLiteral("/Users/ann"));
    EXPECT_EQ(ClaudeProjectsPicker::shortPath(QStringLiteral("/Users/ann")), QStringLiteral("~"));
    EXPECT_EQ(ClaudeProjectsPicker::shortPath(QStringLiteral("/Users/ann/code/app")), QStringLiteral("~/code/app"));
    EXPECT_EQ(ClaudeProjectsPicker::shortPath(QStringLiteral("/Users/anna")), QStringLiteral("/Users/anna"));
    EXPECT_EQ(
        ClaudeProjectsPicker::shortPath(QStringLiteral("/Volumes/disk/app")), QStringLiteral("/Volumes/disk/app"));

    EXPECT_EQ(ClaudeProjectsPicker::headerText(2, 3), QStringLiteral("2 of 3 selected"));
    EXPECT_EQ(ClaudeProjectsPicker::addButtonText(1), QStringLiteral("Add 1 Project"));
    EXPECT_EQ(ClaudeProjectsPicker::addButtonText(0), QStringLiteral("Add 0 Projects"));
    EXPECT_EQ(ClaudeProjectsPicker::addButtonText(12), QStringLiteral("Add 12 Projects"));
    // A row takes 52 pixels and the box stops growing at 300: five rows need 260, six would need
    // 312 and get 300.
    for (const auto &[rows, height] : {std::pair {1, 52}, {5, 260}, {6, 300}, {2000, 300}})
        EXPECT_EQ(ClaudeProjectsPicker::boxHeight(rows), height) << rows;
}

// A real state over a temporary folder whose Claude Code history records three folders:
// "alpha" used an hour ago, "beta" two days ago and "gamma" forty days ago.
struct PickerFixture {
    // The folders are made from app, so app has to be the first field. The state is made before
    // the constructor's body writes the history, so the records are on disk before a test creates
    // a picker.
    test::AppStateFixture app;
    QString alpha = app.data.mkdir(QStringLiteral("work/alpha"));
    QString beta = app.data.mkdir(QStringLiteral("work/beta"));
    QString gamma = app.data.mkdir(QStringLiteral("work/gamma"));
    AppState &state = app.make();

    PickerFixture()
    {
        // Written from the oldest to the newest, the reverse of the order the picker is expected
        // to list, so that order cannot come from the order of writing.
        record(gamma, 40 * 86400);
        record(beta, 2 * 86400);
        record(alpha, 3600);
    }

    // Puts one transcript into the history folder that belongs to the given folder. The file name
    // can be the same each time because each project folder has a history folder of its own.
    void record(const QString &folder, qint64 ageSeconds) const
    {
        const QString path = app.data.write(QStringLiteral("claude/projects/") + ClaudeHistory::folderName(folder)
                + QStringLiteral("/6f1c2a4e-1111-4222-8333-444455556666.jsonl"),
            R"({"type":"user","cwd":")" + folder.toUtf8() + "\"}\n");
        // The transcript line carries no time, so the file's modification time is what tells when
        // the folder was last used. The call sets the access time and the modification time alike.
        const timespec time {time_t(QDateTime::currentSecsSinceEpoch() - ageSeconds), 0};
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    // The finder over the fixture's history; the test's folders lie in the temporary folder.
    ClaudeProjectsPicker::Finder finder() const
    {
        // The finder holds a plain pointer to the fixture's history, so the fixture must outlive
        // each search; the home path is a copy. With the empty list as second argument the folders
        // are offered, while the test that sets no finder sees them left out as temporary.
        return [history = app.claudeHistory.get(), home = app.data.filePath(QStringLiteral("home"))] {
            return history->projectFolders(home, {});
        };
    }

    static QStringList paths(const ClaudeProjectsPicker &picker)
    {
        // Folders not loaded yet look the same here as an empty list, so a test waits with
        // settled() before it compares paths.
        QStringList paths;
        for (const ClaudeProjectFolder &folder : picker.folders().value_or(QList<ClaudeProjectFolder> {}))
            paths.append(folder.path);
        return paths;
    }

    static bool settled(const ClaudeProjectsPicker &picker)
    {
        // Returns false when the wait runs out, so the callers assert it before they use the list.
        return test::waitUntil([&] { return picker.folders() && !picker.isLoading(); });
    }
};

// Goes through one whole use: load, the default ticks, the buttons, mouse and keyboard, adding,
// and the reloads that follow. Each step starts from the ticks the step before left. The two lists
// come before the picker because its callbacks write to them and they must outlive it.
TEST(ClaudeProjectsPicker, ListsTicksAndAddsTheHistorysFolders)
{
    PickerFixture fixture;
    QList<int> loads;
    QList<int> adds;
    ClaudeProjectsPicker picker(
        fixture.state, [&](int added) { adds.append(added); }, [&](int listed) { loads.append(listed); }, false);
    // Set before the picker is shown, so the first load already finds the fixture's folders. That
    // the list of loads later holds a single 3 shows that no other load ended before it.
    picker.setFinder(fixture.finder());
    picker.resize(520, 400);
    picker.show();
    EXPECT_FALSE(picker.spinner()->isHidden());
    EXPECT_TRUE(picker.isLoading());
    ASSERT_TRUE(PickerFixture::settled(picker));
    EXPECT_TRUE(picker.spinner()->isHidden());

    EXPECT_EQ(PickerFixture::paths(picker), (QStringList {fixture.alpha, fixture.beta, fixture.gamma}));
    EXPECT_EQ(loads, QList<int> {3});
    // Alpha and beta were used within 30 days and gamma forty days ago, which leaves two ticks of
    // three.
    EXPECT_EQ(picker.header()->text(), QStringLiteral("2 of 3 selected"));
    EXPECT_TRUE(picker.selectAllButton()->isEnabled());
    EXPECT_TRUE(picker.selectNoneButton()->isEnabled());
    EXPECT_EQ(picker.addButton()->text(), QStringLiteral("Add 2 Projects"));
    // Three rows need 156 pixels, still under the limit of 300, so the box is just as high as its
    // rows.
    EXPECT_EQ(picker.list()->parentWidget()->height(), 3 * 52);
    EXPECT_EQ(picker.list()->model()->index(0, 0).data().toString(), QStringLiteral("alpha"));

    QTest::mouseClick(picker.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(picker.header()->text(), QStringLiteral("3 of 3 selected"));
    EXPECT_FALSE(picker.selectAllButton()->isEnabled());
    QTest::mouseClick(picker.selectNoneButton(), Qt::LeftButton);
    EXPECT_EQ(picker.addButton()->text(), QStringLiteral("Add 0 Projects"));
    EXPECT_FALSE(picker.addButton()->isEnabled());
    EXPECT_FALSE(picker.selectNoneButton()->isEnabled());

    // A click anywhere on a row ticks it; a second click unticks it.
    const QRect gammaRow = picker.list()->visualRect(picker.list()->model()->index(2, 0));
    // The rectangle of a row is in the coordinates of the viewport, so the click goes to the
    // viewport and not to the list itself.
    QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {}, gammaRow.center());
    EXPECT_EQ(picker.selected(), QSet<QString> {fixture.gamma});
    EXPECT_EQ(picker.addButton()->text(), QStringLiteral("Add 1 Project"));
    // Space ticks the current row.
    picker.list()->setFocus();
    picker.list()->setCurrentIndex(picker.list()->model()->index(1, 0));
    QTest::keyClick(picker.list(), Qt::Key_Space);
    EXPECT_EQ(picker.selected(), (QSet<QString> {fixture.beta, fixture.gamma}));
    // Ticking alpha and taking the tick away again must leave beta and gamma as they were; the two
    // projects added below depend on it.
    picker.setChecked(fixture.alpha, true);
    picker.setChecked(fixture.alpha, false);

    // Adding keeps the list's order, selects the first added project, and the new number of
    // projects reloads the list with its default ticks.
    QTest::mouseClick(picker.addButton(), Qt::LeftButton);
    EXPECT_EQ(adds, QList<int> {2});
    // Gamma was ticked first, but beta stands higher in the list and so becomes the first project
    // and the selected one.
    const QList<Project> &projects = fixture.state.library().projects();
    ASSERT_EQ(projects.size(), 2);
    EXPECT_EQ(projects[0].folderPath, fixture.beta);
    EXPECT_EQ(projects[1].folderPath, fixture.gamma);
    EXPECT_EQ(fixture.state.selection(), SidebarItem::project(projects[0].id));
    // Adding starts a new load that ends later. Waiting for a second entry keeps the test from
    // reading the list of the first load.
    ASSERT_TRUE(test::waitUntil([&] { return loads.size() >= 2 && !picker.isLoading(); }));
    EXPECT_EQ(PickerFixture::paths(picker), QStringList {fixture.alpha});
    // Alpha had no tick before the add. The reload does not remember that and ticks it by its age
    // of an hour.
    EXPECT_EQ(picker.selected(), QSet<QString> {fixture.alpha});
    EXPECT_EQ(picker.list()->parentWidget()->height(), 52);

    // A project added elsewhere reloads the list too; with nothing left it says so.
    fixture.state.addProjects({fixture.alpha});
    ASSERT_TRUE(test::waitUntil([&] { return loads.last() == 0 && !picker.isLoading(); }));
    EXPECT_FALSE(picker.emptyLabel()->isHidden());
    EXPECT_EQ(picker.emptyLabel()->text(), QStringLiteral("No other folders found in your Claude Code history."));
}

// The history's own search leaves out folders in temporary places (the test's folders all
// lie in one); with nothing else to offer, the list says how many and why.
TEST(ClaudeProjectsPicker, SaysWhenItLeftOutTemporaryFolders)
{
    PickerFixture fixture;
    // The rest of the test needs this: were the fixture's folder not a temporary place, the search
    // would offer the three folders and there would be no text to check.
    ASSERT_TRUE(ClaudeHistory::isTemporary(fixture.alpha, ClaudeHistory::temporaryFolders()));
    // No finder is set, so the picker searches in its own way. Both callbacks are empty, and the
    // picker has to load without them.
    ClaudeProjectsPicker picker(fixture.state, {}, {}, false);
    picker.show();
    ASSERT_TRUE(PickerFixture::settled(picker));
    // The folders are there but empty, which tells a finished search without a result from one
    // that has not ended.
    EXPECT_TRUE(picker.folders()->isEmpty());
    EXPECT_FALSE(picker.emptyLabel()->isHidden());
    EXPECT_EQ(picker.emptyLabel()->text(),
        QStringLiteral("No other folders found in your Claude Code history. 3 folders were left out because they "
                       "are in temporary folders."));
    // One of them a project already: not counted as left out.
    fixture.state.addProjects({fixture.alpha});
    // The text changes when the reload ends, so the test waits for it. Of the three recorded
    // folders one is a project now, which leaves two to count.
    ASSERT_TRUE(test::waitUntil([&] {
        return picker.emptyLabel()->text().contains(QStringLiteral("2 folders were left out")) && !picker.isLoading();
    }));
    EXPECT_EQ(ClaudeProjectsPicker::emptyText(1),
        QStringLiteral("No other folders found in your Claude Code history. 1 folder was left out because it is in "
                       "a temporary folder."));
}

// The last argument asks the picker to take no room when it has nothing to offer. The load is
// still reported with 0, so the owner can learn that there is nothing to show.
TEST(ClaudeProjectsPicker, ShowsNothingWhenEmptyIfAsked)
{
    test::AppStateFixture app;
    AppState &state = app.make();
    QList<int> loads;
    ClaudeProjectsPicker picker(
        state, {}, [&](int listed) { loads.append(listed); }, true);
    picker.show();
    ASSERT_TRUE(PickerFixture::settled(picker));
    EXPECT_EQ(loads, QList<int> {0});
    EXPECT_TRUE(picker.emptyLabel()->isHidden());
    EXPECT_TRUE(picker.spinner()->isHidden());
    EXPECT_EQ(picker.sizeHint().height(), 0);
}

// Each block opens a new sheet and closes it in another way. Whichever way it goes, the state's
// flag for the sheet must be off afterwards, or the state would still count the sheet as open.
TEST(ClaudeProjectsSheet, ClosesByCancelEscapeChoosingOrAdding)
{
    PickerFixture fixture;
    QList<bool> sheetOpenWhenChoosing;
    ClaudeProjectsSheet *current = nullptr;
    // Stands in for the real folder dialog and notes whether the sheet was still visible when it
    // was asked. It reads the sheet through a pointer that open() sets, so a sheet must be opened
    // first.
    fixture.state.setFolderChooser([&](const FolderPurpose &purpose, std::function<void(const QString &)>) {
        EXPECT_EQ(purpose.kind, FolderPurpose::Kind::addProject);
        sheetOpenWhenChoosing.append(current->isVisible());
    });
    const auto open = [&] {
        fixture.state.setShowsClaudeProjects(true);
        auto *sheet = new ClaudeProjectsSheet(fixture.state);
        // Closing schedules the deletion for the event loop. The blocks can still read the closed
        // sheet because they run no event loop after closing it; a wait placed in between would
        // leave the pointer dangling.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->picker()->setFinder(fixture.finder());
        sheet->show();
        current = sheet;
        return sheet;
    };

    {
        ClaudeProjectsSheet *sheet = open();
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->width(), 560);
        EXPECT_EQ(sheet->chooseFolderButton()->text(), QStringLiteral("Choose a Folder Instead…"));
        ASSERT_TRUE(PickerFixture::settled(*sheet->picker()));
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(fixture.state.showsClaudeProjects());
    }
    {
        ClaudeProjectsSheet *sheet = open();
        // There is no wait for the list here, so Cancel has to work while the folders may still be
        // loading.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_FALSE(fixture.state.showsClaudeProjects());
    }
    {
        ClaudeProjectsSheet *sheet = open();
        QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
        // The single false means that the chooser was asked once and that the sheet had gone
        // before that.
        EXPECT_EQ(sheetOpenWhenChoosing, QList<bool> {false});
        EXPECT_FALSE(fixture.state.showsClaudeProjects());
    }
    {
        // Every ticked folder became a project meanwhile: the add still closes the sheet and
        // the selection stays.
        ClaudeProjectsSheet *sheet = open();
        ASSERT_TRUE(PickerFixture::settled(*sheet->picker()));
        const QSet<QString> ticked = sheet->picker()->selected();
        // The projects go straight into the library and no event loop runs before the add, so the
        // picker still holds ticks for folders that are projects by now.
        fixture.app.library->addProject(fixture.alpha);
        fixture.app.library->addProject(fixture.beta);
        ASSERT_EQ(ticked, (QSet<QString> {fixture.alpha, fixture.beta}));
        // A copy taken before the add, to compare with the selection afterwards; with no new
        // project there is nothing to select.
        const std::optional<SidebarItem> selection = fixture.state.selection();
        sheet->picker()->add();
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(fixture.state.selection(), selection);
        EXPECT_FALSE(fixture.state.showsClaudeProjects());
    }
    test::runEventLoop(50); // the closed sheets are deleted
}

} // namespace
} // namespace quorvel
