/*
 * Checks how ClaudeCommandsCard gathers commands from several sessions, words them as rows and
 * shows them. The first two tests call its static functions with plain data and a fixed time, so
 * order, text and dates are tested without a widget. The last one builds the card on an AppState
 * and follows it from empty to filled, then through its button to the Claude tab.
 */
#include "Quorvel/Dashboard/ClaudeCommandsCard.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include "Quorvel/App/AppStateFixture.h"
#include "support/QStringPrinter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A fixed moment keeps relative dates such as "yesterday" the same on any day the tests run.
const QDateTime claudeCommandsNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// Without minutesAgo the date stays unset, which is how the tests make an undated command; a
// larger number means an older one.
ClaudeCommand claudeCommandsCommand(
    const QString &session, qint64 index, std::optional<int> minutesAgo, const QString &text = QStringLiteral("ls"))
{
    ClaudeCommand command;
    command.sessionID = session;
    command.index = index;
    command.command = text;
    if (minutesAgo)
        command.date = claudeCommandsNow.addSecs(-60 * *minutesAgo);
    return command;
}

ClaudeSession claudeCommandsSession(const QString &id, const QList<ClaudeCommand> &commands)
{
    ClaudeSession session;
    session.id = id;
    session.recentCommands = commands;
    return session;
}

// Ids read as session, "#" and index, such as "old#1", so a list of them shows both the origin and
// the order of the commands.
QStringList claudeCommandsIDs(const QList<ClaudeCommand> &commands)
{
    QStringList ids;
    for (const ClaudeCommand &command : commands)
        ids << command.id();
    return ids;
}

} // namespace

TEST(ClaudeCommandsCardTest, CommandsSortByTheirOwnDatesWithUndatedLast)
{
    // Ages run from 100 minutes at index 0 down to 89 at index 11, so the newest command comes
    // last in the list. The expected eight start at a#11 and stop at a#4.
    const auto twelveDated = [] {
        QList<ClaudeCommand> commands;
        for (int index = 0; index < 12; ++index)
            commands << claudeCommandsCommand("a", index, 100 - index);
        return commands;
    };
    // In the mixed case the ages are 30 and 20 minutes for "new", 40 and 10 for "old". Sorted
    // across sessions that gives 10, 20, 30, 40, hence old#1, new#1, new#0, old#0. A command 500
    // minutes old still comes before those without a date.
    const struct {
        const char *name;
        QList<ClaudeSession> sessions;
        QStringList ids;
    } cases[] = {
        {"no sessions", {}, {}},
        {"sessions without commands", {claudeCommandsSession("a", {}), claudeCommandsSession("b", {})}, {}},
        // The newer session (listed first) ran its commands before the older one's last.
        {"by each command's date, not by session",
            {claudeCommandsSession("new", {claudeCommandsCommand("new", 0, 30), claudeCommandsCommand("new", 1, 20)}),
                claudeCommandsSession(
                    "old", {claudeCommandsCommand("old", 0, 40), claudeCommandsCommand("old", 1, 10)})},
            {"old#1", "new#1", "new#0", "old#0"}},
        {"undated after every dated one, in session and list order",
            {claudeCommandsSession(
                 "new", {claudeCommandsCommand("new", 0, std::nullopt), claudeCommandsCommand("new", 1, std::nullopt)}),
                claudeCommandsSession(
                    "old", {claudeCommandsCommand("old", 0, 500), claudeCommandsCommand("old", 1, std::nullopt)})},
            {"old#0", "new#0", "new#1", "old#1"}},
        {"the same command twice gives two rows, equal dates keep their order",
            {claudeCommandsSession("a", {claudeCommandsCommand("a", 0, 5), claudeCommandsCommand("a", 1, 5)})},
            {"a#0", "a#1"}},
        {"twelve dated commands show the eight latest", {claudeCommandsSession("a", twelveDated())},
            {"a#11", "a#10", "a#9", "a#8", "a#7", "a#6", "a#5", "a#4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(claudeCommandsIDs(ClaudeCommandsCard::commands(c.sessions)), c.ids) << c.name;
}

TEST(ClaudeCommandsCardTest, RowsAreOneLineWithTheFullCommandOrDescriptionAsToolTip)
{
    const QTimeZone berlin("Europe/Berlin");
    // Holds both a bare line feed and a CRLF pair; the pair must become one space, not two, in the
    // row's text.
    const QString threeLines = QStringLiteral("cd app &&\nnpm test\r\n|| echo failed");
    ClaudeCommand described = claudeCommandsCommand("a", 0, 120, QStringLiteral("git status"));
    described.description = QStringLiteral("Show what changed");
    // The tool tip is the description where there is one, otherwise the command with its line
    // breaks intact. An undated command gives no date text in either language.
    const struct {
        const char *name;
        ClaudeCommand command;
        ClaudeCommandsCard::Row english;
        std::optional<QString> germanDate;
    } cases[] = {
        {"three lines, no description", claudeCommandsCommand("a", 0, 60 * 24, threeLines),
            {"cd app && npm test || echo failed", threeLines, u"yesterday"_qs}, u"gestern"_qs},
        {"every kind of line break", claudeCommandsCommand("a", 0, std::nullopt, u"a\u2028b\u2029c\u0085d\re\vf"_qs),
            {"a b c d e f", u"a\u2028b\u2029c\u0085d\re\vf"_qs, std::nullopt}, std::nullopt},
        {"a description", described, {"git status", "Show what changed", u"2 hours ago"_qs}, u"vor 2 Stunden"_qs},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ClaudeCommandsCard::commandRow(c.command, claudeCommandsNow, berlin, "en_US"), c.english) << c.name;
        // Just the date is compared in German, since the command and its tool tip are not
        // translated.
        EXPECT_EQ(ClaudeCommandsCard::commandRow(c.command, claudeCommandsNow, berlin, "de_DE").date, c.germanDate)
            << c.name;
    }
}

TEST(ClaudeCommandsCardTest, CardShowsSelectableRowsAndAllSessionsWhileChatsShow)
{
    test::AppStateFixture app;
    AppState &state = app.make();
    // Start on another tab, so that the click further down has a change to make.
    state.setWorkspaceTab(WorkspaceTab::overview);
    ClaudeCommandsCard card(state);
    card.resize(420, 300);
    card.show();
    EXPECT_TRUE(card.showsEmptyText());
    EXPECT_TRUE(card.showsAllSessions());
    EXPECT_TRUE(card.rowWidgets().isEmpty());

    card.setData({claudeCommandsSession("a", {claudeCommandsCommand("a", 0, 5, QStringLiteral("make\nmake test"))})},
        claudeCommandsNow);
    EXPECT_FALSE(card.showsEmptyText());
    ASSERT_EQ(card.rowWidgets().size(), 1);
    // Found by object name, so renaming the field in the card breaks this lookup.
    auto *line = card.rowWidgets()[0]->findChild<QLineEdit *>(QStringLiteral("command"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isReadOnly());
    EXPECT_EQ(line->text(), "make make test");
    // Read-only must not stop the user from selecting the text to copy it.
    line->selectAll();
    EXPECT_EQ(line->selectedText(), "make make test");
    // Tool tips can be read as rich text; the conversion escapes the command and keeps its line
    // break.
    EXPECT_EQ(card.rowWidgets()[0]->toolTip(), Qt::convertFromPlainText("make\nmake test", Qt::WhiteSpaceNormal));

    auto *allSessions = card.findChild<QPushButton *>();
    ASSERT_TRUE(allSessions);
    allSessions->click();
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::claude);
    // A layout built with the Claude tab takes the button away: there is no tab left for it to
    // open.
    state.setTabLayout(WorkspaceTabLayout({WorkspaceTab::claude}));
    EXPECT_FALSE(card.showsAllSessions());
}
