/*
 * Checks the Recent card in three steps: how commits and sessions are merged into one list of
 * events, how an event becomes the texts of a row, and where a click on a row leads. The first two
 * call the card's static functions with made-up items and a fixed time, so they need no state or
 * widget. The last one shows a card over a real state and changes the tab layout beneath it, so
 * the rows must follow the state without new data being set.
 */
#include "Quorvel/Dashboard/RecentCard.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include "Quorvel/App/AppStateFixture.h"
#include "support/QStringPrinter.h"

#include <QAbstractButton>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A fixed time in UTC keeps ages and order the same whenever and wherever the tests run.
const QDateTime recentCardNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// Pads the name with zeros to the 40 characters of a full hash: "ca" is followed by 38 zeros. The
// name can therefore have at most 40 characters.
GitCommit recentCardCommit(const QString &name, const QDateTime &date)
{
    GitCommit commit;
    commit.hash = name + QString(40 - name.size(), u'0');
    commit.subject = name;
    commit.date = date;
    return commit;
}

// Without a start time the session begins at its last activity; only the case about a long-running
// session needs the two to differ.
ClaudeSession recentCardSession(
    const QString &name, const QDateTime &lastActivity, const QDateTime &started = QDateTime())
{
    ClaudeSession session;
    session.id = name;
    session.title = name;
    session.startedAt = started.isValid() ? started : lastActivity;
    session.lastActivityAt = lastActivity;
    return session;
}

// Four characters are enough to tell the items apart: the event's own letter and the first three
// of the hash or session id. Commit "ca" gives "cca0", while session "s1" gives just "ss1".
QStringList recentCardIDs(const QList<RecentCard::Event> &events)
{
    QStringList ids;
    for (const RecentCard::Event &event : events)
        ids << event.id().left(4);
    return ids;
}

} // namespace

// The cases with more items than fit expect seven events, so twelve commits newer than the only
// session push it out.
TEST(RecentCardTest, EventsMixTenOfEachNewestFirstAndKeepCommitsAheadOnTies)
{
    const auto ago = [](int minutes) { return recentCardNow.addSecs(-60 * minutes); };
    QList<GitCommit> twelve;
    for (int index = 0; index < 12; ++index)
        twelve << recentCardCommit(QStringLiteral("c%1").arg(index, 2, 10, QLatin1Char('0')), ago(index));

    const struct {
        const char *name;
        QList<GitCommit> commits;
        QList<ClaudeSession> sessions;
        QStringList ids;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"twelve commits newer than every session", twelve, {recentCardSession("s1", ago(100))},
            {"cc00", "cc01", "cc02", "cc03", "cc04", "cc05", "cc06"}},
        {"no repository, only sessions newest first", {},
            {recentCardSession("s1", ago(5)), recentCardSession("s2", ago(50))}, {"ss1", "ss2"}},
        // A session begun long ago but active a minute ago goes ahead of an hour-old commit.
        {"a session sorts by its last activity", {recentCardCommit("ca", ago(60))},
            {recentCardSession("s1", ago(1), ago(60 * 24 * 30))}, {"ss1", "cca0"}},
        {"equal dates keep the commit first", {recentCardCommit("ca", ago(10)), recentCardCommit("cb", ago(20))},
            {recentCardSession("s1", ago(10)), recentCardSession("s2", ago(20))}, {"cca0", "ss1", "ccb0", "ss2"}},
        // Only the first ten sessions take part, whatever the later ones hold.
        {"the eleventh session never shows", {},
            [&] {
                // "sX" is the newest but stands eleventh. It must be cut by its position before
                // sorting; sorting first would put it on top.
                QList<ClaudeSession> sessions;
                for (int index = 0; index < 10; ++index)
                    sessions << recentCardSession(QStringLiteral("s%1").arg(index), ago(100 + index));
                sessions << recentCardSession("sX", ago(0));
                return sessions;
            }(),
            {"ss0", "ss1", "ss2", "ss3", "ss4", "ss5", "ss6"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recentCardIDs(RecentCard::events(c.commits, c.sessions)), c.ids) << c.name;

    const RecentCard::Event commit {recentCardCommit("ca", ago(1))};
    const RecentCard::Event session {recentCardSession("s1", ago(1))};
    EXPECT_EQ(commit.id(), "c" + std::get<GitCommit>(commit.item).hash);
    EXPECT_EQ(session.id(), "ss1");
}

TEST(RecentCardTest, RowsNameTheirItemAndAgeInEnglishAndGerman)
{
    // The fixed time is noon in Berlin, so a day earlier is yesterday there as well, and 7200
    // seconds make the two hours.
    const QTimeZone berlin("Europe/Berlin");
    const RecentCard::Event commit {recentCardCommit("Fix the build", recentCardNow.addSecs(-7200))};
    const RecentCard::Event session {recentCardSession("Plan the week", recentCardNow.addDays(-1))};
    EXPECT_EQ(RecentCard::recentRow(commit, recentCardNow, berlin, "en_US"),
        (RecentCard::Row {"smallcircle.filled.circle", false, "Fix the build", "2 hours ago"}));
    EXPECT_EQ(RecentCard::recentRow(commit, recentCardNow, berlin, "de_DE").date, "vor 2 Stunden");
    EXPECT_EQ(RecentCard::recentRow(session, recentCardNow, berlin, "en_US"),
        (RecentCard::Row {"sparkles", true, "Plan the week", "yesterday"}));
    EXPECT_EQ(RecentCard::recentRow(session, recentCardNow, berlin, "de_DE").date, "gestern");
}

TEST(RecentCardTest, RowsOpenTheirTabWhileItIsShown)
{
    test::AppStateFixture app;
    AppState &state = app.make();
    state.setWorkspaceTab(WorkspaceTab::overview);
    state.setGitSection(GitSection::activity);
    RecentCard card(state);
    card.resize(400, 300);
    card.show();
    // The session is 30 seconds old and the commit 60, so the session takes row 0 and the commit
    // row 1.
    card.setData({recentCardCommit("ca", recentCardNow.addSecs(-60))},
        {recentCardSession("s1", recentCardNow.addSecs(-30))}, recentCardNow);
    ASSERT_EQ(card.rowWidgets().size(), 2);
    EXPECT_FALSE(card.showsEmptyText());
    auto *sessionRow = qobject_cast<QAbstractButton *>(card.rowWidgets()[0]);
    auto *commitRow = qobject_cast<QAbstractButton *>(card.rowWidgets()[1]);
    ASSERT_TRUE(sessionRow && commitRow);

    // A commit row leads to the commits of the GitHub tab, even from Pull Requests.
    commitRow->click();
    EXPECT_EQ(state.gitSection(), GitSection::commits);
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::gitHub);
    sessionRow->click();
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::claude);

    // With the GitHub tab hidden, commit rows stay still while session rows still lead on;
    // with the Chats tab hidden as well, no row does.
    state.setWorkspaceTab(WorkspaceTab::overview);
    state.setGitSection(GitSection::activity);
    state.setTabLayout(WorkspaceTabLayout({WorkspaceTab::gitHub}));
    EXPECT_FALSE(card.isRowClickable(1));
    EXPECT_TRUE(card.isRowClickable(0));
    // The row pointers were taken before the layout changed and are used again here, so the card
    // has to keep its row widgets through such a change.
    commitRow->click();
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::overview);
    EXPECT_EQ(state.gitSection(), GitSection::activity);
    state.setTabLayout(WorkspaceTabLayout({WorkspaceTab::gitHub, WorkspaceTab::claude}));
    EXPECT_FALSE(card.isRowClickable(0));
    sessionRow->click();
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::overview);

    // Without any events the rows go and the empty text takes their place.
    card.setData({}, {}, recentCardNow);
    EXPECT_TRUE(card.showsEmptyText());
    EXPECT_TRUE(card.rowWidgets().isEmpty());
}
