#include "Quorvel/Terminal/ClaudeActivityViews.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "Quorvel/Terminal/TerminalTabBar.h"

#include "QuorvelCore/Agents/CodexHooks.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

TEST(ClaudeActivityLabel, TitlesAndHelp)
{
    const ClaudeActivity limit = ClaudeActivity::needsYou(CodexHooks::limitNote());
    const ClaudeActivity asking = ClaudeActivity::needsYou("Claude wants to run <rm> & more");
    struct Case {
        ClaudeActivity activity;
        CodingAgent agent;
        QString title, help;
    };
    const Case cases[] = {
        {ClaudeActivity::working(), CodingAgent::claude, "Claude is working", "Claude is working on your message."},
        {ClaudeActivity::ready(), CodingAgent::codex, "Codex is ready", "Codex is waiting for your next message."},
        {limit, CodingAgent::codex, "Codex hit its usage limit", CodexHooks::limitNote()},
        {limit, CodingAgent::claude, "Codex hit its usage limit", CodexHooks::limitNote()},
        {asking, CodingAgent::claude, "Claude needs you", "Claude wants to run <rm> & more"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClaudeActivityLabel::title(c.activity, c.agent), c.title);
        EXPECT_EQ(ClaudeActivityLabel::help(c.activity, c.agent), c.help);
    }
    ClaudeActivityLabel label(asking, CodingAgent::claude);
    EXPECT_EQ(label.text(), "Claude needs you");
    EXPECT_TRUE(label.toolTip().contains("&lt;rm&gt;")) << "the reason is plain text";
    EXPECT_NE(ClaudeActivityDot::color(ClaudeActivity::working()), ClaudeActivityDot::color(ClaudeActivity::ready()));
    EXPECT_EQ(ClaudeActivityDot::color(asking), ClaudeActivityDot::color(limit));
}

TEST(TerminalTabBar, SelectsAndClosesWithoutAsking)
{
    TempDir dir;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    environment.set("SHELL", "/bin/sh");
    TerminalSessions sessions(ClaudeHooks::prepareHooksFolder());
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = dir.path();
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i)
        ids << sessions.addTab(project, std::nullopt).id;
    sessions.selectTab(ids[1], project.id);
    sessions.terminalView(ids[1], project);

    TerminalTabBar bar(project, sessions);
    bar.show();
    QApplication::processEvents();
    const auto items = bar.findChildren<QToolButton *>("select");
    ASSERT_EQ(items.size(), 3);
    QStringList titles;
    for (QToolButton *item : items) {
        titles << item->accessibleName();
        EXPECT_EQ(item->parentWidget()->property("selected").toBool(), item->accessibleName() == "Terminal 2");
    }
    EXPECT_EQ(titles, (QStringList{"Terminal 1", "Terminal 2", "Terminal 3"}));
    EXPECT_EQ(bar.findChildren<QToolButton *>("close").first()->toolTip(), Qt::convertFromPlainText("Close Terminal 1"));

    items[2]->click();
    EXPECT_EQ(sessions.tabs(project.id).selectedID(), ids[2]);
    sessions.selectTab(ids[1], project.id);

    // Closing the selected middle tab, whose shell runs: stopped and removed at once, and
    // the tab that moved into its place is selected.
    bar.closeTab(ids[1]);
    EXPECT_EQ(sessions.existingView(ids[1]), nullptr);
    EXPECT_EQ(sessions.tabs(project.id).tabs().size(), 2);
    EXPECT_EQ(sessions.tabs(project.id).selectedID(), ids[2]);
    QApplication::processEvents();
    EXPECT_EQ(bar.findChildren<QToolButton *>("select").size(), 2);
}
