// The Today page offscreen: what its column holds for the library and the layout, the two
// empty states, the header's sentence, the ideas link, when it loads the pulses, how its
// cards follow the ranking, and that a long Today makes cards only near the viewport.
#include "Quorvel/Today/TodayView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Advice/ClaudeUsageStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Today/SmartScheduleCard.h"
#include "Quorvel/Today/TodayCard.h"
#include "Quorvel/Today/WeekRecapCard.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "../App/AppStateFixture.h"
#include "support/EventLoopWait.h"
#include "support/HeldClaudeRunner.h"
#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"
#include "support/TimeZoneGuard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::HeldClaudeRunner;
using quorvel::test::waitUntil;

namespace {

// A state whose plan-limit store asks a held `claude` (so a check started by the page
// stays under way), with a fixed clock, and the page over it with a counting loader. A
// style rule keeps every card at least 150 pixels high, whatever lines it shows.
struct TodayViewFixture {
    // Declared first, so the zone is set before the state and the page are built and is the last
    // member to be destroyed.
    test::TimeZoneGuard zone {"UTC"};
    test::AppStateFixture app;
    // Shared with the ClaudeCLI built in the constructor; the fixture keeps its own pointer so
    // that the destructor can end the held runs.
    std::shared_ptr<HeldClaudeRunner> runner = std::make_shared<HeldClaudeRunner>();
    // Owned here, while `app.claudeUsage` holds a bare pointer to it. Members are destroyed from
    // the bottom up, so the store would go before `app`; that is why the destructor resets the
    // state by hand first.
    std::unique_ptr<ClaudeUsageStore> usage;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    std::unique_ptr<TodayView> page;
    int loads = 0;

    // The clocks and the loader capture `this`. The unique_ptr members rule out copying, and the
    // declared destructor leaves no implicit move, so the fixture stays at one address for as long
    // as they may be called.
    TodayViewFixture()
    {
        // The predicate judges a path by its ending alone and does not look at the disk:
        // "/usr/bin/claude" passes, "/usr/bin/claude2" does not.
        usage = std::make_unique<ClaudeUsageStore>(
            ClaudeCLI(runner, app.data.mkdir("home"), [](const QString &path) { return path.endsWith("/claude"); }),
            nullptr, [this] { return now; });
        // Set before `make()`, so that the store is in place when the state is built.
        app.claudeUsage = usage.get();
        app.make().setClock([this] { return now; });
        // Every project changed at the same moment: equal scores keep library order.
        app.library->setClock([this] { return now; });
    }
    // The order matters. Closing the runs lets a check under way end, the page goes while the
    // state it was built over still lives, and the wait keeps the store alive until its check is
    // over. Last the state goes, before the member destructors free the store its bare pointer
    // names.
    ~TodayViewFixture()
    {
        runner->closeAll();
        page.reset();
        waitUntil([&] { return !usage->isChecking(); });
        app.state.reset();
    }

    AppState &state() { return *app.state; }
    ProjectLibrary &library() { return *app.library; }

    // Builds the page without showing it, so a test can look at it, or swap the loader, before it
    // comes on screen. The loader returns a finished future: each call counts once and leaves no
    // work running.
    TodayView &make(QSize size = QSize(900, 700))
    {
        page = std::make_unique<TodayView>(state());
        page->setLoader([this] {
            ++loads;
            return QtFuture::makeReadyFuture();
        });
        // Selects by object name, and a sheet set on the page also reaches the cards made later
        // while scrolling.
        page->setStyleSheet(QStringLiteral("#todayCard { min-height: 150px; }"));
        page->resize(size);
        return *page;
    }
    TodayView &show(QSize size = QSize(900, 700))
    {
        make(size).show();
        settle();
        return *page;
    }
    // Two rounds, because a flush can post events of its own, such as layout requests and
    // repaints. The second round delivers those and flushes what they marked; after a single round
    // a test could read stale geometry.
    void settle()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        page->flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        page->flush();
    }

    // A project in a new folder of that name, or in `folder`.
    QUuid addProject(const QString &name, ProjectStatus status = ProjectStatus::active, const QString &folder = {})
    {
        // The library is given a folder and nothing else; the name and the status follow in a
        // second step that overwrites what the library chose. Names should differ within a test,
        // since the folder is made from the name.
        const QUuid id = library().addProject(folder.isEmpty() ? app.data.mkdir(name) : folder).projectID;
        library().updateProject(id, [&](Project &project) {
            project.name = name;
            project.status = status;
        });
        return id;
    }
    void setLayout(const std::function<void(PageLayout &)> &change)
    {
        // Edits a copy and hands it back whole, so the change goes through the state's setter just
        // as one made in the interface would.
        PageLayout layout = state().pageLayout();
        change(layout);
        state().setPageLayout(layout);
    }
    // The project's QUORVEL.md as scanned, with one open blocker.
    void block(const QUuid &id)
    {
        // The insights are keyed by folder path, not by project id. The id must belong to a
        // project in the library, as the result is dereferenced unchecked; `byPath[path]` adds an
        // entry when the folder has none yet.
        const QString path = library().project(id)->folderPath;
        state().insights().modifyByPath([&](QHash<QString, ProjectInsights> &byPath) {
            byPath[path].file = QuorvelFile::parse(QStringLiteral("## Blocked\n- [ ] Waiting for the review\n"));
        });
    }

    // Reads the names from the entries the cards hold, not from the library, so a card left with
    // an old entry shows up as a wrong name.
    QStringList cardNames() const
    {
        QStringList names;
        for (const TodayCard *card : page->cards())
            names.append(card->entry().project.name);
        return names;
    }
    QString emptyTitle() const { return emptyLabel(1); }
    QString emptyDescription() const { return emptyLabel(2); }
    QString emptyLabel(int index) const
    {
        if (!page->emptyState())
            return QStringLiteral("<none>");
        const QList<QLabel *> labels = page->emptyState()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        return index < labels.size() ? labels.at(index)->text() : QString();
    }
    // Null without an empty state, so a test asserts the button or the empty title before it
    // clicks.
    QPushButton *emptyButton() const
    {
        return page->emptyState() ? page->emptyState()->findChild<QPushButton *>() : nullptr;
    }
};

// The empty states: which one, and its sentence, for the filter, the statuses and whether
// any project is on Today.
struct TodayEmptyCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char *name;
    bool onlyNeedingAttention;
    std::set<ProjectStatus> statuses;
    bool withProject;
    const char *title;
    const char *description;
    const char *button;
};

// GoogleTest finds this through the row's namespace; without it a failing case would print the
// struct as raw bytes.
void PrintTo(const TodayEmptyCase &row, std::ostream *out)
{
    *out << row.name;
}

class TodayViewEmptyStates : public testing::TestWithParam<TodayEmptyCase> {};

TEST_P(TodayViewEmptyStates, NameWhyNothingShows)
{
    const TodayEmptyCase &row = GetParam();
    TodayViewFixture fixture;
    // Atlas is active and has no insights, so Today lists it by status but it needs nobody. That
    // is what separates "Nothing needs you" from "Nothing in progress" in the table.
    if (row.withProject)
        fixture.addProject("Atlas");
    fixture.setLayout([&](PageLayout &layout) {
        layout.todayOnlyNeedingAttention = row.onlyNeedingAttention;
        layout.todayStatuses = row.statuses;
    });
    TodayView &page = fixture.show();
    ASSERT_TRUE(page.emptyState());
    EXPECT_EQ(fixture.emptyTitle(), QString::fromUtf8(row.title));
    EXPECT_EQ(fixture.emptyDescription(), QString::fromUtf8(row.description));
    ASSERT_TRUE(fixture.emptyButton());
    EXPECT_EQ(fixture.emptyButton()->text(), QString::fromUtf8(row.button));
    EXPECT_TRUE(page.cards().isEmpty());
    // `isVisibleTo` asks whether the label would show if the page did, so the answer rests on the
    // label's own hidden flag and those of its parents below the page.
    EXPECT_FALSE(page.subtitleLabel()->isVisibleTo(&page)) << "no sentence about the order without cards";
    EXPECT_TRUE(page.dateLabel()->isVisibleTo(&page));
}

// Taken from PageLayout, while the rows using it spell out the sentence for Active, Planning,
// Paused and Idea. A change to the default set therefore fails those rows until their text is
// changed too.
const std::set<ProjectStatus> todayViewDefaultStatuses = PageLayout::defaultTodayStatusSet();

// With the filter on and no project on Today, the sentence is still the one about statuses, since
// the filter hid nothing. The row with shipped before active expects "Active or Shipped": the
// names follow Today's order, two are joined by a plain "or" and four by commas with ", or" before
// the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, TodayViewEmptyStates,
    testing::Values(
        TodayEmptyCase {"EmptyLibrary", false, todayViewDefaultStatuses, false, "Nothing in progress",
                   "Projects marked Active, Planning, Paused, or Idea appear here.", "Customize…"},
        TodayEmptyCase {"FilterOnButNothingOnToday", true, todayViewDefaultStatuses, false, "Nothing in progress",
                   "Projects marked Active, Planning, Paused, or Idea appear here.", "Customize…"},
        TodayEmptyCase {"NoStatusChosen", false, {}, true, "Nothing in progress",
                   "No statuses are chosen for Today. Choose them in Settings › Pages.", "Customize…"},
        TodayEmptyCase {"TwoStatusesInTodaysOrder", false, {ProjectStatus::shipped, ProjectStatus::active}, false,
                   "Nothing in progress", "Projects marked Active or Shipped appear here.", "Customize…"},
        TodayEmptyCase {"NothingNeedsYou", true, todayViewDefaultStatuses, true, "Nothing needs you",
                   "Today shows only projects that need you, and none do right now.", "Show All Projects"}),
    [](const testing::TestParamInfo<TodayEmptyCase> &info) { return std::string(info.param.name); });

TEST(TodayView, ShowAllProjectsTurnsTheFilterOffAndStoresIt)
{
    TodayViewFixture fixture;
    fixture.addProject("Atlas");
    fixture.addProject("Beta");
    fixture.setLayout([](PageLayout &layout) { layout.todayOnlyNeedingAttention = true; });
    TodayView &page = fixture.show();
    // Asserted, because the next step dereferences the button, which is null without an empty
    // state.
    ASSERT_EQ(fixture.emptyTitle(), "Nothing needs you");

    fixture.emptyButton()->click();
    fixture.settle();
    EXPECT_FALSE(fixture.state().pageLayout().todayOnlyNeedingAttention);
    // Builds a new layout from the settings, so the state's copy in memory cannot satisfy this
    // check.
    EXPECT_FALSE(PageLayout(*fixture.app.settings).todayOnlyNeedingAttention) << "the layout is stored at once";
    EXPECT_EQ(page.emptyState(), nullptr);
    EXPECT_EQ(fixture.cardNames(), QStringList({"Atlas", "Beta"}));
    EXPECT_EQ(page.subtitleLabel()->text(), "Projects that need you most come first.");
    EXPECT_TRUE(page.subtitleLabel()->isVisibleTo(&page));
}

TEST(TodayView, TheColumnFollowsTheLibraryAndTheLayout)
{
    TodayViewFixture fixture;
    TodayView &page = fixture.show();
    // The expected text comes from the fixture's `now`, Monday 4 May 2026; a page reading the wall
    // clock would show another day.
    EXPECT_EQ(page.dateLabel()->text(),
              formattedDate(fixture.now, "EEEEMMMMd", userTimeZone())) << "the date of the state's clock";
    EXPECT_TRUE(page.usageCard());
    EXPECT_EQ(page.scheduleCard(), nullptr) << "an empty library has no Smart Schedule";
    EXPECT_TRUE(page.recapCard());
    EXPECT_FALSE(page.ideasLink()->isVisibleTo(&page));

    // A project of any status brings the Smart Schedule, even one Today does not list.
    fixture.addProject("Archive", ProjectStatus::archived);
    fixture.settle();
    EXPECT_TRUE(page.scheduleCard());
    EXPECT_TRUE(page.emptyState()) << "an archived project has no card";

    // A QPointer turns null when its widget is destroyed. `recapCard()` being null shows that the
    // page let go of the card; the wait further down shows that the widget itself is gone, which
    // may come later.
    const QPointer<WeekRecapCard> recap = page.recapCard();
    fixture.setLayout([](PageLayout &layout) { layout.todayShowsRecap = false; });
    fixture.settle();
    EXPECT_EQ(page.recapCard(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return recap.isNull(); })) << "a hidden recap loads nothing more";

    // The archived project is the only one in the library, so this empties it and the Smart
    // Schedule has to go again.
    fixture.library().removeProject(fixture.library().projects().first().id);
    fixture.settle();
    EXPECT_EQ(page.scheduleCard(), nullptr);
}

TEST(TodayView, TheSubtitleNamesTheOrder)
{
    TodayViewFixture fixture;
    const QUuid atlas = fixture.addProject("Atlas");
    TodayView &page = fixture.show();
    EXPECT_EQ(page.subtitleLabel()->text(), "Projects that need you most come first.");

    // The item carries Atlas's id and name, so it refers to a project Today lists.
    ClaudeAdvice::ScheduleItem item;
    item.projectID = atlas;
    item.project = QStringLiteral("Atlas");
    item.task = QStringLiteral("Ship the beta");
    item.inNow = true;
    fixture.state().advice().addToSchedule(item, false);
    fixture.settle();
    EXPECT_EQ(page.subtitleLabel()->text(),
              "Projects come in Smart Schedule’s order, then the ones that need you most.") << "a week item counts";

    // A stored plan with nothing in it orders nothing.
    fixture.state().advice().removeFromSchedule(item);
    fixture.settle();
    // Makes sure the plan is still there, so that the sentence below is checked against an empty
    // plan and not a missing one.
    ASSERT_TRUE(fixture.state().advice().schedule().has_value());
    EXPECT_EQ(page.subtitleLabel()->text(), "Projects that need you most come first.");
}

TEST(TodayView, TheIdeasLinkCountsTheInboxAndOpensIdeas)
{
    TodayViewFixture fixture;
    TodayView &page = fixture.show();
    // The link shows a count and not the idea's name, so the "&" in it leaves the text alone.
    fixture.library().addInboxIdea(QStringLiteral("A & B"), QString());
    fixture.settle();
    EXPECT_TRUE(page.ideasLink()->isVisibleTo(&page));
    EXPECT_EQ(page.ideasLink()->text(), "1 new project idea waiting in Ideas");
    fixture.library().addInboxIdea(QStringLiteral("Second"), QString());
    // Two ideas arrive before one settle, so the link goes from 1 straight to 3 and from the
    // singular to the plural.
    fixture.library().addInboxIdea(QStringLiteral("Third"), QString());
    fixture.settle();
    EXPECT_EQ(page.ideasLink()->text(), "3 new project ideas waiting in Ideas");

    page.ideasLink()->click();
    ASSERT_TRUE(fixture.state().selection().has_value());
    EXPECT_EQ(fixture.state().selection()->kind, SidebarItem::Kind::ideas);
}

// The expected count runs 0 before showing, 1 shown, 2 after a refresh, 3 when Shipped becomes
// active, still 3 through a new order and a pause, 4 when Atlas is removed, still 4 while hidden,
// and 5 when shown again. The counts build on each other, so a step added in between shifts the
// later ones.
TEST(TodayView, LoadsThePulsesWhenShownAndWhenTodaysFoldersOrTheRefreshChange)
{
    TodayViewFixture fixture;
    const QUuid atlas = fixture.addProject("Atlas");
    fixture.addProject("Beta");
    const QUuid shipped = fixture.addProject("Shipped", ProjectStatus::shipped);
    TodayView &page = fixture.make();
    fixture.settle();
    EXPECT_EQ(fixture.loads, 0) << "nothing loads before the page is on screen";

    page.show();
    fixture.settle();
    EXPECT_EQ(fixture.loads, 1);
    // The held runner does not answer, so a check begun by showing the page is still under way
    // here, however long settling took.
    EXPECT_TRUE(fixture.usage->isChecking()) << "the plan limits are kept fresh while shown";

    fixture.state().raiseRefreshGeneration();
    fixture.settle();
    EXPECT_EQ(fixture.loads, 2);

    fixture.library().updateProject(shipped, [](Project &project) { project.status = ProjectStatus::active; });
    fixture.settle();
    EXPECT_EQ(fixture.loads, 3) << "a project entering Today";

    // A new order of the same projects loads nothing.
    ASSERT_EQ(fixture.cardNames(), QStringList({"Atlas", "Beta", "Shipped"}));
    const QPointer<TodayCard> atlasCard = page.cards().first();
    // Index 1 in library order is Beta. Its open blocker lifts it above Atlas, while Atlas and
    // Shipped keep their equal scores and so their order.
    fixture.block(fixture.library().projects().at(1).id);
    fixture.settle();
    EXPECT_EQ(fixture.cardNames(), QStringList({"Beta", "Atlas", "Shipped"}));
    EXPECT_EQ(fixture.loads, 3);
    // Compares pointers: the card has moved from place 0 to place 1 instead of being built anew.
    EXPECT_EQ(page.cards().at(1), atlasCard.data()) << "a card is kept for its project";

    fixture.library().updateProject(atlas, [](Project &project) { project.status = ProjectStatus::paused; });
    fixture.settle();
    EXPECT_EQ(fixture.loads, 3) << "a status among Today's keeps the folders";

    fixture.library().removeProject(atlas);
    fixture.settle();
    EXPECT_EQ(fixture.loads, 4) << "a project leaving Today";
    EXPECT_EQ(fixture.cardNames(), QStringList({"Beta", "Shipped"}));
    EXPECT_TRUE(waitUntil([&] { return atlasCard.isNull(); })) << "a gone project's card is deleted";

    page.hide();
    fixture.settle();
    fixture.state().raiseRefreshGeneration();
    fixture.settle();
    EXPECT_EQ(fixture.loads, 4) << "nothing loads while hidden";
    page.show();
    fixture.settle();
    EXPECT_EQ(fixture.loads, 5) << "coming back on screen loads again";
}

TEST(TodayView, AStoredPulseReachesOnlyItsCard)
{
    TodayViewFixture fixture;
    fixture.setLayout([](PageLayout &layout) { layout.todayShowsRecap = false; });
    test::TempGitRepository atlasRepository;
    test::TempGitRepository betaRepository;
    for (test::TempGitRepository *repository : {&atlasRepository, &betaRepository}) {
        repository->write("README.md", "Hello\n");
        repository->commitAll("Start");
    }
    // Uses the repository's own folder, so the pulse has a git snapshot to read.
    const QUuid atlas = fixture.addProject("Atlas", ProjectStatus::active, atlasRepository.path());
    fixture.addProject("Beta", ProjectStatus::active, betaRepository.path());
    TodayView &page = fixture.make();
    // Replaces the counting loader before the page is shown. It still counts, but now runs the
    // state's real load, so pulses travel the whole way from the repository to the card.
    page.setLoader([&fixture] {
        ++fixture.loads;
        return fixture.state().loadToday();
    });
    page.show();
    // Gives -1 until the card has a pulse with a git snapshot, so "not loaded yet" differs from 0,
    // a loaded repository with no changes.
    const auto changedFiles = [](const TodayCard *card) -> qsizetype {
        const GitSnapshot *snapshot = card->pulse() && card->pulse()->git ? card->pulse()->git->snapshot() : nullptr;
        return snapshot ? snapshot->changedFiles.size() : -1;
    };
    // The real load ends at some later time, so the wait settles the page on each try. The size is
    // tested first, which keeps `at(1)` within the list.
    ASSERT_TRUE(waitUntil([&] {
        fixture.settle();
        return page.cards().size() == 2 && changedFiles(page.cards().at(0)) == 0 && changedFiles(page.cards().at(1)) == 0;
    }));
    const QPointer<TodayCard> atlasCard = page.cards().at(0);
    const QPointer<TodayCard> betaCard = page.cards().at(1);
    ASSERT_EQ(atlasCard->entry().project.id, atlas);
    // Copies, not references, so that they still hold the old values if the second load replaces
    // what the card has.
    const TodayPulse betaPulse = *betaCard->pulse();
    const TodayEntry betaEntry = betaCard->entry();

    // One untracked file takes Atlas from 0 changed files to 1; Beta's repository is left as it
    // was.
    atlasRepository.write("notes.txt", "new\n");
    fixture.state().raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] {
        fixture.settle();
        return atlasCard && changedFiles(atlasCard) == 1;
    }));
    EXPECT_EQ(fixture.loads, 2);
    EXPECT_EQ(page.cards(), QList<TodayCard *>({atlasCard.data(), betaCard.data()})) << "the same cards in place";
    EXPECT_EQ(betaCard->pulse(), std::optional(betaPulse));
    EXPECT_EQ(betaCard->entry(), betaEntry);
}

TEST(TodayView, MakesCardsOnlyNearTheViewport)
{
    TodayViewFixture fixture;
    // Keeps the recap's height out of the scrolled column, which is measured below.
    fixture.setLayout([](PageLayout &layout) { layout.todayShowsRecap = false; });
    // Names are padded to three digits, "Project 000" to "Project 199". All scores are equal, so
    // the ranking keeps this order.
    for (int i = 0; i < 200; ++i)
        fixture.addProject(QStringLiteral("Project %1").arg(i, 3, 10, QLatin1Char('0')));
    TodayView &page = fixture.show(QSize(900, 700));
    ASSERT_EQ(page.ranked().size(), 200);
    const qsizetype first = page.cards().size();
    EXPECT_GT(first, 0);
    // Two screens are 1400 pixels. At 161 pixels or more from one row to the next that is about 9
    // rows, or 18 cards, so 30 leaves some slack while staying far below 200.
    EXPECT_LE(first, 30) << "two screens of 150-pixel cards in two columns";
    QScrollBar *bar = page.scrollArea()->verticalScrollBar();
    // The maximum is the content's height less the viewport's. 100 rows of 150 pixels make 15000,
    // and the gaps between them add more than the 700 pixels the viewport can take off.
    EXPECT_GT(bar->maximum(), 200 / 2 * 150) << "the rows not made yet keep their place";

    // The made cards lie in ranked order, two to a row, without overlapping.
    const QList<TodayCard *> cards = page.cards();
    // Comparing index by index shows that the made cards are the start of the ranking, with none
    // skipped. Card i - 2 is the one above in the same column. `bottom()` is the last pixel row
    // inside a card, so below a card at y 0 and 150 high, where it is 149, the next must start at
    // 161 or lower down.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards.at(i)->entry().project.name, page.ranked().at(i).project.name);
        EXPECT_GE(cards.at(i)->height(), 150);
        if (i >= 2) {
            EXPECT_GE(cards.at(i)->y(), cards.at(i - 2)->geometry().bottom() + 12);
        }
        if (i % 2 == 1) {
            EXPECT_EQ(cards.at(i)->y(), cards.at(i - 1)->y());
        }
    }

    // Scrolling makes more, down to the end.
    bar->setValue(bar->maximum() / 2);
    fixture.settle();
    const qsizetype scrolled = page.cards().size();
    EXPECT_GT(scrolled, first);
    EXPECT_LT(scrolled, 200);
    // Each jump to the end can bring new cards and move the maximum, so it is repeated. The limit
    // of 50 turns makes a page that stops producing cards fail instead of hanging the test.
    for (int turn = 0; turn < 50 && page.cards().size() < 200; ++turn) {
        bar->setValue(bar->maximum());
        fixture.settle();
    }
    EXPECT_EQ(page.cards().size(), 200);
    // The widget is looked up by object name and dereferenced, so it has to exist, though hidden,
    // even when every card is made.
    EXPECT_FALSE(page.findChild<QWidget *>("todayUnmadeCards")->isVisibleTo(&page));

    // A narrower page still has every card at hand, in one column.
    page.resize(500, 700);
    fixture.settle();
    // Going from 900 to 500 pixels lays the made cards out anew without dropping any; equal x
    // positions below mean one column.
    EXPECT_EQ(page.cards().size(), 200);
    EXPECT_EQ(page.cards().at(1)->x(), page.cards().at(0)->x());
}

} // namespace
