/*
 * Checks a project's chat lists for Claude and Codex at three levels: the policies that choose
 * texts, menu items and running states, the model that filters and marks rows, and the widgets on
 * top. The policy tests are tables of inputs and expected values. The view tests put history files
 * into a fixture's temporary folders, call make() for the application state, show a view and then
 * wait on the event loop, since loads, searches and copies finish later. make() has to come before
 * show(), which dereferences the state. A fixed clock, zone and locale keep texts such as "3 hours
 * ago" the same on each run.
 */
#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ChatListModel.h"
#include "Quorvel/Chats/ChatRowDelegate.h"
#include "Quorvel/Chats/ChatTrashFooter.h"
#include "Quorvel/Chats/ClaudeChatsView.h"
#include "Quorvel/Chats/CodexChatsView.h"
#include "Quorvel/Chats/ConversationView.h"
#include "Quorvel/Chats/TrashedChatsList.h"

#include "../../QuorvelCore/Agents/TranscriptFixtures.h"
#include "../App/AppStateFixture.h"
#include "QuorvelCore/Launcher/LaunchApps.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"
#include "support/TimeZoneGuard.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

using namespace quorvel;
using namespace quorvel::test;
namespace t = quorvel::test::transcript;
using ChatMenuKind = ChatListPolicy::MenuItem::Kind;
using ChatShowing = ChatListView::Showing;

namespace {

// The ids contain hex letters, so toUpper() yields a different string. Tests that must match an id
// whatever its case, or keep its case as stored, depend on that.
const QString chatListsIdA = QStringLiteral("0b4e3f1a-3c2d-4e5f-8a9b-0c1d2e3f4a5b");
const QString chatListsIdB = QStringLiteral("1c5f4a2b-4d3e-4f60-9bac-1d2e3f4a5b6c");
const QString chatListsIdC = QStringLiteral("2d6a5b3c-5e4f-4071-acbd-2e3f4a5b6c7d");
const QUuid chatListsProject = QUuid::fromString(QStringLiteral("{7a1b2c3d-0000-4000-8000-000000000001}"));
const QUuid chatListsOther = QUuid::fromString(QStringLiteral("{7a1b2c3d-0000-4000-8000-000000000002}"));
const QUuid chatListsTab1 = QUuid::fromString(QStringLiteral("{7a1b2c3d-0000-4000-8000-0000000000a1}"));
const QUuid chatListsTab2 = QUuid::fromString(QStringLiteral("{7a1b2c3d-0000-4000-8000-0000000000a2}"));

// Builds one entry of the running-tabs list. The activity defaults to working because the tests
// here vary the tab, project, session and agent.
RunningClaude chatListsTab(const QUuid &tab, const QUuid &project, const QString &session, CodingAgent agent,
    ClaudeActivity activity = ClaudeActivity::working())
{
    return {tab, project, session, activity, agent};
}

// Noon in Berlin on 10 June 2025 is 10:00 UTC, because summer time applies. A transcript entry at
// 07:00 UTC is therefore three hours old, and one from 9 June falls on the day before.
QDateTime chatListsNow()
{
    return QDateTime(QDate(2025, 6, 10), QTime(12, 0), QTimeZone("Europe/Berlin"));
}

} // namespace

// ---- The policies: plain tables ----------------------------------------------------------

TEST(ChatListPolicy, RunningCountsTabsOfThisProjectFirstThenElsewhere)
{
    const ChatListPolicy claude = ChatListPolicy::claude();
    const ChatListPolicy codex = ChatListPolicy::codex();
    const QString id = chatListsIdA;
    const QString upper = id.toUpper();
    // Holds the id in lower case, while one case below asks for the upper-case form and still
    // expects a match.
    const QSet<QString> outside {id};
    // Wraps the value in an optional so that it has the same type as the table's expected column,
    // where nullopt means not running.
    const auto inTab = [](const QUuid &tab, CodingAgent agent) {
        return std::optional(RunningChat::inTab(tab, ClaudeActivity::working(), agent));
    };
    // Carries no tab id, so a tab of another project and a process outside the application give
    // the same value: there is no terminal in this project to show.
    const std::optional<RunningChat> elsewhere = RunningChat::elsewhere();
    // The order of the tabs matters in two cases. With another project's tab first and ours
    // second, ours is still expected; with two tabs of ours, the first in the list is expected,
    // here chatListsTab2. The policy is held by reference to the two locals above, which outlive
    // the table.
    const struct {
        const char *name;
        const ChatListPolicy &policy;
        QString chatID;
        QList<RunningClaude> tabs;
        QSet<QString> outside;
        std::optional<RunningChat> expected;
    } cases[] = {
        {"not running", claude, id, {}, {}, std::nullopt},
        {"another project's tab, then ours: ours wins", claude, upper,
            {chatListsTab(chatListsTab2, chatListsOther, id, CodingAgent::claude),
                chatListsTab(chatListsTab1, chatListsProject, id, CodingAgent::claude)},
            {}, inTab(chatListsTab1, CodingAgent::claude)},
        {"two of our tabs: the first", claude, id,
            {chatListsTab(chatListsTab2, chatListsProject, id, CodingAgent::claude),
                chatListsTab(chatListsTab1, chatListsProject, id, CodingAgent::claude)},
            {}, inTab(chatListsTab2, CodingAgent::claude)},
        {"another project's tab", claude, id, {chatListsTab(chatListsTab2, chatListsOther, id, CodingAgent::claude)},
            {}, elsewhere},
        {"outside the application", claude, upper, {}, outside, elsewhere},
        {"another chat's tab", claude, id,
            {chatListsTab(chatListsTab1, chatListsProject, chatListsIdB, CodingAgent::claude)}, {}, std::nullopt},
        {"codex: a codex tab", codex, id, {chatListsTab(chatListsTab1, chatListsProject, id, CodingAgent::codex)}, {},
            inTab(chatListsTab1, CodingAgent::codex)},
        {"codex: a claude tab with the same id does not count", codex, id,
            {chatListsTab(chatListsTab1, chatListsProject, id, CodingAgent::claude)}, {}, std::nullopt},
        {"codex: another project's codex tab", codex, id,
            {chatListsTab(chatListsTab1, chatListsOther, id, CodingAgent::codex)}, {}, elsewhere},
        {"codex: no outside processes", codex, id, {}, outside, std::nullopt},
    };
    // The same project is passed for each case, so whether a tab is ours depends on the project id
    // inside the tab. The case name is printed on failure, since the loop gives one line number
    // for the whole table.
    for (const auto &c : cases)
        EXPECT_EQ(c.policy.running(c.chatID, chatListsProject, c.tabs, c.outside), c.expected) << c.name;
}

// The limit is 120 characters. A title that reaches it without ending in an ellipsis is taken as
// cut: it goes back to the end of the last whole word and gets U+2026. A title of 119 characters
// stays as it is.
TEST(ChatListPolicy, ATitleCutByTheHistoryEndsWithAnEllipsis)
{
    const QString words = QStringLiteral("Fix the parser so that nested lists keep their indentation ");
    // The sentence is 59 units long with its trailing space, so two copies take 118 of the 120 and
    // "Fi" is left of the third. The last space is at index 117, so the shown title is the first
    // 117 units plus the ellipsis.
    const QString longWords = (words + words + words).left(120); // cut in "their"
    // One character of two code units, then 119 of one.
    const QString emoji = QString::fromUtf8("\U0001F600") + QString(119, u'x');
    // Going back a word also drops the punctuation before the cut: "bbbbbbb, c" becomes "bbbbbbb"
    // and the ellipsis, without the comma. A single word of 120 letters has no space to go back
    // to, so it loses one letter and stays at 120 with the ellipsis. The emoji title is 120
    // characters in 121 code units; its result keeps the emoji's two units and 118 letters, which
    // is 119 characters plus the ellipsis.
    const struct {
        const char *what;
        QString title;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("Fix the parser"), QStringLiteral("Fix the parser")},
        {"one short of the limit", QString(119, u'a'), QString(119, u'a')},
        {"cut inside a word: back to the word before",
            longWords, longWords.left(longWords.lastIndexOf(u' ')) + QChar(0x2026)},
        {"cut after a word and a comma", QString(110, u'a') + QStringLiteral(" bbbbbbb, c"),
            QString(110, u'a') + QStringLiteral(" bbbbbbb") + QChar(0x2026)},
        {"one long word", QString(120, u'a'), QString(119, u'a') + QChar(0x2026)},
        {"already ended", QString(119, u'a') + QChar(0x2026), QString(119, u'a') + QChar(0x2026)},
        {"counted in characters, not code units", emoji, emoji.left(2 + 118) + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatListPolicy::shownTitle(c.title), c.shown) << c.what;
}

TEST(ChatListPolicy, RowDetailsJoinTheirParts)
{
    const TimeZoneGuard zone("Europe/Berlin");
    const QTimeZone berlin("Europe/Berlin");
    ClaudeSession chat;
    // Three hours before noon is 09:00 on the same day, which reads as "3 hours ago".
    chat.lastActivityAt = chatListsNow().addSecs(-3 * 3600);
    chat.promptCount = 1;
    ClaudeSession yesterday = chat;
    yesterday.lastActivityAt = chatListsNow().addDays(-1);
    // Zero takes the plural, "0 prompts". Together with 1 above and 12 below, this covers both
    // forms of the word.
    yesterday.promptCount = 0;
    // Markup characters in a branch name must come out unchanged, since the details are plain text
    // and not HTML.
    yesterday.gitBranch = QStringLiteral("feature/<b>&x");
    const ChatListPolicy claude = ChatListPolicy::claude();
    const ChatListPolicy codex = ChatListPolicy::codex();
    // The parts come in a fixed order: folder, time, prompts, branch, T3 Code. An absent folder,
    // an empty branch or a missing link leaves out its part together with the separator. The
    // locale changes the time alone: with de_DE the row says "vor 3 Stunden" but still "1 prompt".
    const struct {
        const ChatListPolicy &policy;
        const ClaudeSession &chat;
        std::optional<QString> folder;
        bool link;
        const char *locale;
        QString expected;
    } cases[] = {
        {claude, chat, std::nullopt, false, "en_US", QString::fromUtf8("3 hours ago · 1 prompt")},
        {claude, yesterday, QStringLiteral("api"), true, "en_US",
            QString::fromUtf8("api · yesterday · 0 prompts · feature/<b>&x · in T3 Code")},
        {claude, chat, std::nullopt, false, "de_DE", QString::fromUtf8("vor 3 Stunden · 1 prompt")},
        // Codex rows name no branch and no T3 Code.
        {codex, yesterday, QStringLiteral("web"), true, "en_US", QString::fromUtf8("web · yesterday · 0 prompts")},
    };
    // The present moment, zone and locale are arguments, so the result does not depend on when or
    // where the test runs.
    for (const auto &c : cases)
        EXPECT_EQ(c.policy.rowDetails(c.chat, c.folder, c.link, chatListsNow(), berlin, c.locale), c.expected);
    ClaudeSession many = chat;
    many.promptCount = 12;
    EXPECT_TRUE(claude.rowDetails(many, std::nullopt, false, chatListsNow(), berlin, "en_US").endsWith("12 prompts"));
}

// An action that can't be used now is shown disabled, while one that doesn't apply is left out. A
// chat running elsewhere keeps a disabled Resume; one running in our tab gets Show Terminal in its
// place. Without a link there is no T3 Code item at all.
TEST(ChatListPolicy, MenuItemsFollowTheRunningStateAndLink)
{
    const ChatListPolicy claude = ChatListPolicy::claude();
    const ChatListPolicy codex = ChatListPolicy::codex();
    const auto inTab = std::optional(RunningChat::inTab(chatListsTab1, ClaudeActivity::ready(), CodingAgent::claude));
    // Flattens each item into one string, with "| " for a divider before it and " (off)" when
    // disabled, so a single comparison covers order, text, dividers and state.
    const auto summary = [](const QList<ChatListPolicy::MenuItem> &items) {
        QStringList texts;
        for (const auto &item : items)
            texts.append((item.dividerBefore ? "| " : "") + item.text + (item.enabled ? "" : " (off)"));
        return texts;
    };
    EXPECT_EQ(summary(claude.menuItems(std::nullopt, true)),
        (QStringList {"Resume in Terminal", "Open in T3 Code", "Copy Resume Command", "Copy Chat as Markdown",
            QString::fromUtf8("| Move to Trash…")}));
    EXPECT_EQ(summary(claude.menuItems(RunningChat::elsewhere(), false)),
        (QStringList {"Resume in Terminal (off)", "Copy Resume Command", "Copy Chat as Markdown",
            QString::fromUtf8("| Move to Trash… (off)")}));
    EXPECT_EQ(summary(claude.menuItems(inTab, false)),
        (QStringList {"Show Terminal", "Copy Resume Command", "Copy Chat as Markdown",
            QString::fromUtf8("| Move to Trash… (off)")}));
    // The link flag is true here and still adds no item: the Codex policy offers neither T3 Code
    // nor the trash, and so has no divider either.
    EXPECT_EQ(summary(codex.menuItems(std::nullopt, true)),
        (QStringList {"Resume in Terminal", "Copy Resume Command", "Copy Chat as Markdown"}));
    EXPECT_EQ(summary(codex.menuItems(RunningChat::elsewhere(), false)),
        (QStringList {"Resume in Terminal (off)", "Copy Resume Command", "Copy Chat as Markdown"}));
    // The id as stored, whatever its case.
    EXPECT_EQ(claude.resumeCommand("AbC-1"), "claude --resume AbC-1");
    EXPECT_EQ(codex.resumeCommand("AbC-1"), "codex resume AbC-1");
}

// ---- The model ---------------------------------------------------------------------------

TEST(ChatListModel, SearchFiltersInLoadOrderAndStatesChangeOnlyTheirRows)
{
    ChatListModel model(ChatListPolicy::claude(), chatListsProject);
    // Watches the model's signals and indexes during the whole test. Warning mode logs breaches of
    // Qt's item model rules instead of reporting them to Qt Test, which does not run these tests.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QList<ChatListRow> rows;
    // Each row matches a different search: the second by an accented title, the third by a word
    // that is only in its prompts.
    for (const auto &[id, title, prompts] : {std::tuple {chatListsIdA, "Fix the build", "make it pass\n"},
             std::tuple {chatListsIdB, "Résumé page", "add a footer\n"},
             std::tuple {chatListsIdC, "Deploy", "ship the café menu\n"}}) {
        ClaudeSession chat;
        chat.id = id;
        chat.title = QString::fromUtf8(title);
        chat.promptsText = QString::fromUtf8(prompts);
        rows.append({chat, std::nullopt});
    }
    model.setChats(rows);
    // Reads the titles through foundChat(), so the result holds the rows that pass the current
    // search, in row order.
    const auto found = [&model] {
        QStringList titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles.append(model.foundChat(row).title);
        return titles;
    };
    // A search of spaces, a newline and a line separator counts as no search, so all three rows
    // stay.
    model.setSearch(QString::fromUtf16(u" \n\u2028 "));
    EXPECT_EQ(found().size(), 3);
    // Matching ignores both case and accents: "RESUME" finds "Résumé".
    model.setSearch("RESUME");
    EXPECT_EQ(found(), QStringList {QString::fromUtf8("Résumé page")});
    model.setSearch("cafe"); // only in the prompts
    EXPECT_EQ(found(), QStringList {"Deploy"});
    model.setSearch("a"); // in load order
    EXPECT_EQ(found(), (QStringList {"Fix the build", QString::fromUtf8("Résumé page"), "Deploy"}));
    model.setSearch("nothing like it");
    EXPECT_EQ(model.rowCount(), 0);
    // The search has to be cleared before the signal checks below. The last one left no rows, and
    // the row numbers expected there are those of the full list.
    model.setSearch({});

    // Created after the searches, so the spy counts the state changes alone. Each signal carries
    // the first and last changed index; both are checked to show that a single row was reported.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRunningTabs({chatListsTab(chatListsTab1, chatListsProject, chatListsIdB, CodingAgent::claude)});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    // The same tabs again, or an outside set that changes no row's state: no row changes.
    model.setRunningTabs({chatListsTab(chatListsTab1, chatListsProject, chatListsIdB, CodingAgent::claude)});
    // The result tells whether the set itself changed, not whether a row did. The second chat
    // already runs in our tab and that state wins, so adding it to the outside set returns true
    // but emits nothing.
    EXPECT_TRUE(model.setOutside({chatListsIdB}));
    EXPECT_FALSE(model.setOutside({chatListsIdB}));
    EXPECT_EQ(changed.size(), 1);
    // The set is replaced, not extended. The second chat leaves it without a signal, since its tab
    // still runs it, and the third chat's row is the one that changes.
    EXPECT_TRUE(model.setOutside({chatListsIdC}));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 2);
    model.setT3Links({{chatListsIdA, QUrl("t3code://threads/x")}});
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[2][0].value<QModelIndex>().row(), 0);

    // Returns whether a chat was removed, so the same id gives false the second time.
    EXPECT_TRUE(model.removeChats(chatListsIdB));
    EXPECT_FALSE(model.removeChats(chatListsIdB));
    EXPECT_EQ(found(), (QStringList {"Fix the build", "Deploy"}));
}

// ---- The views over real files -------------------------------------------------------------

namespace {

// A project over a temporary folder with its Claude Code transcripts and Codex rollouts in
// the fixture's history folders, an en_US clock fixed in Berlin.
struct ChatListsFixture {
    TimeZoneGuard zone {"Europe/Berlin"};
    AppStateFixture app;
    EnvironmentGuard environment;
    Project project;

    // Runs before a test calls app.make(), so the application state is created with these folders
    // already in the environment.
    ChatListsFixture()
    {
        // No T3 Code and no desktop entries of the machine.
        environment.set("HOME", app.data.mkdir("home"));
        environment.set("XDG_DATA_HOME", app.data.mkdir("home/.local/share"));
        environment.set("XDG_DATA_DIRS", app.data.mkdir("share"));
        const QString main = app.data.mkdir("work/app");
        // The project is a copy taken from the library, not a live view of it. Each later change
        // through the library needs a fresh read.
        project = *app.library->project(app.library->addProject(main).projectID);
    }

    // Writes one JSONL transcript where the Claude history keeps those of the given folder. The
    // file name is the chat's id. Returns the path, so that a test can later remove or replace the
    // file. Writing the same id again addresses the same file.
    QString transcript(const QString &folder, const QString &id, const QByteArray &lines)
    {
        return app.data.write("claude/projects/" + ClaudeHistory::folderName(folder) + "/" + id + ".jsonl", lines);
    }

    // Adds a second folder to the project, then reads the project again so that extraFolders
    // contains it. Call it before show(), which hands the view the project as it is at that
    // moment.
    void addExtraFolder(const QString &name)
    {
        app.library->addFolder(app.data.mkdir("work/" + name), project.id);
        project = *app.library->project(project.id);
    }

    // Makes and shows a view of either kind. The caller owns it and has to destroy it before the
    // fixture whose state it uses; a local declared after the fixture does so by itself.
    template<typename View> std::unique_ptr<View> show()
    {
        auto view = std::make_unique<View>(*app.state, project);
        // Set before the view is shown, so that no row gets its text from the machine's clock,
        // zone or locale.
        view->model().setClock([] { return chatListsNow(); }, QTimeZone("Europe/Berlin"), "en_US");
        view->resize(500, 400);
        view->show();
        return view;
    }
};

QStringList chatListsTitles(const ChatListView &view)
{
    QStringList titles;
    for (int row = 0; row < view.model().rowCount(); ++row)
        titles.append(view.model().foundChat(row).title);
    return titles;
}

QMessageBox *chatListsAlert(const QWidget &view)
{
    // Hidden boxes are skipped, because a closed message box can remain a child of the view.
    // Returns null when none is visible, which lets the tests poll for an alert.
    for (QMessageBox *box : view.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// Finds the action by the kind stored in its data, so the lookup does not depend on the item's
// text. Null means the menu does not offer that kind; the tests use this to check that an item is
// absent.
QAction *chatListsAction(QMenu &menu, ChatMenuKind kind)
{
    for (QAction *action : menu.actions()) {
        // A separator has no data, and toInt() would turn that into 0, so without this check it
        // could pass for the kind whose value is 0.
        if (!action->isSeparator() && action->data().toInt() == int(kind))
            return action;
    }
    return nullptr;
}

} // namespace

TEST(ClaudeChatsView, ListsSearchesAndOpensChatsOfTheProject)
{
    ChatListsFixture fixture;
    AppState &state = fixture.app.make();
    const QString main = fixture.project.folderPath;
    fixture.transcript(main, chatListsIdA,
        t::lines({t::user("Fix <b>bold</b> & co", "2025-06-10T07:00:00.000Z", "main"),
            t::assistant({t::textBlock("Done.")}, "2025-06-10T07:01:00.000Z")}));
    fixture.transcript(main, chatListsIdB,
        t::lines({t::user("Write the README", "2025-06-09T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-09T07:01:00.000Z"),
            t::user("mention the café", "2025-06-09T07:02:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-09T07:03:00.000Z")}));
    auto view = fixture.show<ClaudeChatsView>();
    // The load cannot have delivered its result yet, because the event loop has not run since the
    // view was shown.
    EXPECT_EQ(view->showing(), ChatShowing::loading);
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    EXPECT_EQ(chatListsTitles(*view), (QStringList {"Fix <b>bold</b> & co", "Write the README"}));
    // The entries at 07:00 and 07:01 UTC read as three hours ago at 10:00 UTC. This project has a
    // single folder, so no folder name comes first.
    EXPECT_EQ(view->model().details(0), QString::fromUtf8("3 hours ago · 1 prompt · main"));
    EXPECT_EQ(view->model().details(1), QString::fromUtf8("yesterday · 2 prompts"));
    EXPECT_EQ(view->searchField()->placeholderText(), "Search titles and what you asked");
    EXPECT_EQ(view->model().data(view->model().index(0), Qt::ToolTipRole).toString(), "Open this session");

    // The search: a prompt-only match, then none, whose page names the text as typed.
    // Keystrokes in a row: the newest text's chats show.
    for (const char *typed : {"C", "CA", "zzz", "CAF", "CAFE"})
        view->searchField()->setText(typed);
    // Typing does not filter at once, so the rows may be checked only after the search has
    // settled. "zzz" matches nothing, and its result must not replace that of "CAFE", typed later.
    ASSERT_TRUE(waitUntil([&] { return view->isSearchSettled(); }));
    EXPECT_EQ(view->model().search(), "CAFE");
    EXPECT_EQ(chatListsTitles(*view), QStringList {"Write the README"});
    // A reload keeps the search.
    const quint64 version = view->model().chatsVersion();
    state.raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return view->model().chatsVersion() != version; }));
    EXPECT_EQ(chatListsTitles(*view), QStringList {"Write the README"});
    // Text that looks like markup. The label has to be in plain text format, or the tags would be
    // taken as formatting and vanish from the message.
    view->searchField()->setText("<i>zzz</i>");
    ASSERT_TRUE(waitUntil([&] { return view->isSearchSettled(); }));
    EXPECT_EQ(view->showing(), ChatShowing::noResults);
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->isVisible() && label->textFormat() == Qt::PlainText
            && label->text() == QString::fromUtf8("No Results for “<i>zzz</i>”");
    }));
    // The trash footer stays under the no-results page.
    EXPECT_TRUE(view->trashFooter()->parentWidget()->isVisible());
    view->searchField()->clear();
    ASSERT_TRUE(waitUntil([&] { return view->isSearchSettled(); }));

    // Return opens the current chat; the reader's close action brings the list back.
    view->listView()->setFocus();
    // The key acts on the current index, so it has to be set first. Row 1 is the older chat, the
    // README one.
    view->listView()->setCurrentIndex(view->model().index(1));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() returns after the event has been handled, so the reader can be checked without
    // waiting.
    QApplication::sendEvent(view->listView(), &key);
    ASSERT_EQ(view->showing(), ChatShowing::reader);
    EXPECT_EQ(view->openSessionID(), chatListsIdB);
    EXPECT_EQ(view->reader()->session().id, chatListsIdB);
    view->closeReader();
    EXPECT_EQ(view->showing(), ChatShowing::chats);
    EXPECT_EQ(view->reader(), nullptr);

    // The open chat's transcript goes: the next load closes the reader.
    view->openChat(chatListsIdA);
    ASSERT_EQ(view->showing(), ChatShowing::reader);
    ASSERT_TRUE(QFile::remove(fixture.app.data.filePath(
        "claude/projects/" + ClaudeHistory::folderName(main) + "/" + chatListsIdA + ".jsonl")));
    state.raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    EXPECT_EQ(view->openSessionID(), std::nullopt);
    EXPECT_EQ(chatListsTitles(*view), QStringList {"Write the README"});
}

// The view reuses its reader for the next chat, so the trash button has to look up the session at
// the time of the click. A button tied to the chat the reader was made for would ask about the
// first one here.
TEST(ClaudeChatsView, TheReadersTrashButtonAsksForTheChatItShowsNow)
{
    ChatListsFixture fixture;
    fixture.app.make();
    fixture.transcript(fixture.project.folderPath, chatListsIdA,
        t::lines({t::user("First", "2025-06-10T07:00:00.000Z")}));
    fixture.transcript(fixture.project.folderPath, chatListsIdB,
        t::lines({t::user("Second", "2025-06-09T07:00:00.000Z")}));
    auto view = fixture.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    view->openChat(chatListsIdA);
    ConversationView *reader = view->reader();
    // The same reader shows the second chat.
    view->openChat(chatListsIdB);
    // The same pointer proves that the reader was reused, without which the check of the button
    // below would show nothing.
    ASSERT_EQ(view->reader(), reader);
    ASSERT_EQ(reader->session().id, chatListsIdB);
    ASSERT_TRUE(reader->trashButton());
    reader->trashButton()->click();
    ASSERT_TRUE(view->trashFooter()->trashing());
    EXPECT_EQ(view->trashFooter()->trashing()->id, chatListsIdB);
    // Closes the question if it is up, so that no open dialog is left when the view is destroyed.
    if (QMessageBox *question = chatListsAlert(*view))
        question->reject();
}

TEST(ClaudeChatsView, RunningChatsChangeTheirRowsAndMenus)
{
    ChatListsFixture fixture;
    fixture.app.make();
    fixture.transcript(fixture.project.folderPath, chatListsIdA,
        t::lines({t::user("First", "2025-06-10T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-10T07:01:00.000Z")}));
    fixture.transcript(fixture.project.folderPath, chatListsIdB,
        t::lines({t::user("Second", "2025-06-09T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-09T07:01:00.000Z")}));
    auto view = fixture.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    view->openChat(chatListsIdA);

    // The first chat runs in a tab of this project, the second in a tab of another one. So the
    // first row's menu offers Show Terminal and the second has Resume disabled; neither chat can
    // be moved to the trash.
    view->setRunningTabs({chatListsTab(chatListsTab1, fixture.project.id, chatListsIdA, CodingAgent::claude),
        chatListsTab(chatListsTab2, chatListsOther, chatListsIdB, CodingAgent::claude)});
    // These copies stay usable after the running state changes, since makeRowMenu() takes the chat
    // and the state comes from the model.
    const ClaudeSession first = *view->model().chat(chatListsIdA);
    const ClaudeSession second = *view->model().chat(chatListsIdB);
    std::unique_ptr<QMenu> menu(view->makeRowMenu(first));
    EXPECT_TRUE(chatListsAction(*menu, ChatMenuKind::showTerminal));
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::moveToTrash)->isEnabled());
    // A menu reflects the state at the time it is made, so a new one is needed after each change.
    menu.reset(view->makeRowMenu(second));
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::resume)->isEnabled());
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::moveToTrash)->isEnabled());

    // A Claude Code outside the application: the poll's set marks the chat.
    view->setRunningTabs({});
    menu.reset(view->makeRowMenu(second));
    EXPECT_TRUE(chatListsAction(*menu, ChatMenuKind::resume)->isEnabled());
    view->model().setOutside({chatListsIdB});
    menu.reset(view->makeRowMenu(second));
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::resume)->isEnabled());

    // The Menu key opens the current row's menu.
    view->closeReader();
    view->listView()->setCurrentIndex(view->model().index(1));
    // A keyboard event has no useful position, here a null point, so the row has to come from the
    // current index and not from what lies under the point.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint());
    QApplication::sendEvent(view->listView(), &menuKey);
    QMenu *popup = nullptr;
    // The menu made above may be among the children too, but it was never shown. Visibility picks
    // out the one that the key opened.
    for (QMenu *candidate : view->findChildren<QMenu *>())
        popup = candidate->isVisible() ? candidate : popup;
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->actions().first()->text(), "Resume in Terminal");
    EXPECT_FALSE(popup->actions().first()->isEnabled());
    popup->close();

    // The delegate's running label sits only in a running row.
    QStyleOptionViewItem option;
    option.initFrom(view->listView());
    // initFrom() fills in the rectangle of the whole list widget, so it is replaced with the row's
    // own before the delegate computes the label's place.
    option.rect = view->listView()->visualRect(view->model().index(1));
    auto *delegate = static_cast<ChatRowDelegate *>(view->listView()->itemDelegate());
    EXPECT_FALSE(delegate->runningLabelRect(option, view->model().index(1)).isEmpty());
    // The first chat lost its tab when the running tabs were cleared, so its row has no label,
    // while the second is still in the outside set.
    option.rect = view->listView()->visualRect(view->model().index(0));
    EXPECT_TRUE(delegate->runningLabelRect(option, view->model().index(0)).isEmpty());
}

TEST(ClaudeChatsView, CopiesTheResumeCommandAndTheChat)
{
    ChatListsFixture fixture;
    fixture.app.make();
    // The id as the file names it, in upper case.
    const QString upper = chatListsIdA.toUpper();
    // The path is kept because the end of the test puts something else in its place.
    const QString file = fixture.transcript(fixture.project.folderPath, upper,
        t::lines({t::user("Plan the trip", "2025-06-10T07:00:00.000Z"),
            t::assistant({t::textBlock("Here is a plan.")}, "2025-06-10T07:01:00.000Z")}));
    auto view = fixture.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    const ClaudeSession chat = view->model().foundChat(0);
    ASSERT_EQ(chat.id, upper);

    std::unique_ptr<QMenu> menu(view->makeRowMenu(chat));
    chatListsAction(*menu, ChatMenuKind::copyResumeCommand)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "claude --resume " + upper);

    chatListsAction(*menu, ChatMenuKind::copyMarkdown)->trigger();
    // The copy finishes later. The clipboard still holds the resume command until then, which does
    // not contain the awaited text, so the wait cannot end too early.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text().contains("Here is a plan."); }));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("# Plan the trip"));

    // The transcript is gone (or a FIFO stands in its place): the alert, the clipboard kept.
    ASSERT_TRUE(QFile::remove(file));
    // A plain open of a FIFO for reading blocks until a writer appears, and none ever does here.
    // The copy has to fail without such a wait, or the alert would not come up. Mode 0600 lets the
    // owner read it, so permissions are not what makes the copy fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // Replaces the Markdown copied before, so the check at the end can tell an untouched clipboard
    // from an old copy.
    QGuiApplication::clipboard()->setText("kept");
    chatListsAction(*menu, ChatMenuKind::copyMarkdown)->trigger();
    ASSERT_TRUE(waitUntil([&] { return chatListsAlert(*view) != nullptr; }));
    EXPECT_EQ(chatListsAlert(*view)->text(), QString::fromUtf8("Couldn’t copy this chat"));
    EXPECT_FALSE(chatListsAlert(*view)->informativeText().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    chatListsAlert(*view)->close();
}

// A request to open a chat stays in the application state until the chat is found. A load without
// it neither drops the request nor opens another chat.
TEST(ClaudeChatsView, ChatToOpenWaitsForALoadThatFindsTheChat)
{
    ChatListsFixture fixture;
    AppState &state = fixture.app.make();
    fixture.transcript(fixture.project.folderPath, chatListsIdA,
        t::lines({t::user("Old", "2025-06-09T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-09T07:01:00.000Z")}));
    // Set before the view exists, for a chat whose transcript has not been written yet. The first
    // load finds the other chat alone.
    state.setChatToOpen(chatListsIdB);
    auto view = fixture.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    EXPECT_EQ(state.chatToOpen(), chatListsIdB); // pending

    fixture.transcript(fixture.project.folderPath, chatListsIdB,
        t::lines({t::user("New", "2025-06-10T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-10T07:01:00.000Z")}));
    state.raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::reader; }));
    EXPECT_EQ(view->openSessionID(), chatListsIdB);
    // Cleared once it has been served; if it stayed, the next load could open the chat again after
    // the user closed it.
    EXPECT_EQ(state.chatToOpen(), std::nullopt);

    // Set while the list shows: handled at once.
    view->closeReader();
    state.setChatToOpen(chatListsIdA);
    // Checked without waiting: the chat is already loaded, so the view opens it during
    // setChatToOpen().
    EXPECT_EQ(view->openSessionID(), chatListsIdA);
    EXPECT_EQ(state.chatToOpen(), std::nullopt);
}

TEST(ClaudeChatsView, EmptyAndMultiFolderProjects)
{
    ChatListsFixture fixture;
    fixture.addExtraFolder("api");
    fixture.app.make();
    // Valid because addExtraFolder() read the project again; the first extra folder is "api".
    const QString api = fixture.project.extraFolders->first().path;
    fixture.transcript(api, chatListsIdA,
        t::lines({t::user("In the API", "2025-06-10T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-10T07:01:00.000Z")}));
    auto view = fixture.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    // The folder name comes first here because the project has more than one folder.
    EXPECT_EQ(view->model().details(0), QString::fromUtf8("api · 3 hours ago · 1 prompt"));

    // The main folder gone: nothing is usable, so nothing is listed.
    ChatListsFixture missing;
    missing.app.make();
    // The transcript stays in the history after the project folder is removed, so an empty list
    // shows that the folder's absence decides, not a lack of chats.
    missing.transcript(missing.project.folderPath, chatListsIdA,
        t::lines({t::user("Lost", "2025-06-10T07:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-06-10T07:01:00.000Z")}));
    ASSERT_TRUE(QDir(missing.project.folderPath).removeRecursively());
    // Has the library look at the disk again before the view takes its project folders from it.
    missing.app.library->refreshFolderAvailability(missing.project.id);
    auto empty = missing.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return empty->showing() == ChatShowing::empty; }));
    const QList<QPushButton *> buttons = empty->findChildren<QPushButton *>();
    EXPECT_TRUE(std::any_of(
        buttons.begin(), buttons.end(), [](QPushButton *button) { return button->text() == "Start Claude"; }));
}

TEST(ClaudeChatsView, ChatsWithT3CodeThreadsOfferThem)
{
    ChatListsFixture fixture;
    auto workspace = std::make_shared<RecordingWorkspace>();
    // Lists T3 Code as installed for the recording workspace, which notes the calls so that no
    // real application has to open.
    workspace->installed = {EditorApp::t3Code().bundleIdentifier};
    ProjectLauncher launcher(workspace);
    // Set before make(), so that the application state is created with this launcher.
    fixture.app.launcher = &launcher;
    fixture.app.make();
    const QString main = fixture.project.folderPath;
    // Both chats have the same times, so their order in the list is not fixed. The checks below
    // find them by id instead of by row.
    for (const QString &id : {chatListsIdA, chatListsIdB})
        fixture.transcript(main, id,
            t::lines({t::user("Chat " + id.left(4), "2025-06-10T07:00:00.000Z"),
                t::assistant({t::textBlock("ok")}, "2025-06-10T07:01:00.000Z")}));
    // T3 Code's data folder, its database made by the real sqlite3 tool: one thread ran
    // the first chat (its id in upper case there).
    const QString data = fixture.app.data.mkdir("home/.t3/userdata");
    // The file ends with a newline, which must not get into the link: the expected address has
    // "env7/t1".
    fixture.app.data.write("home/.t3/userdata/environment-id", "env7\n");
    QProcess sqlite;
    sqlite.start("sqlite3", {data + "/statev2.sqlite"});
    ASSERT_TRUE(sqlite.waitForStarted());
    // The link is found through three tables: the project whose root is our main folder, its
    // thread t1, and the provider payload that names the Claude session. The payload has the id in
    // upper case and the transcript file in lower case, so the match has to ignore case.
    sqlite.write("CREATE TABLE projection_projects (project_id TEXT PRIMARY KEY, workspace_root TEXT, deleted_at TEXT);"
                 "CREATE TABLE orchestration_v2_projection_threads (thread_id TEXT PRIMARY KEY, project_id TEXT,"
                 " updated_at TEXT, deleted_at TEXT, archived_at TEXT, payload_json TEXT);"
                 "CREATE TABLE orchestration_v2_projection_provider_threads (thread_id TEXT PRIMARY KEY,"
                 " payload_json TEXT);"
                 "INSERT INTO projection_projects VALUES ('p1', '"
        + main.toUtf8()
        + "', NULL);"
          "INSERT INTO orchestration_v2_projection_threads VALUES ('t1', 'p1', '2025-06-10', NULL, NULL, '{}');"
          "INSERT INTO orchestration_v2_projection_provider_threads VALUES ('t1',"
          " '{\"nativeThreadRef\":{\"driver\":\"claudeAgent\",\"nativeId\":\""
        + chatListsIdA.toUpper().toUtf8() + "\"}}');");
    // Ends the tool's input. Without it sqlite3 would keep waiting for more statements and
    // waitForFinished() would run into its limit.
    sqlite.closeWriteChannel();
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();

    auto view = fixture.show<ClaudeChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    // A second wait, since the links can arrive after the chats are already shown.
    ASSERT_TRUE(waitUntil([&] { return view->model().t3Link(*view->model().chat(chatListsIdA)).has_value(); }));
    const ClaudeSession linked = *view->model().chat(chatListsIdA);
    EXPECT_TRUE(view->model().details(view->model().foundChat(0).id == chatListsIdA ? 0 : 1).endsWith(" · in T3 Code"));
    EXPECT_FALSE(view->model().t3Link(*view->model().chat(chatListsIdB)));
    std::unique_ptr<QMenu> menu(view->makeRowMenu(*view->model().chat(chatListsIdB)));
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::openInT3Code));
    menu.reset(view->makeRowMenu(linked));
    chatListsAction(*menu, ChatMenuKind::openInT3Code)->trigger();
    // Opening the thread reaches the workspace later, so the recorded call is awaited. Only its
    // start is compared: the thread's address, made of the environment id and the thread id.
    ASSERT_TRUE(waitUntil([&] { return !workspace->calls.isEmpty(); }));
    EXPECT_TRUE(workspace->calls.first().startsWith("open t3code://threads/env7/t1"))
        << workspace->calls.first().toStdString();
}

TEST(CodexChatsView, ListsRolloutsWithTheirFoldersAndCopiesTheirCommands)
{
    ChatListsFixture fixture;
    fixture.addExtraFolder("web");
    fixture.app.make();
    const QString main = fixture.project.folderPath;
    const QString web = fixture.project.extraFolders->first().path;
    // Builds a rollout of two JSON lines, the session's id and folder and then one user message.
    // The values go in without JSON escaping, so they must not contain quotes or backslashes.
    const auto rollout = [](const QString &id, const QString &cwd, const QString &prompt, const QString &time) {
        return R"({"timestamp":")" + time.toUtf8() + R"(","type":"session_meta","payload":{"id":")" + id.toUtf8()
            + R"(","cwd":")" + cwd.toUtf8()
            + R"("}})"
              "\n"
              R"({"timestamp":")"
            + time.toUtf8() + R"(","type":"event_msg","payload":{"type":"user_message","message":")" + prompt.toUtf8()
            + R"("}})"
              "\n";
    };
    const QString day = "codex/sessions/2025/06/10/";
    fixture.app.data.write(day + "rollout-a.jsonl", rollout(chatListsIdA, main, "in main", "2025-06-10T07:00:00.000Z"));
    fixture.app.data.write(day + "rollout-b.jsonl", rollout(chatListsIdB, web, "in web", "2025-06-09T07:00:00.000Z"));
    QProcess zstd;
    zstd.setWorkingDirectory(fixture.app.data.filePath(day));
    // Leaves only rollout-b.jsonl.zst, because --rm deletes the source. The second chat can
    // therefore be listed only by reading the compressed file.
    zstd.start("zstd", {"-q", "--rm", "rollout-b.jsonl"});
    ASSERT_TRUE(zstd.waitForFinished(30000));
    ASSERT_EQ(zstd.exitCode(), 0);
    // A chat's last activity is its rollout's modification time.
    for (const auto &[name, time] : {std::pair {"rollout-a.jsonl", "2025-06-10T07:00:00Z"},
             std::pair {"rollout-b.jsonl.zst", "2025-06-09T07:00:00Z"}}) {
        QFile file(fixture.app.data.filePath(day + name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Done after the compression, which makes a new file. Without fixed times both chats would
        // carry the time of the test run, and neither their order nor their "ago" texts would
        // hold.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromString(time, Qt::ISODate), QFileDevice::FileModificationTime));
    }

    auto view = fixture.show<CodexChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::chats; }));
    // The title is the first prompt, and the newer chat comes first.
    EXPECT_EQ(chatListsTitles(*view), (QStringList {"in main", "in web"}));
    EXPECT_EQ(view->model().details(0), QString::fromUtf8("app · 3 hours ago · 1 prompt"));
    EXPECT_EQ(view->model().details(1), QString::fromUtf8("web · yesterday · 1 prompt"));
    EXPECT_EQ(view->model().data(view->model().index(0), Qt::ToolTipRole).toString(), "Open this chat");

    const ClaudeSession chat = view->model().foundChat(1);
    std::unique_ptr<QMenu> menu(view->makeRowMenu(chat));
    // Both items are missing for Codex, not just disabled, so the lookup gives null.
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::moveToTrash));
    EXPECT_FALSE(chatListsAction(*menu, ChatMenuKind::openInT3Code));
    chatListsAction(*menu, ChatMenuKind::copyResumeCommand)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "codex resume " + chatListsIdB);
    chatListsAction(*menu, ChatMenuKind::copyMarkdown)->trigger();
    // The clipboard holds the resume command until the copy is done, and that does not contain "in
    // web".
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text().contains("in web"); }));

    // A Codex tab of this project runs it; a Claude tab reporting the same id does not.
    view->setRunningTabs({chatListsTab(chatListsTab1, fixture.project.id, chatListsIdA, CodingAgent::claude)});
    // The id and the project fit, but the tab's agent is Claude, so the Codex list does not count
    // it.
    EXPECT_FALSE(view->model().running(view->model().foundChat(0)));
    view->setRunningTabs({chatListsTab(chatListsTab1, fixture.project.id, chatListsIdA, CodingAgent::codex)});
    menu.reset(view->makeRowMenu(view->model().foundChat(0)));
    EXPECT_TRUE(chatListsAction(*menu, ChatMenuKind::showTerminal));
}

TEST(CodexChatsView, EmptyStateOffersStartCodex)
{
    ChatListsFixture fixture;
    fixture.app.make();
    auto view = fixture.show<CodexChatsView>();
    ASSERT_TRUE(waitUntil([&] { return view->showing() == ChatShowing::empty; }));
    // Collected after the empty page is up, so the list includes that page's labels. The texts are
    // compared without checking visibility; the wait above shows which page is up.
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    const auto shows = [&labels](const QString &text) {
        return std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == text; });
    };
    EXPECT_TRUE(shows("No Codex chats yet"));
    EXPECT_TRUE(shows("Chats you run with Codex CLI in this folder will appear here."));
    const QList<QPushButton *> buttons = view->findChildren<QPushButton *>();
    EXPECT_TRUE(std::any_of(
        buttons.begin(), buttons.end(), [](QPushButton *button) { return button->text() == "Start Codex"; }));
}

// Chat titles, folder names and branches show their direction controls as marks, each on a
// run of its own, where a row paints or labels them; the model keeps them as written for
// the search and for reading aloud.
TEST(ChatRows, ShowDirectionControlsAsMarksAndKeepThemAsWritten)
{
    // Starts with U+202E, which makes the text after it display from right to left, and also has
    // the right-to-left mark U+200F after "txt.exe".
    const QString spoofed = QString::fromUtf16(u"\u202Etxt.exe\u200F right-to-left task");
    // The visible form of U+202E: its code point between angle brackets.
    const QString mark = QString::fromUtf16(u"\u27E8U+202E\u27E9");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ClaudeSession chat;
    chat.id = chatListsIdA;
    chat.title = spoofed;
    chat.gitBranch = spoofed;
    chat.lastActivityAt = now;
    ChatListModel model(ChatListPolicy::claude(), chatListsProject);
    model.setChats({{chat, spoofed}});
    ChatRowDelegate delegate(model);
    QStyleOptionViewItem option;
    // At 2000 pixels neither the title nor the details need shortening, so the counts of marks
    // below apply to the whole text.
    option.rect = QRect(0, 0, 2000, 44);
    const ChatRowDelegate::ShownText painted = delegate.shownText(option, model.index(0));
    // A narrow row cuts the title inside its run, which stays closed.
    option.rect.setWidth(160);
    const QString cut = delegate.shownText(option, model.index(0)).title;

    // The trash builds its rows from labels and not through the delegate, so it is checked
    // separately. The title label is found by its object name.
    TrashedChatsList trashed({{chatListsIdA, spoofed, QStringLiteral("/work/app"), now, {}}}, nullptr, now);
    const auto *trashedTitle = trashed.findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_TRUE(trashedTitle);

    // The details hold the text twice, as folder and as branch, so two marks are expected there
    // and one in each title. The raw character must be gone everywhere.
    for (const auto &[where, shown, marks] : {std::tuple("title", painted.title, 1),
             std::tuple("folder and branch", painted.details, 2), std::tuple("cut title", cut, 1),
             std::tuple("trashed title", trashedTitle->text(), 1)}) {
        EXPECT_EQ(shown.count(mark), marks) << where << ": " << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x202E))) << where << ": " << shown.toStdString();
    }
    // U+2069 closes an isolated run. It has to come after the ellipsis: if the cut took it away,
    // the direction of the title could affect what is painted next to it.
    EXPECT_TRUE(cut.contains(QChar(0x2026)) && cut.endsWith(QChar(0x2069))) << cut.toStdString();
    // The model gives out the original text for display, for screen readers and in its details.
    // Replacing the controls here would change what the search compares.
    EXPECT_EQ(model.index(0).data(Qt::DisplayRole).toString(), spoofed);
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(), spoofed);
    EXPECT_TRUE(model.details(0).startsWith(spoofed)) << model.details(0).toStdString();
    EXPECT_EQ(model.chats().first().chat.title, spoofed);
}
