// The week recap: its rows, totals, summaries and "Also: " line as tables in en_US, and the
// card offscreen over a library of real folders, fed by a loader whose loads the test holds
// open and ends in the order it chooses.
#include "Quorvel/Today/WeekRecapCard.h"

#include "../App/AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "support/QStringPrinter.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// A plain value outside any library, for the table tests. The id is random, so projects stay
// distinct whatever their names, and the folder is just a text.
Project recapProject(const QString &name, ProjectStatus status = ProjectStatus::active)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.status = status;
    project.folderPath = "/work/" + name;
    return project;
}

// `std::nullopt` means no release, while an empty QString is a release without text; the two count
// differently in the tests below. The finished tasks are "Task 1" up to the number asked for.
ProjectWeek recapWeek(qint64 commits, int tasks = 0, std::optional<QString> release = std::nullopt, qint64 sessions = 0)
{
    ProjectWeek week;
    week.commits = commits;
    for (int index = 1; index <= tasks; ++index)
        week.finishedTasks.append(QStringLiteral("Task %1").arg(index));
    week.release = std::move(release);
    week.claudeSessions = sessions;
    return week;
}

QStringList rowNames(const QList<WeekRecapRow> &rows)
{
    QStringList names;
    for (const WeekRecapRow &row : rows)
        names.append(row.project.name);
    return names;
}

TEST(WeekRecapRows, KeepNewsOfProjectsNotArchivedHeaviestFirstInStableOrder)
{
    const Project quiet = recapProject("quiet");
    const Project archived = recapProject("archived", ProjectStatus::archived);
    const Project chatty = recapProject("chatty");
    const Project tenCommits = recapProject("tenCommits");
    const Project oneTask = recapProject("oneTask");
    const Project released = recapProject("released");
    const Project unloaded = recapProject("unloaded");
    const Project emptyRelease = recapProject("emptyRelease");
    // The order here settles ties and is chosen to show it: chatty stands before tenCommits and
    // oneTask yet is expected after them, so nine sessions must weigh less than 10. `unloaded` has
    // no week at all and `quiet` has an empty one; neither gets a row.
    const QList<Project> library {quiet, archived, chatty, tenCommits, oneTask, released, unloaded, emptyRelease};
    const QHash<QUuid, ProjectWeek> weeks {
        {quiet.id, recapWeek(0)},
        {archived.id, recapWeek(100)},
        {chatty.id, recapWeek(0, 0, std::nullopt, 9)},
        {tenCommits.id, recapWeek(10)},
        {oneTask.id, recapWeek(0, 1)}, // 10, as heavy as ten commits: library order holds
        {released.id, recapWeek(0, 0, QStringLiteral("2.0"))},
        {emptyRelease.id, recapWeek(0, 0, QString())}, // an empty release text is news, weight 15
    };

    // released and emptyRelease tie and keep library order, ahead of the two rows of weight 10.
    // The archived project is missing in spite of its 100 commits, because weekRecapProjects takes
    // it out before weights matter.
    EXPECT_EQ(rowNames(weekRecapRows(weekRecapProjects(library), weeks)),
              (QStringList {"released", "emptyRelease", "tenCommits", "oneTask", "chatty"}));
    // With no weeks loaded yet there are no rows, rather than a row of zeros for each project.
    EXPECT_TRUE(weekRecapRows(weekRecapProjects(library), {}).isEmpty());
}

TEST(WeekRecapTotals, CountEveryLoadedWeekWithGroupingAndPluralAtZero)
{
    struct Case {
        const char *name;
        QList<ProjectWeek> weeks;
        QStringList expected; // "number word" per item
    };
    // Commits, tasks and sessions are listed even at 0, with the plural word, whereas releases
    // appear only from 1 up. In the third case the sums are 0 + 3 commits, 2 + 0 tasks, one
    // release from each week and 0 + 2 sessions.
    const QList<Case> cases {
        {"one commit, no release, no sessions", {recapWeek(1), recapWeek(0)},
         {"1 commit", "0 tasks done", "0 Claude sessions"}},
        {"grouped numbers, empty weeks counted", {recapWeek(1234, 1, std::nullopt, 1), recapWeek(0, 0, std::nullopt, 0)},
         {"1,234 commits", "1 task done", "1 Claude session"}},
        {"releases counted per week", {recapWeek(0, 2, QStringLiteral("1.0")), recapWeek(3, 0, QStringLiteral("2.0"), 2)},
         {"3 commits", "2 tasks done", "2 releases", "2 Claude sessions"}},
        {"a single release", {recapWeek(0, 0, QString())}, {"0 commits", "0 tasks done", "1 release", "0 Claude sessions"}},
    };
    for (const Case &c : cases) {
        QHash<QUuid, ProjectWeek> weeks;
        // Random keys will do, as the totals take no projects. They also leave the hash's order
        // open, so the sums cannot depend on it.
        for (const ProjectWeek &week : c.weeks)
            weeks.insert(QUuid::createUuid(), week);
        QStringList shown;
        for (const WeekRecapTotal &total : weekRecapTotals(weeks, "en_US"))
            shown.append(total.number + u' ' + total.word);
        EXPECT_EQ(shown, c.expected) << c.name;
    }
}

TEST(WeekRecapSummary, JoinsThePartsThatApplyInPlainDigits)
{
    struct Case {
        ProjectWeek week;
        QString expected;
    };
    // Parts at 0 are left out, unlike in the totals, and 1234 stays without a comma. A release is
    // not part of this text: the week with "3.0" does not mention it, and a week with nothing else
    // gives an empty summary.
    const QList<Case> cases {
        {recapWeek(1, 1, std::nullopt, 1), "1 commit · 1 task done · 1 Claude session"},
        {recapWeek(1234, 5, QStringLiteral("3.0"), 2), "1234 commits · 5 tasks done · 2 Claude sessions"},
        {recapWeek(0, 2), "2 tasks done"},
        {recapWeek(0, 0, std::nullopt, 3), "3 Claude sessions"},
        {recapWeek(0, 0, QStringLiteral("1.0")), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(weekRecapSummary(c.week), c.expected) << c.expected.toStdString();
}

TEST(WeekRecapAlso, NamesTheRowsAfterTheThirdAsAnAndList)
{
    QList<WeekRecapRow> rows;
    for (const char *name : {"A", "B", "C"})
        rows.append({recapProject(name), recapWeek(1)});
    // Three rows all fit as tiles, so there is nothing left to name. The fourth comes out alone
    // and with its "&" unchanged; from there on the names are joined as a list.
    EXPECT_EQ(weekRecapAlso(rows, "en_US"), "");
    rows.append({recapProject("D & Co"), recapWeek(1)});
    EXPECT_EQ(weekRecapAlso(rows, "en_US"), "Also: D & Co");
    rows.append({recapProject(""), recapWeek(1)});
    rows.append({recapProject("F"), recapWeek(1)});
    // The empty name keeps its place between the commas; the "Untitled Project" used on a tile is
    // not put in here.
    EXPECT_EQ(weekRecapAlso(rows, "en_US"), "Also: D & Co, , and F");
}

// A loader whose loads stay open until the test ends them.
struct HeldWeekLoads {
    // Both lists grow by one for each load, so index n means the same load in either. Finished
    // promises stay in `open`, which keeps the indexes steady.
    QList<std::shared_ptr<QPromise<WeekRecapCard::Weeks>>> open;
    QList<QList<Project>> asked;

    // The returned function holds `this`, so this object must stay in place and outlive the card
    // using it.
    WeekRecapCard::Loader loader()
    {
        return [this](const QList<Project> &projects) {
            asked.append(projects);
            // Kept in `open` by shared pointer because a QPromise destroyed before it is finished
            // cancels its future; the load would then end instead of staying held. `start()` marks
            // it as running before the future is handed out.
            auto promise = std::make_shared<QPromise<WeekRecapCard::Weeks>>();
            promise->start();
            open.append(promise);
            return promise->future();
        };
    }

    // Ends load `index`, once, and it must have been asked for already. The result goes in before
    // `finish()`, since a finished future takes no more. The first round of events lets the card
    // hear of the end, the second handles what that set off, such as a queued load or a new
    // layout.
    void finish(int index, const WeekRecapCard::Weeks &weeks)
    {
        open[index]->addResult(weeks);
        open[index]->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// A library of real folders and the card over it, shown offscreen.
struct RecapCardFixture {
    AppStateFixture app;
    // Initialised from `app`, which therefore has to be declared above it.
    AppState &state = app.make();
    HeldWeekLoads loads;
    // Declared after the state and the loads, so it is destroyed before both of the things it
    // refers to.
    std::unique_ptr<WeekRecapCard> card;
    int folders = 0;

    // Folders are numbered instead of named after the project, since a test may want an empty
    // name.
    QUuid add(const QString &name, ProjectStatus status = ProjectStatus::active)
    {
        const QUuid id = app.library->addProject(app.data.mkdir(QStringLiteral("folder%1").arg(++folders))).projectID;
        app.library->updateProject(id, [&](Project &project) {
            project.name = name;
            project.status = status;
        });
        return id;
    }

    // Projects meant for the first load have to be added before this call: showing the card asks
    // the loader within the one round of events below.
    void show()
    {
        card = std::make_unique<WeekRecapCard>(state, loads.loader());
        card->resize(900, 400);
        card->show();
        QCoreApplication::processEvents();
    }

    template<typename T = QWidget> T *child(const char *name) const { return card->findChild<T *>(name); }
    // False both for a hidden widget and for one that does not exist, so a check that something is
    // not shown holds in either case.
    bool shows(const char *name) const
    {
        const QWidget *widget = child(name);
        return widget && widget->isVisibleTo(card.get());
    }
    // The visible tiles in reading order, by row and then from left to right. `findChildren` goes
    // by the order of creation, not by place, hence the sort. The positions are right only after
    // the grid has been laid out, so events must be processed first.
    QList<QWidget *> tiles() const
    {
        QList<QWidget *> shown;
        for (QWidget *tile : card->findChildren<QWidget *>("weekRecapTile"))
            if (tile->isVisibleTo(card.get()))
                shown.append(tile);
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return shown;
    }
    static QString nameOf(QWidget *tile) { return tile->findChild<QPushButton *>("weekRecapTileName")->text(); }
};

TEST(WeekRecapCard, LoadsNotArchivedProjectsAndShowsTotalsTilesAndTheRest)
{
    RecapCardFixture fixture;
    const QUuid light = fixture.add("light");
    const QUuid heavy = fixture.add("heavy");
    fixture.add("old", ProjectStatus::archived);
    const QUuid unnamed = fixture.add("");
    const QUuid fourth = fixture.add("fourth");
    fixture.show();

    // One load asks for all projects at once, in library order and without the archived one; the
    // project without a name is included.
    ASSERT_EQ(fixture.loads.asked.size(), 1);
    QStringList asked;
    for (const Project &project : fixture.loads.asked[0])
        asked.append(project.name);
    EXPECT_EQ(asked, (QStringList {"light", "heavy", "", "fourth"}));
    // No weeks means "not loaded yet", which shows the spinner alone. An empty result would show
    // the quiet sentence instead.
    EXPECT_FALSE(fixture.card->weeks());
    EXPECT_TRUE(fixture.shows("weekRecapSpinner"));
    EXPECT_FALSE(fixture.shows("weekRecapQuiet"));
    EXPECT_FALSE(fixture.shows("weekRecapTotals"));

    // The totals add up to 2 + 1 commits, 5 tasks, two releases and 1 + 4 sessions. heavy leads
    // with five tasks and a release, the unnamed project follows with its release, then light with
    // two commits; fourth, with sessions alone, falls to the "Also: " line.
    fixture.loads.finish(0, {{light, recapWeek(2)},
                             {heavy, recapWeek(1, 5, QStringLiteral("1.2"), 1)},
                             {unnamed, recapWeek(0, 0, QStringLiteral("0.1"))},
                             {fourth, recapWeek(0, 0, std::nullopt, 4)}});
    EXPECT_FALSE(fixture.shows("weekRecapSpinner"));
    EXPECT_FALSE(fixture.shows("weekRecapQuiet"));
    ASSERT_TRUE(fixture.shows("weekRecapTotals"));
    QStringList totals;
    for (QWidget *item : fixture.card->findChildren<QWidget *>("weekRecapTotal"))
        totals.append(item->accessibleName());
    EXPECT_EQ(totals, (QStringList {"3 commits", "5 tasks done", "2 releases", "5 Claude sessions"}));

    const QList<QWidget *> tiles = fixture.tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(RecapCardFixture::nameOf(tiles[0]), "heavy");
    EXPECT_EQ(RecapCardFixture::nameOf(tiles[1]), "Untitled Project");
    EXPECT_EQ(tiles[1]->findChild<QPushButton *>("weekRecapTileName")->toolTip(), plainToolTip("Open "));
    EXPECT_EQ(RecapCardFixture::nameOf(tiles[2]), "light");
    EXPECT_EQ(fixture.child<QLabel>("weekRecapAlso")->text(), "Also: fourth");

    // The heaviest tile: its release, summary, three of five tasks and the rest counted.
    QWidget *heavyTile = tiles[0];
    EXPECT_TRUE(heavyTile->findChild<QWidget *>("weekRecapRelease")->isVisibleTo(heavyTile));
    EXPECT_EQ(heavyTile->findChild<QLabel *>("weekRecapSummary")->text(), "1 commit · 5 tasks done · 1 Claude session");
    // Counts the lines that show, so task lines kept hidden in a tile do not matter. Three of the
    // five tasks show, which leaves the "and 2 more" expected below.
    int taskLines = 0;
    for (QWidget *task : heavyTile->findChildren<QWidget *>("weekRecapTask"))
        taskLines += task->isVisibleTo(heavyTile) ? 1 : 0;
    EXPECT_EQ(taskLines, 3);
    EXPECT_EQ(heavyTile->findChild<QLabel *>("weekRecapMore")->text(), "and 2 more");
    // The release-only tile: an empty summary, no tasks, nothing more.
    EXPECT_EQ(tiles[1]->findChild<QLabel *>("weekRecapSummary")->text(), "");
    EXPECT_FALSE(tiles[1]->findChild<QWidget *>("weekRecapMore")->isVisibleTo(tiles[1]));

    // A name clicked opens its project.
    tiles[2]->findChild<QPushButton *>("weekRecapTileName")->click();
    // Read straight after the click, without processing events: the selection is set within the
    // click.
    EXPECT_EQ(fixture.state.selection(), SidebarItem::project(light));

    // Archiving a project drops its tile at once and loads again without it; the numbers
    // stay while that load runs.
    fixture.app.library->updateProject(heavy, [](Project &project) { project.status = ProjectStatus::archived; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the grid lays the new tile out
    // The first load is over, so the new one is asked for at once instead of being queued. Its
    // list has light, the unnamed project and fourth.
    ASSERT_EQ(fixture.loads.asked.size(), 2);
    EXPECT_EQ(fixture.loads.asked[1].size(), 3);
    EXPECT_FALSE(fixture.shows("weekRecapSpinner"));
    // The second load is still open, so these tiles come from the weeks of the first one. With
    // heavy gone fourth moves up to the third tile, which leaves the "Also: " line nothing to
    // name.
    const QList<QWidget *> after = fixture.tiles();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(RecapCardFixture::nameOf(after[0]), "Untitled Project");
    EXPECT_EQ(RecapCardFixture::nameOf(after[2]), "fourth");
    EXPECT_FALSE(fixture.shows("weekRecapAlso"));
}

TEST(WeekRecapCard, QuietWeekShowsTheSentenceWithoutTotals)
{
    // Two ways to a quiet week: a library without projects, where the loader is still asked once
    // and returns nothing, and a project whose loaded week is all zeros.
    for (const bool withProjects : {false, true}) {
        RecapCardFixture fixture;
        WeekRecapCard::Weeks weeks;
        if (withProjects)
            weeks.insert(fixture.add("idle"), recapWeek(0));
        fixture.show();
        ASSERT_EQ(fixture.loads.asked.size(), 1);
        fixture.loads.finish(0, weeks);
        EXPECT_TRUE(fixture.shows("weekRecapQuiet")) << withProjects;
        EXPECT_EQ(fixture.child<QLabel>("weekRecapQuiet")->text(),
                  "A quiet week: no commits, finished tasks, or Claude sessions.");
        EXPECT_FALSE(fixture.shows("weekRecapTotals"));
        EXPECT_FALSE(fixture.shows("weekRecapSpinner"));
        EXPECT_TRUE(fixture.tiles().isEmpty());
    }
}

// A request made during a load is remembered as one flag's worth of work, not one load per
// request: two refreshes bring the count from 1 to 2, not to 3.
TEST(WeekRecapCard, LoadsOneAtATimeAndKeepsTheNewestResult)
{
    RecapCardFixture fixture;
    const QUuid project = fixture.add("p");
    fixture.show();
    ASSERT_EQ(fixture.loads.asked.size(), 1);

    // Two more requests while the first load is held: one queued load serves both.
    fixture.state.refreshFromMenu();
    fixture.state.refreshFromMenu();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.loads.asked.size(), 1);

    fixture.loads.finish(0, {{project, recapWeek(1)}});
    // Ending the first load starts the waiting one. The first result is shown meanwhile, so the
    // card has 1 commit now and 7 after the second.
    ASSERT_EQ(fixture.loads.asked.size(), 2);
    EXPECT_EQ(fixture.card->weeks()->value(project).commits, 1);

    fixture.loads.finish(1, {{project, recapWeek(7)}});
    // Still two, so both refreshes were served by the load that has just ended.
    EXPECT_EQ(fixture.loads.asked.size(), 2);
    EXPECT_EQ(fixture.card->weeks()->value(project).commits, 7);

    // The same folders and generation ask for nothing new.
    fixture.card->hide();
    // Being shown again is no reason to load here, unlike on the Today page itself, which loads
    // whenever it comes back on screen.
    fixture.card->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.loads.asked.size(), 2);

    // A load that ends after its card is gone reaches nothing.
    fixture.state.refreshFromMenu();
    QCoreApplication::processEvents();
    ASSERT_EQ(fixture.loads.asked.size(), 3);
    // The card goes while its third load is open. Ending that load has no result to compare; the
    // check is that nothing still reaches for the deleted card.
    fixture.card.reset();
    fixture.loads.finish(2, {{project, recapWeek(9)}});
}

TEST(WeekRecapCard, LoadsAgainWhenATaskIsCheckedOffOrReopened)
{
    RecapCardFixture fixture;
    const QUuid id = fixture.add("p");
    // The insights store is keyed by this path, so the edits below must use the same one.
    const QString folder = fixture.app.library->project(id)->folderPath;
    const auto parsed = [](const char *text) { return QuorvelFile::parse(QString::fromUtf8(text)); };
    fixture.show();
    ASSERT_EQ(fixture.loads.asked.size(), 1);
    // Ended so that no load is held; otherwise the requests below would wait in the queue and the
    // count would not rise when expected.
    fixture.loads.finish(0, {});

    // The first scan of the file tells nothing the load did not read from the disk.
    fixture.state.insights().modifyByPath([&](QHash<QString, ProjectInsights> &byPath) {
        // The folder had no entry before, so there is no earlier set of finished tasks to compare
        // with. The count stays at 1.
        byPath[folder].file = parsed("## Now\n- [ ] Ship\n");
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.loads.asked.size(), 1);

    // Ticked off (on the Board, say): the file as edited reaches the store, and the card loads.
    fixture.state.insights().setFile(folder, parsed("## Now\n- [x] Ship\n"));
    QCoreApplication::processEvents();
    ASSERT_EQ(fixture.loads.asked.size(), 2);
    // Ended for the same reason as the first: the next change has to be able to start a load at
    // once.
    fixture.loads.finish(1, {});

    // Another scan with the same tasks asks for nothing; reopening the task does.
    fixture.state.insights().setFile(folder, parsed("## Now\n- [x] Ship\n\n## Next\n- [ ] More\n"));
    // The text differs by an open task under "Next", but the finished tasks are still just "Ship".
    // It is a change in those that asks for a load, not any change to the file.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.loads.asked.size(), 2);
    fixture.state.insights().setFile(folder, parsed("## Now\n- [ ] Ship\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.loads.asked.size(), 3);
}

TEST(WeekRecapCard, MenuHidesTheCardForGoodOrOpensThePagesSettings)
{
    RecapCardFixture fixture;
    fixture.show();
    // Takes the menu without opening it, so its actions can be triggered directly and no popup
    // blocks the test.
    QMenu *menu = fixture.card->makeMenu(fixture.card.get());
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Hide “Last 7 days”");
    EXPECT_EQ(actions[1]->text(), "Customize…");

    actions[1]->trigger();
    EXPECT_EQ(fixture.state.settingsTab(), SettingsTab::pages);

    // Checks the starting value, so that the change to false below is known to come from the
    // action.
    ASSERT_TRUE(fixture.state.pageLayout().todayShowsRecap);
    actions[0]->trigger();
    EXPECT_FALSE(fixture.state.pageLayout().todayShowsRecap);
    // The stored key has the opposite sense of the field: hiding the card sets `todayShowsRecap`
    // to false and stores true here. The fallback is false, so a value that was not written fails
    // the check.
    EXPECT_TRUE(fixture.app.settings->boolValue("pages.todayHidesRecap", false));
}

TEST(WeekRecapCard, TileColoursFollowAPaletteChangedWhileShown)
{
    RecapCardFixture fixture;
    const QUuid project = fixture.add("p");
    fixture.show();
    fixture.loads.finish(0, {{project, recapWeek(1)}});
    ASSERT_EQ(fixture.tiles().size(), 1);

    // Starts from the card's own palette and replaces three roles, leaving the others as they
    // were.
    QPalette dark = fixture.card->palette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // The new palette passes down to the child widgets by itself, but a colour written into a
    // style sheet as text does not follow it. The name button's sheet has to be rebuilt, and that
    // is what the check for "#eeeeee" looks for.
    fixture.card->setPalette(dark);
    QCoreApplication::processEvents();
    // Looked up again after the change, so the test does not depend on whether the tile was
    // recoloured or replaced.
    QWidget *tile = fixture.tiles().first();
    EXPECT_TRUE(tile->findChild<QPushButton *>("weekRecapTileName")->styleSheet().contains("#eeeeee"));
    EXPECT_EQ(tile->findChild<QLabel *>("weekRecapSummary")->palette().color(QPalette::WindowText),
              secondaryTextColor(dark));
}

} // namespace
