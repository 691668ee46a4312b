/*
 * Checks which chat list a project's tab shows and when the switch between Claude and Codex stands
 * above it. The rule is tested first as a pure function over a table; the later tests run a real
 * view over an AppState on temporary folders. There the view learns of Codex chats while the event
 * loop runs, so the tests wait for the switch to come or go instead of reading it at once. Raising
 * the state's refresh generation makes the view look again.
 */
#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ClaudeChatsView.h"
#include "Quorvel/Chats/ClaudeSessionsView.h"
#include "Quorvel/Chats/CodexChatsView.h"
#include "Quorvel/Main/SegmentedPicker.h"

#include "../App/AppStateFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using ChatsTabChoice = ClaudeSessionsView::Choice;

// The expected pair holds whether the switch shows and which agent's list shows. The switch is
// there when the setting is Codex or Codex chats exist, and without it the list is Claude's. So
// {codex, false, claude} still gives {true, claude}: the setting alone keeps the switch, and the
// pick decides the list.
TEST(ChatsTab, ChoiceShowsTheSwitchOnlyWhereItHelps)
{
    const CodingAgent claude = CodingAgent::claude;
    const CodingAgent codex = CodingAgent::codex;
    const struct {
        CodingAgent setting;
        bool hasCodex;
        CodingAgent picked;
        ChatsTabChoice expected;
    } cases[] = {
        {claude, false, claude, {false, claude}},
        {claude, true, claude, {true, claude}},
        {claude, true, codex, {true, codex}},
        // A pick of Codex outlives a check only while the switch stays.
        {claude, false, codex, {false, claude}},
        {codex, false, codex, {true, codex}},
        {codex, false, claude, {true, claude}},
        {codex, true, claude, {true, claude}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClaudeSessionsView::choice(c.setting, c.hasCodex, c.picked), c.expected)
            << int(c.setting.value()) << c.hasCodex << int(c.picked.value());
}

namespace {

// Builds a rollout of two JSON lines, the session's meta line and one user message. The folder
// goes into the JSON as it is, without escaping, so it must hold no quote or backslash.
QByteArray chatsTabRollout(const QString &cwd)
{
    return R"({"timestamp":"2025-06-10T07:00:00.000Z","type":"session_meta","payload":{"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","cwd":")"
        + cwd.toUtf8()
        + R"("}})"
          "\n"
          R"({"timestamp":"2025-06-10T07:00:00.000Z","type":"event_msg","payload":{"type":"user_message","message":"hi"}})"
          "\n";
}

// The order of the fields matters: the constructor takes its folders from app, and on the way out
// the environment guard is destroyed before app.
struct ChatsTabFixture {
    AppStateFixture app;
    EnvironmentGuard environment;
    Project project;

    ChatsTabFixture()
    {
        // The variables are set before a test calls app.make(), so the state is built with them
        // pointing into the temporary folder.
        environment.set("HOME", app.data.mkdir("home"));
        environment.set("XDG_DATA_HOME", app.data.mkdir("home/.local/share"));
        environment.set("XDG_DATA_DIRS", app.data.mkdir("share"));
        project = *app.library->project(app.library->addProject(app.data.mkdir("work/app")).projectID);
    }

    // Codex chats in the project's only extra folder: the check reads every usable folder.
    QString codexChatInExtraFolder()
    {
        app.library->addFolder(app.data.mkdir("work/web"), project.id);
        // The project is a copy, so it is fetched again to see the folder just added. The rollout
        // then names the path as the library holds it.
        project = *app.library->project(project.id);
        return app.data.write(
            "codex/sessions/2025/06/10/rollout-a.jsonl", chatsTabRollout(project.extraFolders->first().path));
    }
};

bool chatsTabShowsCodex(const ClaudeSessionsView &view)
{
    // The cast gives null for a null list too, so a view without a list counts as not showing
    // Codex.
    return qobject_cast<CodexChatsView *>(view.list()) != nullptr;
}

} // namespace

TEST(ChatsTab, ClaudeSettingShowsTheSwitchOnceCodexChatsAreFound)
{
    ChatsTabFixture fixture;
    const QString rollout = fixture.codexChatInExtraFolder();
    AppState &state = fixture.app.make();
    ClaudeSessionsView view(state, fixture.project);
    view.resize(500, 400);
    EXPECT_EQ(view.agentSwitch(), nullptr);
    EXPECT_FALSE(chatsTabShowsCodex(view));
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.agentSwitch() != nullptr; }));
    SegmentedPicker *picker = view.agentSwitch();
    EXPECT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->segmentButton(0)->text(), "Claude");
    EXPECT_EQ(picker->segmentButton(1)->text(), "Codex");
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(picker->toolTip(), "Claude Code sessions, or Codex CLI chats");
    EXPECT_EQ(picker->mapTo(&view, QPoint(0, 0)).y(), 8);
    // The picker keeps to its natural width and does not stretch over the 500 pixels of the view.
    EXPECT_LE(picker->width(), picker->sizeHint().width());

    // The pick changes the list, never the setting.
    picker->segmentButton(1)->click();
    EXPECT_TRUE(chatsTabShowsCodex(view));
    EXPECT_EQ(state.codingAgent(), CodingAgent::claude);

    // The Codex chats go: after a refresh the switch goes, and Claude's list shows.
    ASSERT_TRUE(QFile::remove(rollout));
    state.raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return view.agentSwitch() == nullptr; }));
    EXPECT_FALSE(chatsTabShowsCodex(view));
    EXPECT_FALSE(view.hasCodexChats());
}

TEST(ChatsTab, CodexSettingKeepsTheSwitchAndThePick)
{
    ChatsTabFixture fixture;
    AppState &state = fixture.app.make();
    state.setCodingAgent(CodingAgent::codex);
    ClaudeSessionsView view(state, fixture.project);
    view.show();
    // No event loop has run here by the test's own hand and no rollout exists: the setting alone
    // brings the switch.
    ASSERT_NE(view.agentSwitch(), nullptr);
    EXPECT_EQ(view.agentSwitch()->currentIndex(), 1);
    EXPECT_TRUE(chatsTabShowsCodex(view));
    view.agentSwitch()->segmentButton(0)->click();
    EXPECT_FALSE(chatsTabShowsCodex(view));
    state.raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return !view.hasCodexChats() && view.list() && !view.list()->isHidden(); }));
    // The condition above may hold before the check after the refresh has ended. The extra 600 ms
    // give a late result time to take the switch away or change the list, which the next lines
    // would catch.
    runEventLoop(600);
    EXPECT_NE(view.agentSwitch(), nullptr);
    EXPECT_FALSE(chatsTabShowsCodex(view));
    EXPECT_EQ(state.codingAgent(), CodingAgent::codex);
}
