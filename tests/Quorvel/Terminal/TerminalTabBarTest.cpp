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
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QScrollArea>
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
    // Rebuilt while shown, the bar stays as tall as its tabs.
    QApplication::processEvents();
    const QToolButton *rebuilt = bar.findChildren<QToolButton *>("select").first();
    EXPECT_GE(bar.findChild<QScrollArea *>()->height(), rebuilt->parentWidget()->sizeHint().height());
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

// The tabs change while a tab's context menu is open (an agent reports, another tab
// opens): the bar rebuilds under the menu, and closing from it still closes that tab.
TEST(TerminalTabBar, ContextMenuOutlivesARebuild)
{
    TempDir dir;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    environment.set("SHELL", "/bin/sh");
    TerminalSessions sessions(std::nullopt);
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = dir.path();
    const QUuid first = sessions.addTab(project, std::nullopt).id;
    sessions.addTab(project, std::nullopt);

    TerminalTabBar bar(project, sessions);
    bar.show();
    QApplication::processEvents();
    QWidget *item = bar.findChildren<QToolButton *>("select").first()->parentWidget();

    // Whether the menu runs a loop of its own or not, the tabs change while it is open.
    int rebuiltTabs = 0;
    bool chosen = false;
    QTimer::singleShot(0, &sessions, [&] {
        sessions.addTab(project, std::nullopt);
        QTimer::singleShot(20, &sessions, [&] {
            rebuiltTabs = int(bar.findChildren<QToolButton *>("select").size());
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                menu->actions().first()->trigger();
                menu->close();
            }
            chosen = true;
        });
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), item->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(item, &event);
    QDeadlineTimer deadline(5000);
    while (!chosen && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    EXPECT_EQ(rebuiltTabs, 3) << "rebuilt under the open menu";
    EXPECT_FALSE(sessions.isOpen(first, project.id));
    EXPECT_EQ(sessions.tabs(project.id).tabs().size(), 2);
}
