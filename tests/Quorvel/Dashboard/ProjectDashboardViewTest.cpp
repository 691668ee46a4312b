// The Dashboard page over the real state and library, with data sources whose answers the
// test gives: which cards show, what hiding saves, what a load fetches and when, and that
// an abandoned load's late answers are dropped.
#include "Quorvel/Dashboard/ProjectDashboardView.h"

#include "Quorvel/Dashboard/NumbersCard.h"
#include "Quorvel/Dashboard/StatCard.h"
#include "Quorvel/Settings/PagesSettings.h"
#include "Quorvel/Settings/SettingsView.h"
#include "Quorvel/Shell/AppDelegate.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"
#include "../../QuorvelCore/Git/GitTestRunner.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/GitHub/SignedInAccounts.h"

#include <QDir>
#include <QMenu>
#include <QPromise>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Answers the page asks for, held until the test gives them; each call is recorded.
struct HeldDashboardSources {
    // Each list keeps its promises in the order of the calls and never drops an answered one. Its
    // size is therefore the number of requests of that kind so far, and index 0 is the first
    // load's request. The tests count on both.
    QList<std::shared_ptr<QPromise<QList<ProjectGit::FolderInspection>>>> inspections;
    QList<std::shared_ptr<QPromise<QList<GitCommit>>>> commits;
    QList<std::shared_ptr<QPromise<QList<QDateTime>>>> dates;
    QList<std::shared_ptr<QPromise<QList<ClaudeSession>>>> sessions;
    QList<std::shared_ptr<QPromise<std::optional<ProjectVersion>>>> tags;

    // The promise sits behind a shared pointer because a QPromise can only be moved, while the
    // list must hold it and the test must reach it later. Keeping it also matters because a
    // QPromise destroyed before it finishes cancels its future, which the page would see as an end
    // without an answer.
    template<typename T>
    static QFuture<T> hold(QList<std::shared_ptr<QPromise<T>>> &list)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        list.append(promise);
        return promise->future();
    }
    // Finishing right after the one result lets the page's future complete. Each promise takes one
    // answer only, which is why answerAll() passes over those already finished.
    template<typename T>
    static void give(const std::shared_ptr<QPromise<T>> &promise, T value)
    {
        promise->addResult(std::move(value));
        promise->finish();
    }

    // The functions capture `this`, so this object has to stay in place and outlive every page
    // that was given its sources. The tests declare it before the page for that reason.
    DashboardSources sources()
    {
        DashboardSources sources;
        sources.inspect = [this](const QList<ProjectFolder> &, const QUuid &) { return hold(inspections); };
        sources.recentCommits = [this](const QStringList &, int) { return hold(commits); };
        sources.commitDates = [this](const QStringList &, const QDateTime &) { return hold(dates); };
        sources.sessions = [this](const QStringList &) { return hold(sessions); };
        sources.versionTag = [this](const QString &) { return hold(tags); };
        // A default-constructed QFuture is already canceled and has no result, so no GitHub answer
        // is left waiting here. The GitHub activity test puts its own function in this place.
        sources.gitHubActivity = [](const GitHubRepository &) {
            return QFuture<GitHubResult<GitHubActivity>>();
        };
        return sources;
    }

    // Gives every waiting answer empty values, the inspection `inspection`.
    void answerAll(const QList<ProjectGit::FolderInspection> &inspection = {})
    {
        // Skipping finished promises lets a test answer one request by hand and then call this for
        // the rest, or call it again after each load. It answers whatever waits at that moment, so
        // requests of a newer load get the same values if they have already been made.
        for (const auto &promise : inspections)
            if (!promise->future().isFinished())
                give(promise, inspection);
        for (const auto &promise : commits)
            if (!promise->future().isFinished())
                give(promise, QList<GitCommit>());
        for (const auto &promise : dates)
            if (!promise->future().isFinished())
                give(promise, QList<QDateTime>());
        for (const auto &promise : sessions)
            if (!promise->future().isFinished())
                give(promise, QList<ClaudeSession>());
        for (const auto &promise : tags)
            if (!promise->future().isFinished())
                give(promise, std::optional<ProjectVersion>());
    }
};

// The page is declared last and so destroyed first, while the state it refers to and the sources
// it calls still exist. Keep that order when adding members.
struct DashboardPageFixture {
    AppStateFixture app;
    HeldDashboardSources held;
    QUuid id;
    std::unique_ptr<ProjectDashboardView> page;

    // The status file is written before the project is added, so the folder exists by then. When
    // the constructor returns, the first load has started and its requests wait in `held`. Tests
    // can answer them or change the layout under them.
    DashboardPageFixture()
    {
        app.make();
        app.data.write(QStringLiteral("app/QUORVEL.md"), "## Now\n- [ ] x\n");
        id = app.library->addProject(app.data.filePath("app")).projectID;
        page = std::make_unique<ProjectDashboardView>(*app.state, *app.library->project(id), held.sources());
        page->resize(1000, 800);
        page->show();
        page->flush();
    }

    // Replaces the whole hidden set rather than adding to it, so a call must name each part that
    // is to stay hidden. The layout is copied from the state first, which keeps its other
    // settings, and goes back through the state so that the page learns of it as a change of
    // state.
    void setHidden(std::set<DashboardPart> hidden)
    {
        PageLayout layout = app.state->pageLayout();
        layout.hiddenDashboardParts = std::move(hidden);
        app.state->setPageLayout(layout);
        page->flush();
    }
};

// Builds an answer for the project's main folder, with a clean snapshot where only the branch is
// set. The branch name lets a test tell which load's answer the page has kept.
ProjectGit::FolderInspection dashboardInspection(const Project &project, const QString &branch)
{
    GitSnapshot snapshot;
    snapshot.branch = branch;
    return {project.mainFolder(), true, GitInspection::repository(snapshot), {}};
}

// Follows hiding from one card's menu to the saved setting, then to the two ways a page can end up
// without cards: with every part hidden, and with one part unhidden but having nothing to show.
TEST(ProjectDashboardView, HidingSavesTheLayoutAndShowAllCardsBringsEveryCardBack)
{
    DashboardPageFixture f;
    for (DashboardPart part : allDashboardParts())
        if (part != DashboardPart::reminders) // shown once the file has been read
            EXPECT_NE(f.page->partWidget(part), nullptr) << qPrintable(rawValue(part));
    EXPECT_EQ(f.page->allHiddenView(), nullptr);

    // The part's menu hides it, and the layout is saved.
    std::unique_ptr<QMenu> menu(f.page->makePartMenu(DashboardPart::recent, f.page.get()));
    // The order matters to the tests, which trigger the entries by index: 0 hides the part, 1
    // opens the settings.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), u"Hide “Recent”"_qs);
    EXPECT_EQ(menu->actions()[1]->text(), u"Customize…"_qs);
    // Shift+F10 inside a part that nothing in it takes opens the same menu.
    QWidget *code = f.page->partWidget(DashboardPart::code);
    // The key goes to the card itself and not to a control inside it, which stands for a key press
    // that no child has taken.
    QTest::keyClick(code, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(f.page->openPartMenu(), nullptr);
    EXPECT_EQ(f.page->openPartMenu()->actions()[0]->text(), u"Hide “Code”"_qs);
    // This is the menu the page opened for Code. The one triggered next is the separate menu made
    // above for Recent, so the card that must vanish is Recent.
    f.page->openPartMenu()->close();
    menu->actions()[0]->trigger();
    f.page->flush();
    EXPECT_EQ(f.page->partWidget(DashboardPart::recent), nullptr);
    // The setting holds the hidden parts by their raw names, so with one card hidden the list has
    // exactly one entry.
    EXPECT_EQ(f.app.settings->stringListValue(QStringLiteral("pages.hiddenDashboardParts")),
              QStringList {u"recent"_qs});

    // Every card hidden but the Reminders card of an unread file: only the header shows.
    std::set<DashboardPart> allButReminders(allDashboardParts().begin(), allDashboardParts().end());
    // Reminders stays out of the hidden set but has no card, as its file is still unread. No part
    // has a widget then, yet the page must not claim that all cards are hidden, because that
    // depends on the set and not on what is visible.
    allButReminders.erase(DashboardPart::reminders);
    f.setHidden(allButReminders);
    for (DashboardPart part : allDashboardParts())
        EXPECT_EQ(f.page->partWidget(part), nullptr);
    EXPECT_EQ(f.page->allHiddenView(), nullptr);

    // With Reminders in the set too, all parts are hidden, and the view with the button that
    // brings them back has to appear.
    f.setHidden({allDashboardParts().begin(), allDashboardParts().end()});
    ASSERT_NE(f.page->allHiddenView(), nullptr);
    f.page->allHiddenView()->findChild<QPushButton *>()->click();
    f.page->flush();
    EXPECT_EQ(f.page->allHiddenView(), nullptr);
    // The button empties the saved set as well as showing the cards; otherwise the next page built
    // from this layout would hide them again.
    EXPECT_TRUE(f.app.state->pageLayout().hiddenDashboardParts.empty());
    EXPECT_NE(f.page->partWidget(DashboardPart::code), nullptr);
}

// Triggers the menu entry and then looks at the settings view it led to: the chosen tab, and how
// far that tab was scrolled.
TEST(ProjectDashboardView, CustomizeOpensSettingsAtTheDashboardsCards)
{
    DashboardPageFixture f;
    AppDelegate delegate;
    std::unique_ptr<SettingsView> settings;
    delegate.openSettings = [&] {
        // The view is made on the first request and kept outside the lambda, so the test can still
        // inspect it after the menu action has returned.
        if (!settings)
            settings = std::make_unique<SettingsView>(*f.app.state, SettingsView::Options {[] { return false; }});
        settings->show();
    };
    std::unique_ptr<QMenu> menu(f.page->makePartMenu(DashboardPart::code, f.page.get()));
    menu->actions()[1]->trigger();
    ASSERT_TRUE(settings);
    EXPECT_EQ(f.app.state->settingsTab(), SettingsTab::pages);
    // The section's first switch is in sight, near the top of the scrolled page.
    auto *pages = static_cast<PagesSettings *>(settings->page(SettingsTab::pages)->content());
    QWidget *viewport = pages->parentWidget();
    // The position is taken relative to the viewport, since a position inside the page would be
    // the same however far it was scrolled. In a viewport 600 high, the switch's top must lie
    // between 1 and 299: neither scrolled past nor merely somewhere below.
    const QPoint at = pages->toggle(u"card.numbers"_qs)->mapTo(viewport, QPoint(0, 0));
    EXPECT_GT(at.y(), 0);
    EXPECT_LT(at.y(), viewport->height() / 2);
}

// Counts requests per source to show that what a load fetches follows from the cards shown, and
// that a new load starts when the layout changes that need, not at every change of layout.
TEST(ProjectDashboardView, ALoadFetchesOnlyWhatShownCardsNeedAndAHiddenCardsDataStay)
{
    DashboardPageFixture f;
    ASSERT_EQ(f.page->loadsStarted(), 1);
    EXPECT_EQ(f.held.commits.size(), 1);
    EXPECT_EQ(f.held.dates.size(), 1);
    EXPECT_EQ(f.held.tags.size(), 1);
    GitCommit commit;
    commit.subject = QStringLiteral("first");
    // The commits are answered by hand with one entry; answerAll() then leaves that promise alone
    // and fills in the others. Without this order the page would get an empty list and the later
    // check that commits stay would prove nothing.
    f.held.give(f.held.commits[0], QList<GitCommit> {commit});
    f.held.answerAll({dashboardInspection(f.page->project(), u"main"_qs)});
    EXPECT_TRUE(waitUntil([&] { return f.page->data().commits.size() == 1; }, 10000));

    // Hiding Recent while Numbers shows needs nothing less: no load.
    f.setHidden({DashboardPart::recent});
    // Numbers uses the commits as well, so the set of data needed is the same as before and the
    // count of loads stays at 1.
    EXPECT_EQ(f.page->loadsStarted(), 1);
    // Hiding Numbers too drops the commits and the version tag from what a load fetches;
    // the commits already loaded stay.
    f.setHidden({DashboardPart::recent, DashboardPart::numbers});
    EXPECT_TRUE(waitUntil([&] { return f.page->loadsStarted() == 2; }, 10000));
    // The second load asked for dates, because the commit grid still shows, but not for commits or
    // tags: those lists stay at 1 while dates grows to 2.
    EXPECT_EQ(f.held.commits.size(), 1);
    EXPECT_EQ(f.held.tags.size(), 1);
    EXPECT_EQ(f.held.dates.size(), 2);
    f.held.answerAll({dashboardInspection(f.page->project(), u"main"_qs)});
    // The dates were answered with an empty list, which still counts as a value: no commits in the
    // year differs from a year not read.
    EXPECT_TRUE(waitUntil([&] { return f.page->data().yearOfCommits.has_value(); }, 10000));
    // Data a load did not ask for must be left as it was, not cleared, so the commit from the
    // first load is still there.
    EXPECT_EQ(f.page->data().commits.size(), 1);
    // The commit grid hidden, then shown again: a load fetches the dates again.
    f.setHidden({DashboardPart::recent, DashboardPart::numbers, DashboardPart::commitGrid});
    EXPECT_TRUE(waitUntil([&] { return f.page->loadsStarted() == 3; }, 10000));
    // Ends the third load, which asked for no dates, so that the next change of layout meets a
    // page with no load running.
    f.held.answerAll();
    f.setHidden({DashboardPart::recent, DashboardPart::numbers});
    EXPECT_TRUE(waitUntil([&] { return f.page->loadsStarted() == 4; }, 10000));
    // Three requests for dates came from loads 1, 2 and 4. Load 3 ran while the grid was hidden
    // and made none.
    EXPECT_EQ(f.held.dates.size(), 3);
}

// Covers two ways a running load can be overtaken: by a change in what the page needs, which makes
// its answers worthless, and by refreshes, which leave it valid but call for another after it.
TEST(ProjectDashboardView, AnAbandonedLoadsLateAnswersAreDroppedAndRefreshesQueueOneMore)
{
    DashboardPageFixture f;
    ASSERT_EQ(f.held.inspections.size(), 1);
    // What the page needs changes while the first load runs: its answers no longer count.
    f.setHidden({DashboardPart::commitGrid});
    // These answers belong to the load that the layout change has overtaken. The branch name "old"
    // would show up in the page's data if they were still accepted.
    f.held.answerAll({dashboardInspection(f.page->project(), u"old"_qs)});
    EXPECT_TRUE(waitUntil([&] { return f.held.inspections.size() == 2; }, 10000));
    // The second load has asked by now but has no answer yet, so any Git data here could only have
    // come from the abandoned one.
    EXPECT_FALSE(f.page->data().git.has_value());
    f.held.answerAll({dashboardInspection(f.page->project(), u"new"_qs)});
    EXPECT_TRUE(waitUntil([&] { return f.page->data().git.has_value(); }, 10000));
    EXPECT_EQ(f.page->data().snapshot()->branch, u"new"_qs);

    // Twenty refreshes while a load runs give one more load, not twenty.
    const int before = f.page->loadsStarted();
    // This refresh finds the page idle and starts a load at once. That load is left unanswered, so
    // the twenty that follow all arrive while it runs.
    f.app.state->raiseRefreshGeneration();
    EXPECT_TRUE(waitUntil([&] { return f.page->loadsStarted() == before + 1; }, 10000));
    for (int i = 0; i < 20; ++i)
        f.app.state->raiseRefreshGeneration();
    // Time for a wrongly started load to show itself; the count must not move while the running
    // load is unanswered.
    runEventLoop(50);
    EXPECT_EQ(f.page->loadsStarted(), before + 1);
    f.held.answerAll();
    // The waiting refreshes collapse into one. If `before` is 2, the count is 3 while the load is
    // held, 4 once it is answered, and stays 4 instead of reaching 23.
    EXPECT_TRUE(waitUntil([&] { return f.page->loadsStarted() == before + 2; }, 10000));
    f.held.answerAll();
    // A longer wait than the one above, so that a load started after some delay would be noticed
    // too.
    runEventLoop(1200);
    EXPECT_EQ(f.page->loadsStarted(), before + 2);
}

// Removes the folder under an open page, then puts it back and uses the card's button. Between the
// two, a refresh must not start a load, since there is no folder to read.
TEST(ProjectDashboardView, AMissingFolderShowsItsCardLoadsNothingAndCheckAgainLoads)
{
    DashboardPageFixture f;
    // Ends the first load before the folder goes, so that the loads counted below are not mixed
    // with one still running.
    f.held.answerAll();
    ASSERT_TRUE(QDir(f.app.data.filePath("app")).removeRecursively());
    // Deleting the folder on disk is not enough for the page: the library has to look again before
    // the project counts as missing.
    f.app.library->refreshFolderAvailability(f.id);
    f.page->flush();
    ASSERT_NE(f.page->folderNotFoundCard(), nullptr);
    const int loads = f.page->loadsStarted();
    f.app.state->raiseRefreshGeneration();
    runEventLoop(50);
    EXPECT_EQ(f.page->loadsStarted(), loads);

    // Writing the file brings back the folder with it. Only the button is pressed afterwards, so
    // the new look at the disk has to come from the click.
    f.app.data.write(QStringLiteral("app/QUORVEL.md"), "## Now\n- [ ] x\n");
    QPushButton *checkAgain = nullptr;
    // The button is found by its text, which does not depend on how many buttons the card has or
    // on their order.
    for (QPushButton *button : f.page->folderNotFoundCard()->findChildren<QPushButton *>())
        if (button->text() == u"Check Again"_qs)
            checkAgain = button;
    ASSERT_NE(checkAgain, nullptr);
    checkAgain->click();
    f.page->flush();
    EXPECT_EQ(f.page->folderNotFoundCard(), nullptr);
    // Exactly one load more than before the folder was found missing: the refresh made in the
    // meantime adds none.
    EXPECT_TRUE(waitUntil([&] { return f.page->loadsStarted() == loads + 1; }, 10000));
}

// Uses a project with a main and an extra folder below one parent, which stands for a drive. When
// the drive returns, the page must end up reading both folders and not just the first one found
// again.
TEST(ProjectDashboardView, CheckAgainLoadsAgainOnceEveryFolderOfTheDriveIsBack)
{
    AppStateFixture app;
    app.make();
    app.data.write(QStringLiteral("drive/app/QUORVEL.md"), "## Now\n- [ ] x\n");
    const QString main = app.data.filePath("drive/app");
    const QString extra = app.data.mkdir("drive/extra");
    const QUuid id = app.library->addProject(main).projectID;
    app.library->addFolder(extra, id);
    HeldDashboardSources held;
    QList<QStringList> asked;
    DashboardSources sources = held.sources();
    // Records which folders each load asks about, which the held sources ignore. The promise still
    // goes into `held.commits`, so answerAll() reaches it like the others.
    sources.recentCommits = [&](const QStringList &folders, int) {
        asked.append(folders);
        return HeldDashboardSources::hold(held.commits);
    };
    ProjectDashboardView page(*app.state, *app.library->project(id), sources);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }, 10000));
    held.answerAll();
    // The first load has to be over before the drive goes, so that no answer of it is still under
    // way.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }, 10000));

    // The drive goes, and comes back with both folders.
    ASSERT_TRUE(QDir(app.data.filePath("drive")).removeRecursively());
    app.library->refreshFolderAvailability(id);
    page.flush();
    ASSERT_NE(page.folderNotFoundCard(), nullptr);
    app.data.write(QStringLiteral("drive/app/QUORVEL.md"), "## Now\n- [ ] x\n");
    app.data.mkdir("drive/extra");
    app.library->refreshFolderAvailability(id);
    // The last load reads both folders, whatever order their answers came in.
    EXPECT_TRUE(waitUntil(
        [&] {
            // The answers are given inside the condition because one folder's return may start a
            // load that a later one replaces. Each turn answers whatever waits by then, and the
            // wait ends only when the page is idle and its last request named both folders, main
            // first.
            held.answerAll();
            return !page.isLoading() && asked.last() == QStringList {main, extra};
        },
        10000))
        << qPrintable(asked.last().join(u", "));
}

// Adds `count` commits on top of main in one fast-import run, the newest now, each the
// given number of seconds before the next, and checks them out.
void dashboardImportCommits(TempGitRepository &repository, int count, qint64 spacing)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QByteArray stream;
    for (int number = 0; number < count; ++number) {
        const QByteArray message = "change " + QByteArray::number(number) + '\n';
        // Number 0 is the oldest and the last one falls on `now`. With 858 commits 300 seconds
        // apart, the oldest lies 857 * 300 = 257100 seconds back, just under three days.
        const QByteArray when = QByteArray::number(now - (count - 1 - number) * spacing) + " +0000\n";
        stream += "commit refs/heads/main\nauthor Test <test@example.com> " + when;
        stream += "committer Test <test@example.com> " + when;
        // Fast-import reads exactly as many bytes as `data` announces, so the size must be that of
        // the message with its newline: "change 0" and the newline make 9. A wrong count would
        // make it read commands as text.
        stream += "data " + QByteArray::number(message.size()) + '\n' + message;
        // The message doubles as the file's content, so each commit really changes file.txt.
        stream += "M 644 inline file.txt\ndata " + QByteArray::number(message.size()) + '\n' + message + '\n';
    }
    repository.fastImport(stream);
}

// Compares two sources for the same tile: the year's commit dates, which give an exact count, and
// the list of recent commits, which ends at a limit. These pages get no held sources, so they read
// the real repository.
TEST(ProjectDashboardView, TheWeeksCommitCountReachesPastTheListOfRecentCommits)
{
    // 858 commits in three days: more than the page lists.
    TempGitRepository repository;
    dashboardImportCommits(repository, 858, 300);
    AppStateFixture app;
    app.make();
    const QUuid id = app.library->addProject(repository.path()).projectID;
    // Joins the tile's value and its detail into one text so that a single comparison covers both.
    // Index 4 is the commits tile among the card's tiles; moving tiles in the card means changing
    // it here.
    const auto commitsTile = [](ProjectDashboardView &page) {
        page.flush();
        auto *numbers = static_cast<NumbersCard *>(page.partWidget(DashboardPart::numbers));
        const StatCard *tile = numbers->tiles().at(4);
        return tile->value() + u'|' + tile->detail().value_or(QString());
    };
    {
        // The block ends this page before the layout changes below, so only the second page sees
        // the commit grid hidden.
        ProjectDashboardView page(*app.state, *app.library->project(id));
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.data().yearOfCommits && !page.isLoading(); }, 30000));
        EXPECT_EQ(page.data().commits.size(), ProjectDashboardView::recentCommitsLimit);
        EXPECT_EQ(page.data().yearOfCommits->size(), 858);
        // All 858 commits are less than three days old, so the tile's own count and the one for 30
        // days agree, although the list beside them stopped at its limit.
        EXPECT_EQ(commitsTile(page), u"858|858 in 30 days"_qs);
    }
    // Without the commit grid the year's dates are not read: the list's count says it stopped.
    PageLayout layout = app.state->pageLayout();
    layout.hiddenDashboardParts = {DashboardPart::commitGrid};
    app.state->setPageLayout(layout);
    ProjectDashboardView page(*app.state, *app.library->project(id));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.data().commits.isEmpty() && !page.isLoading(); }, 30000));
    EXPECT_FALSE(page.data().yearOfCommits);
    // Only the list is left to count from. It is full, so the real number may be higher, and the
    // plus sign says so instead of giving 500 as exact.
    EXPECT_EQ(commitsTile(page), u"500+|500+ in 30 days"_qs);
}

// Three folders are linked to two distinct repositories. The test holds each answer back to see
// that the second request waits for the first, and that the page shows the activities only after
// both have answered.
TEST(ProjectDashboardView, GitHubActivityLoadsOneRepositoryAtATimeAndShowsOnceWhole)
{
    test::SignedInAccounts signedIn;
    GitHubAccounts &accounts = signedIn.accounts;
    ASSERT_TRUE(accounts.isSignedIn());

    AppStateFixture app;
    app.make();
    // The accounts are set before the page is made, so its first load already finds someone signed
    // in.
    app.state->setGitHub(&accounts);
    const QUuid id = app.library->addProject(app.data.mkdir("app")).projectID;
    const QUuid extra = app.library->addFolder(app.data.mkdir("api"), id).id;
    const QUuid third = app.library->addFolder(app.data.mkdir("again"), id).id;
    app.library->linkGitHubRepository(*GitHubRepository::make(u"acme"_qs, u"app"_qs), id);
    app.library->linkGitHubRepository(*GitHubRepository::make(u"acme"_qs, u"api"_qs), extra, id);
    // The same repository in other letter case: one request.
    app.library->linkGitHubRepository(*GitHubRepository::make(u"ACME"_qs, u"App"_qs), third, id);

    QStringList asked;
    // These promises have a list of their own, so `held.answerAll()` would not reach them. The
    // other sources are never answered in this test, which means the GitHub requests must not wait
    // for them.
    QList<std::shared_ptr<QPromise<GitHubResult<GitHubActivity>>>> answers;
    HeldDashboardSources held;
    DashboardSources sources = held.sources();
    sources.gitHubActivity = [&](const GitHubRepository &repository) {
        asked.append(repository.fullName());
        return HeldDashboardSources::hold(answers);
    };
    ProjectDashboardView page(*app.state, *app.library->project(id), sources);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }, 10000));
    // Gives a second request time to be sent by mistake while the first is still unanswered.
    runEventLoop(50);
    EXPECT_EQ(asked, QStringList {u"acme/app"_qs});
    GitHubActivity activity;
    activity.issues = QList<GitHubActivity::Item>(1);
    HeldDashboardSources::give(answers[0], GitHubResult<GitHubActivity>(activity));
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }, 10000));
    EXPECT_EQ(asked, (QStringList {u"acme/app"_qs, u"acme/api"_qs}));
    // Nothing shows before the last repository has answered.
    EXPECT_TRUE(page.data().gitHubActivities.isEmpty());
    // A failed request counts as an answer too: it completes the round instead of blocking the
    // repository that did load.
    HeldDashboardSources::give(answers[1], GitHubResult<GitHubActivity>(unexpected(GitHubError(GitHubAPIError::http(502)))));
    ASSERT_TRUE(waitUntil([&] { return page.data().gitHubActivities.size() == 2; }, 10000));
    // Both results are kept, but only the successful one counts as loaded. The folder linked in
    // other letter case adds no second entry for the same repository.
    EXPECT_EQ(page.data().loadedGitHubActivities(page.project()).size(), 1);

    // Signing out empties it, without a request.
    accounts.signOut(u"octocat"_qs);
    ASSERT_TRUE(waitUntil([&] { return page.data().gitHubActivities.isEmpty(); }, 10000));
    // Still the two requests from before, so the activities were dropped on the sign-out itself
    // and not by a new round that came back empty.
    EXPECT_EQ(asked.size(), 2);
}

// The `git status` runs per working folder among the recorded calls.
QMap<QString, int> dashboardStatusRuns(const RecordingRunner &runner)
{
    QMap<QString, int> runs;
    for (const RecordingRunner::Call &call : runner.calls()) {
        // The working folder is the argument after `-C`; calls without it are not counted. The
        // path is made canonical because temporary folders can be reached through symbolic links,
        // and two spellings of one folder would otherwise be counted apart.
        const qsizetype folder = call.arguments.indexOf(u"-C"_qs);
        if (call.arguments.contains(u"status"_qs) && folder >= 0)
            runs[QDir(call.arguments.value(folder + 1)).canonicalPath()] += 1;
    }
    return runs;
}

// Runs the page against real repositories with a runner that records every Git call. Several cards
// need a folder's status, and the count shows that they share one run per folder, on the first
// load and again on a refresh.
TEST(ProjectDashboardView, ARefreshRunsGitStatusOncePerUsableFolder)
{
    // A main repository with a dated tag, a github.com origin and an untracked QUORVEL.md,
    // and two more: one on a detached head, one 2 ahead and 1 behind its upstream.
    TempGitRepository main;
    main.write(u"README.md"_qs, "hello\n");
    main.commitAll(u"first"_qs);
    // An annotated tag carries a date of its own, which the text beginning "Tag v1.2.0, " relies
    // on further down.
    main.git({u"tag"_qs, u"-a"_qs, u"v1.2.0"_qs, u"-m"_qs, u"release"_qs});
    main.git({u"remote"_qs, u"add"_qs, u"origin"_qs, u"https://github.com/Owner/Repo.git"_qs});
    // Written after the commit and never added, so it is the one changed file of this repository
    // and the reason for the offer to keep it out of Git.
    main.write(u"QUORVEL.md"_qs, "## Now\n- [ ] x\n");
    TempGitRepository detached;
    detached.write(u"a.txt"_qs, "a\n");
    detached.commitAll(u"one"_qs);
    detached.write(u"a.txt"_qs, "b\n");
    detached.commitAll(u"two"_qs);
    detached.git({u"checkout"_qs, u"--detach"_qs, u"HEAD~1"_qs});
    TempGitRepository ahead;
    ahead.write(u"a.txt"_qs, "a\n");
    ahead.commitAll(u"base"_qs);
    TempDir upstreamFolder;
    const QString bare = upstreamFolder.filePath("upstream.git");
    // The bare copy is taken while only "base" exists. The two commits made afterwards are
    // therefore missing there and become the 2 to push.
    ahead.git({u"clone"_qs, u"--bare"_qs, u"-q"_qs, ahead.path(), bare});
    ahead.git({u"remote"_qs, u"add"_qs, u"upstream"_qs, bare});
    ahead.git({u"fetch"_qs, u"-q"_qs, u"upstream"_qs});
    // The branch's name is read from the repository, so the upstream is set for whatever branch it
    // is on.
    ahead.git({u"branch"_qs, u"--set-upstream-to=upstream/"_qs + QString::fromUtf8(ahead.git({u"branch"_qs, u"--show-current"_qs}).trimmed())});
    ahead.write(u"b.txt"_qs, "b\n");
    ahead.commitAll(u"mine 1"_qs);
    ahead.write(u"c.txt"_qs, "c\n");
    ahead.commitAll(u"mine 2"_qs);
    {
        TempDir other;
        const QString clone = other.filePath("clone");
        ahead.git({u"clone"_qs, u"-q"_qs, bare, clone});
        // This commit reaches the bare repository through another clone, so `ahead` does not have
        // it. It becomes the 1 to pull.
        ahead.git({u"-C"_qs, clone, u"commit"_qs, u"-q"_qs, u"--allow-empty"_qs, u"-m"_qs, u"theirs"_qs});
        ahead.git({u"-C"_qs, clone, u"push"_qs, u"-q"_qs});
    }
    // Git compares with its last fetched copy of the upstream. Without this fetch the branch would
    // count as 2 ahead and 0 behind.
    ahead.git({u"fetch"_qs, u"-q"_qs, u"upstream"_qs});

    auto runner = std::make_shared<RecordingRunner>();
    AppStateFixture app;
    // The inspector has to be in place before make() builds the state, or the page's Git calls
    // would not pass through the recording runner.
    app.git = std::make_shared<GitInspector>(runner, u"/usr/bin/git"_qs, 10);
    app.make();
    const QUuid id = app.library->addProject(main.path()).projectID;
    app.library->addFolder(detached.path(), id);
    app.library->addFolder(ahead.path(), id);
    ProjectDashboardView page(*app.state, *app.library->project(id));
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.data().versionTag.has_value() && page.data().folderInspections.size() == 3; }, 30000));
    EXPECT_EQ(page.data().versionTag->number, u"1.2.0"_qs);
    EXPECT_TRUE(page.data().statusFileIsUntracked(page.project()));
    // The tag and the inspections can arrive before the load has ended. Counting waits for its
    // end, so a late extra status run would still be seen.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }, 30000));
    const QStringList folders {QDir(main.path()).canonicalPath(), QDir(detached.path()).canonicalPath(),
                               QDir(ahead.path()).canonicalPath()};
    QMap<QString, int> once;
    for (const QString &folder : folders)
        once[folder] = 1;
    // Comparing whole maps catches a second run in a folder, a folder that was missed, and a run
    // in a folder that is not part of the project.
    EXPECT_EQ(dashboardStatusRuns(*runner), once);
    page.flush();
    QApplication::processEvents();
    QStringList shown;
    // Visibility is judged relative to the page, which leaves out labels in hidden cards. Button
    // texts get brackets below, so a label with the same words cannot pass for a button.
    for (const QLabel *label : page.findChildren<QLabel *>())
        if (label->isVisibleTo(&page) && !label->text().isEmpty())
            shown.append(label->text());
    for (const QAbstractButton *button : page.findChildren<QAbstractButton *>())
        if (button->isVisibleTo(&page) && !button->text().isEmpty())
            shown.append(QStringLiteral("[%1]").arg(button->text()));
    // The cards over those repositories: the version from the tag, each folder's state, the
    // unlinked remote, the keep-out-of-Git offer and the steps that follow from them.
    for (const QString &text :
         {u"1.2.0"_qs, u"Detached · No changes"_qs, u"main · No changes · 2 to push · 1 to pull"_qs,
          u"main · 1 changed"_qs, u"GitHub: Owner/Repo, not linked"_qs,
          u"[Keep It Out of Git (Only on This Computer)]"_qs, u"Push 2 commits"_qs, u"Pull 1 new commit"_qs})
        EXPECT_TRUE(shown.contains(text)) << qPrintable(text) << "\n" << qPrintable(shown.join(u" | "));
    // Only the beginning is compared, because the rest of the text follows the comma and is not
    // fixed here.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const QString &text) { return text.startsWith(u"Tag v1.2.0, "); }));

    // Drops the calls of the first load, so the same expected map, one run per folder, holds for
    // the refresh alone.
    runner->clear();
    app.state->raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return page.loadsStarted() == 2 && !page.isLoading(); }, 30000));
    EXPECT_EQ(dashboardStatusRuns(*runner), once);
}

// Checks the rule on plain values, without a repository: the file must be untracked, its name may
// differ in letter case, and its place below the repository's root must fit the main folder's
// path.
TEST(DashboardState, TheStatusFileIsUntrackedOnlyWhenItIsTheMainFoldersOwn)
{
    struct Case {
        const char *folder;
        const char *path;
        bool untracked;
        bool expected;
    };
    const Case cases[] = {
        {"/home/a/app", "QUORVEL.md", true, true},
        {"/home/a/app", "quorvel.MD", true, true},
        {"/home/a/app", "QUORVEL.md", false, false},
        // The project lies below the repository's root.
        {"/home/a/repo/tools/app", "tools/app/QUORVEL.md", true, true},
        // Another project's file in the same repository, or an extra folder's.
        {"/home/a/repo/tools/app", "other/QUORVEL.md", true, false},
        {"/home/a/app", "docs/QUORVEL.md", true, false},
        {"/home/a/app", "NOTQUORVEL.md", true, false},
    };
    for (const Case &c : cases) {
        Project project;
        project.folderPath = QString::fromLatin1(c.folder);
        GitSnapshot snapshot;
        GitChangedFile file;
        file.path = QString::fromLatin1(c.path);
        // A file left as constructed counts as untracked, so only the tracked case sets a kind.
        if (!c.untracked)
            file.kind = GitChangedFile::Tracked {u'?', u'M'};
        snapshot.changedFiles.append(file);
        DashboardState state;
        // The path is relative to the repository's root, which can lie above the project.
        // "tools/app/QUORVEL.md" fits a folder ending in "tools/app" and counts;
        // "other/QUORVEL.md" does not fit it and belongs to someone else.
        state.folderInspections = {{project.mainFolder(), true, GitInspection::repository(snapshot), {}}};
        EXPECT_EQ(state.statusFileIsUntracked(project), c.expected) << c.folder << " " << c.path;
    }
    // The combined snapshot of two folders holds the extra folder's file under its name;
    // only the main folder's own status counts.
    Project project;
    project.folderPath = QStringLiteral("/home/a/app");
    GitSnapshot other;
    other.changedFiles.append(GitChangedFile {QStringLiteral("QUORVEL.md"), GitChangedFile::Untracked {}});
    ProjectFolder extra;
    extra.path = QStringLiteral("/home/a/moved");
    DashboardState state;
    // The main folder is clean and the extra one has an untracked QUORVEL.md at its root. Looking
    // at all inspections alike would wrongly give true here.
    state.folderInspections = {{project.mainFolder(), true, GitInspection::repository(GitSnapshot()), {}},
                               {extra, false, GitInspection::repository(other), {}}};
    EXPECT_FALSE(state.statusFileIsUntracked(project));
    // The names come out in alphabetical order although they are given in another.
    EXPECT_EQ(dashboardDataKey({DashboardData::versionTag, DashboardData::claudeSessions, DashboardData::recentCommits}),
              u"claudeSessions,recentCommits,versionTag"_qs);
}

} // namespace
