// The Today card offscreen over a real library folder: its height and buttons, Open and a
// double click, Start typing the chosen agent's command into a real terminal tab, and the
// card following a later pulse and its folder's availability.
#include "Quorvel/Today/TodayCard.h"

#include "../App/AppStateFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Git/GitSnapshot.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"

#include <QDir>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QWidgetItem>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One project in a real folder; the tabs' login shell (bash) finds stub agents first.
struct TodayCardFixture {
    AppStateFixture app;
    EnvironmentGuard environment;
    StubPrograms programs;
    Project project;

    TodayCardFixture()
        : programs(app.data, environment, {"claude", "codex"})
    {
        environment.set("QUORVEL_DATA_DIR", app.data.mkdir("quorvel"));
        environment.set("SHELL", "/bin/bash");
        app.make();
        const QUuid id = app.library->addProject(app.data.mkdir("orbit")).projectID;
        project = *app.library->project(id);
    }

    AppState &state() { return *app.state; }
    TodayEntry entry() const { return {project, {}}; }
};

QPushButton *todayCardButton(TodayCard &card, const char *name)
{
    return card.findChild<QPushButton *>(QString::fromLatin1(name));
}

// The texts of the line widgets on show, in no particular order.
QStringList todayCardShownLines(TodayCard &card)
{
    QStringList texts;
    for (QWidget *line : card.findChildren<QWidget *>(QStringLiteral("line")))
        if (line->isVisible())
            texts.append(line->accessibleName());
    texts.sort();
    return texts;
}

// Runs the event loop until the card shows these lines; what it shows then.
QStringList todayCardLinesBecome(TodayCard &card, const QStringList &expected)
{
    waitUntil([&] { return todayCardShownLines(card) == expected; }, 5000);
    return todayCardShownLines(card);
}

TodayPulse todayCardPulse(int changedFiles)
{
    GitSnapshot snapshot;
    snapshot.branch = QStringLiteral("main");
    snapshot.changedFiles.resize(changedFiles);
    TodayPulse pulse;
    pulse.git = GitInspection::repository(snapshot);
    return pulse;
}

TEST(TodayCard, FewLinesFillTheMinimumHeightWithTheButtonsAtTheBottomUntilADetailIsHidden)
{
    TodayCardFixture fixture;
    // In a page, as the grid holds it (a window is no layout item).
    QWidget page;
    TodayCard card(fixture.state(), &page);
    card.setEntry(fixture.entry(), std::nullopt);
    page.show();
    card.flush();
    ASSERT_EQ(todayCardShownLines(card), QStringList());

    // What the grid asks of its item: at least 150 while every detail shows.
    EXPECT_EQ(QWidgetItem(&card).heightForWidth(320), 150);
    card.resize(320, 150);
    card.layout()->activate();
    EXPECT_EQ(todayCardButton(card, "open")->geometry().bottom(), 150 - 12 - 1);
    EXPECT_EQ(todayCardButton(card, "start")->geometry().bottom(), 150 - 12 - 1);

    PageLayout layout = fixture.state().pageLayout();
    layout.hiddenTodayDetails.insert(TodayDetail::reminder);
    fixture.state().setPageLayout(layout);
    card.flush();
    const int natural = card.layout()->totalHeightForWidth(320);
    EXPECT_LT(natural, 100);
    EXPECT_EQ(QWidgetItem(&card).heightForWidth(320), natural);
}

TEST(TodayCard, OpenAndADoubleClickSelectTheProject)
{
    TodayCardFixture fixture;
    AppState &state = fixture.state();
    TodayCard card(state);
    card.setEntry(fixture.entry(), std::nullopt);
    card.resize(320, 150);
    card.show();
    card.flush();

    todayCardButton(card, "open")->click();
    EXPECT_EQ(state.selection(), SidebarItem::project(fixture.project.id));

    state.setSelection(SidebarItem::today());
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(160, 40));
    EXPECT_EQ(state.selection(), SidebarItem::project(fixture.project.id));

    // The rounded corner lies outside the card.
    state.setSelection(SidebarItem::today());
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(state.selection(), SidebarItem::today());
}

TEST(TodayCard, StartWithCodexTypesItsCommandIntoATabOfTheMainFolder)
{
    TodayCardFixture fixture;
    AppState &state = fixture.state();
    state.setCodingAgent(CodingAgent::codex);
    TodayCard card(state);
    card.setEntry(fixture.entry(), std::nullopt);
    card.show();
    card.flush();

    QPushButton *start = todayCardButton(card, "start");
    ASSERT_TRUE(start->isVisible());
    EXPECT_EQ(start->text(), u"Start Codex");
    start->click();
    EXPECT_EQ(state.selection(), SidebarItem::project(fixture.project.id));
    const std::optional<ProgramRun> run = fixture.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, u"codex");
    EXPECT_EQ(run->folder, fixture.project.folderPath);
    EXPECT_EQ(run->arguments, QStringList());

    // Back to Claude: the button follows the setting.
    state.setCodingAgent(CodingAgent::claude);
    card.flush();
    EXPECT_EQ(start->text(), u"Start Claude");
}

TEST(TodayCard, AGoneFolderLeavesOnlyOpenAndAStartPressedLateAlerts)
{
    TodayCardFixture fixture;
    AppState &state = fixture.state();
    TodayCard card(state);
    card.setEntry(fixture.entry(), todayCardPulse(0));
    card.show();
    card.flush();
    EXPECT_EQ(todayCardShownLines(card), QStringList {"main · no changes"});

    QDir(fixture.project.folderPath).removeRecursively();
    fixture.app.library->refreshFolderAvailability(fixture.project.id);
    card.flush();
    EXPECT_EQ(todayCardShownLines(card), QStringList {"Folder not found"});
    EXPECT_FALSE(todayCardButton(card, "start")->isVisible());
    EXPECT_TRUE(todayCardButton(card, "open")->isVisible());

    // Drawn before the folder went: the selection still moves, then the alert, nothing typed.
    card.start();
    EXPECT_EQ(state.selection(), SidebarItem::project(fixture.project.id));
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"The project folder can’t be found.");
}

TEST(TodayCard, APulseAndAScanArrivingLaterReachTheCardInPlace)
{
    TodayCardFixture fixture;
    AppState &state = fixture.state();
    TodayCard card(state);
    card.setEntry(fixture.entry(), std::nullopt);
    card.show();
    card.flush();
    EXPECT_EQ(todayCardShownLines(card), QStringList());

    // The page hands the pulse over; the card changes within one turn of the event loop.
    card.setEntry(fixture.entry(), todayCardPulse(1));
    const QStringList oneFile {"Commit 1 changed file", "main · 1 changed file"};
    EXPECT_EQ(todayCardLinesBecome(card, oneFile), oneFile);
    const qsizetype widgets = card.findChildren<QWidget *>().size();

    card.setEntry(fixture.entry(), todayCardPulse(3));
    const QStringList threeFiles {"Commit 3 changed files", "main · 3 changed files"};
    EXPECT_EQ(todayCardLinesBecome(card, threeFiles), threeFiles);
    EXPECT_EQ(card.findChildren<QWidget *>().size(), widgets);

    // A scan stored in the insights store shows without the page.
    ProjectInsights insights;
    insights.file = QuorvelFile::parse(QStringLiteral("## Now\n- [ ] Write the parser\n- [x] Set up\n"));
    state.insights().setByPath({{fixture.project.folderPath, insights}});
    const QStringList scanned {"1 of 2 done", "Write the parser", "main · 3 changed files"};
    EXPECT_EQ(todayCardLinesBecome(card, scanned), scanned);
}

} // namespace
