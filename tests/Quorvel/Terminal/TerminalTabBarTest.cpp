/*
 * Checks how an agent's activity is worded and coloured, and how the tab bar and TerminalSessions
 * follow each other. The bar's parts are found by the object names select, close and title; clicks
 * and menus go in through them, and the sessions are asked for the outcome. In the other direction
 * a change of the tabs makes the bar rebuild its widgets. Buttons found before a change are
 * therefore not used after it, and events are processed before the bar is read again.
 */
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
    // One activity shown for one agent, with the wording expected for it.
    struct Case {
        ClaudeActivity activity;
        CodingAgent agent;
        QString title, help;
    };
    // The limit note sets the title by its text and overrules the agent: even with claude the
    // title names Codex. Any other reason here gives the agent's name with "needs you" and is
    // itself the help.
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
    // Qt shows a tool tip that looks like HTML as rich text. Escaped, <rm> stays readable instead
    // of being taken for a tag.
    EXPECT_TRUE(label.toolTip().contains("&lt;rm&gt;")) << "the reason is plain text";
    // A direction control in the hook's reason shows as a mark, the reason on its own.
    const QString spoofed = QString::fromUtf16(u"run \u202Eexe.txt");
    label.set(ClaudeActivity::needsYou(spoofed), CodingAgent::claude);
    // U+202E becomes the visible text ⟨U+202E⟩. U+2068 and U+2069 around the reason keep its
    // direction apart from the text beside it.
    EXPECT_EQ(label.toolTip(), Qt::convertFromPlainText(QString::fromUtf16(u"\u2068run \u27E8U+202E\u27E9exe.txt\u2069")));
    // The accessible description keeps the reason as it came, without marks.
    EXPECT_EQ(label.accessibleDescription(), spoofed);
    EXPECT_NE(ClaudeActivityDot::color(ClaudeActivity::working()), ClaudeActivityDot::color(ClaudeActivity::ready()));
    // Both are needsYou, and the note that changes the title leaves the colour alone.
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
    // Asking for the view starts a shell in the middle tab, so closing it later has something to
    // stop.
    sessions.terminalView(ids[1], project);

    TerminalTabBar bar(project, sessions);
    bar.show();
    QApplication::processEvents();
    const auto items = bar.findChildren<QToolButton *>("select");
    ASSERT_EQ(items.size(), 3);
    QStringList titles;
    for (QToolButton *item : items) {
        titles << item->accessibleName();
        // The selected property belongs to the tab's widget, which is the parent of its select
        // button.
        EXPECT_EQ(item->parentWidget()->property("selected").toBool(), item->accessibleName() == "Terminal 2");
    }
    EXPECT_EQ(titles, (QStringList{"Terminal 1", "Terminal 2", "Terminal 3"}));
    EXPECT_EQ(bar.findChildren<QToolButton *>("close").first()->toolTip(), Qt::convertFromPlainText("Close Terminal 1"));

    // The click changes the selection in the sessions and the bar rebuilds, so items may hold dead
    // pointers from here on.
    items[2]->click();
    EXPECT_EQ(sessions.tabs(project.id).selectedID(), ids[2]);
    // Rebuilt while shown, the bar stays as tall as its tabs.
    QApplication::processEvents();
    const QToolButton *rebuilt = bar.findChildren<QToolButton *>("select").first();
    // The tab's size hint is the height it needs; a lower scroll area would cut it off.
    EXPECT_GE(bar.findChild<QScrollArea *>()->height(), rebuilt->parentWidget()->sizeHint().height());
    sessions.selectTab(ids[1], project.id);

    // Closing the selected middle tab, whose shell runs: stopped and removed at once, and
    // the tab that moved into its place is selected.
    bar.closeTab(ids[1]);
    EXPECT_EQ(sessions.existingView(ids[1]), nullptr);
    EXPECT_EQ(sessions.tabs(project.id).tabs().size(), 2);
    // ids[2] moved from index 2 to index 1, the place of the closed tab.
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
    // The context menu event goes to the tab's widget, not to the button in it. The pointer is
    // good only until the rebuild, so it isn't used after the event is sent.
    QWidget *item = bar.findChildren<QToolButton *>("select").first()->parentWidget();

    // Whether the menu runs a loop of its own or not, the tabs change while it is open.
    int rebuiltTabs = 0;
    bool chosen = false;
    // Queued before the menu opens, because sending the event may not return until the menu is
    // closed; timers fire inside a menu's own loop too. The first step adds a tab, and the second
    // looks 20 ms later, when the bar has had time to rebuild.
    QTimer::singleShot(0, &sessions, [&] {
        sessions.addTab(project, std::nullopt);
        QTimer::singleShot(20, &sessions, [&] {
            rebuiltTabs = int(bar.findChildren<QToolButton *>("select").size());
            // The first action closes the tab. trigger() doesn't hide the menu, so close() follows
            // and lets a loop of the menu end.
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                menu->actions().first()->trigger();
                menu->close();
            }
            // Set also when no menu was found, so the wait ends and the expectations below tell
            // what went wrong.
            chosen = true;
        });
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), item->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(item, &event);
    QDeadlineTimer deadline(5000);
    // When the menu has no loop of its own, the timers fire here instead, within five seconds at
    // most.
    while (!chosen && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    EXPECT_EQ(rebuiltTabs, 3) << "rebuilt under the open menu";
    EXPECT_FALSE(sessions.isOpen(first, project.id));
    // Two tabs at first, one added and one closed.
    EXPECT_EQ(sessions.tabs(project.id).tabs().size(), 2);
}

// Tabs named after a task, a run command or a folder show the name with its direction
// controls as marks and on its own; the tab keeps it as written.
TEST(TerminalTabBar, ShowsOutsideTitlesOnTheirOwn)
{
    TempDir dir;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    TerminalSessions sessions(std::nullopt);
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = dir.path();
    const QString task = QString::fromUtf16(u"\u202Etxt.exe\u200F task");
    const QString run = QString::fromUtf16(u"\u05D3\u05E4\u05DC\u05D5\u05D9 1");
    const QString folder = QString::fromUtf16(u"docs \u2067x\u2069");
    sessions.changeTabs(project.id, [&](TerminalTabs &tabs) {
        tabs.add(task, true);
        tabs.showRunTab(run, QStringLiteral("make deploy"), std::nullopt);
        tabs.add(std::nullopt, false, TerminalTabs::Folder {QUuid::createUuid(), folder});
        tabs.add(std::nullopt, false);
    }, true);

    TerminalTabBar bar(project, sessions);
    bar.show();
    QApplication::processEvents();
    // The tab without a name is titled Terminal 3, although it is the fourth in the list.
    const QStringList written {task, run, folder, "Terminal 3"};
    // U+202E, U+2067 and U+2069 turn into marks, while U+200F and the Hebrew letters stay as they
    // are. Each outside name is then wrapped in U+2068 and U+2069; Terminal 3, the bar's own
    // wording, is not.
    const QStringList shown {
        QString::fromUtf16(u"\u2068\u27E8U+202E\u27E9txt.exe\u200F task\u2069"),
        QString::fromUtf16(u"\u2068\u05D3\u05E4\u05DC\u05D5\u05D9 1\u2069"),
        QString::fromUtf16(u"\u2068docs \u27E8U+2067\u27E9x\u27E8U+2069\u27E9\u2069"),
        "Terminal 3",
    };
    const auto titles = bar.findChildren<QLabel *>("title");
    const auto selects = bar.findChildren<QToolButton *>("select");
    const auto closes = bar.findChildren<QToolButton *>("close");
    // The loop reads indexes 0 to 3 of all three lists, so a wrong size has to end the test first.
    ASSERT_EQ(titles.size(), 4);
    ASSERT_EQ(selects.size(), 4);
    ASSERT_EQ(closes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(titles[i]->text(), shown[i]);
        EXPECT_EQ(closes[i]->toolTip(), Qt::convertFromPlainText("Close " + shown[i]));
        // Visible text and tool tips use the shown form; accessible names and the stored title
        // keep the written one.
        EXPECT_EQ(selects[i]->accessibleName(), written[i]);
        EXPECT_EQ(closes[i]->accessibleName(), "Close " + written[i]);
        EXPECT_EQ(sessions.tabs(project.id).tabs().at(i).title(), written[i]);
    }
}
