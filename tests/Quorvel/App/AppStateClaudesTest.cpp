// The agents sent to a real sync folder: real terminal tabs whose agent state comes from the
// real hook command, the real sync service over the folder's store, and the records read
// back from the store. Whether the user is away is the test's to say; each question counts.
#include "ClaudesStateFixture.h"

#include "QuorvelCore/Agents/TranscriptFixtures.h"

#include "support/QStringPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::ClaudesState;
using quorvel::test::claudesSession;
using quorvel::test::claudesStart;
using quorvel::test::waitUntil;
namespace t = quorvel::test::transcript;

TEST(AppStateClaudes, SendsOneSnapshotPerSessionOfTodayAndAlertsDoneOnlyWhileAway)
{
    ClaudesState claudes;
    const QUuid alpha = claudes.addProject("alpha", ProjectStatus::active);
    const QUuid shelved = claudes.addProject("shelved", ProjectStatus::shipped);
    AppState &state = claudes.make();
    QSignalSpy passes(&state, &AppState::claudesChanged);
    const QUuid first = claudes.addTab(alpha);
    const QUuid second = claudes.addTab(alpha);
    const QUuid elsewhere = claudes.addTab(shelved);
    const QString session = claudesSession(1);

    // One session in two tabs: the first tab speaks for it. An agent of a project that is
    // not on Today never reaches the folder.
    claudes.event(first, "SessionStart", claudesStart(1));
    claudes.event(first, "UserPromptSubmit");
    claudes.event(second, "SessionStart", claudesStart(1));
    claudes.event(elsewhere, "SessionStart", claudesStart(2));
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::working));
    ASSERT_TRUE(waitUntil([&] { return state.terminals().runningClaudes().size() == 3; }));
    state.onClaudesChanged();
    EXPECT_EQ(claudes.sentState(session), ClaudeSnapshot::State::working);
    EXPECT_EQ(state.sentClaudes().keys(), QStringList {session});
    EXPECT_EQ(state.sentClaudes()[session].projectID, alpha);
    EXPECT_GT(passes.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return claudes.claudeNames() == QStringList {"claude-" + session}; }));
    // No alert in the first passes: nothing to compare with.
    EXPECT_EQ(claudes.presenceQuestions, 0);

    // A pass with nothing changed keeps the snapshot as it was sent, time included.
    const ClaudeSnapshot sent = state.sentClaudes()[session];
    state.setClock([&] { return QDateTime::currentDateTimeUtc().addSecs(600); });
    state.onClaudesChanged();
    EXPECT_EQ(state.sentClaudes()[session], sent);

    // Ready while the user is here: asked, and no alert.
    claudes.event(first, "Stop", R"(,"last_assistant_message":"Looked at it.")");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::ready));
    EXPECT_EQ(claudes.presenceQuestions, 1);
    EXPECT_EQ(state.sentClaudes()[session].lastReply, "Looked at it.");

    // Ready again while away: the done alert, at once, with the last reply.
    claudes.away = true;
    claudes.event(first, "UserPromptSubmit");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::working));
    claudes.event(first, "Stop", R"(,"last_assistant_message":"Fixed the build.")");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::ready));
    EXPECT_EQ(claudes.presenceQuestions, 2);
    ASSERT_TRUE(waitUntil([&] { return claudes.alerts().size() == 1; }, 10000));
    const ClaudeAlert done = claudes.alerts().constFirst();
    EXPECT_EQ(done.kind, ClaudeAlert::Kind::done);
    EXPECT_EQ(done.projectID, alpha);
    EXPECT_EQ(done.projectName, "alpha");
    EXPECT_EQ(done.sessionID, session);
    EXPECT_EQ(done.text, "Fixed the build.");

    // A session that ends leaves the folder; no alert for it.
    claudes.event(first, "SessionEnd");
    claudes.event(second, "SessionEnd");
    ASSERT_TRUE(waitUntil([&] { return state.sentClaudes().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return claudes.claudeNames().isEmpty(); }));
    EXPECT_EQ(claudes.presenceQuestions, 2);
}

TEST(AppStateClaudes, NeedsYouAlertWaitsOutTheDelayAndAnAnswerCancelsIt)
{
    ClaudesState claudes;
    const QUuid alpha = claudes.addProject("alpha", ProjectStatus::active);
    AppState &state = claudes.make();
    claudes.away = true;
    const QUuid tab = claudes.addTab(alpha);
    const QString session = claudesSession(3);
    claudes.event(tab, "SessionStart", claudesStart(3));
    claudes.event(tab, "UserPromptSubmit");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::working));
    const QString ask = R"(,"notification_type":"permission_prompt","message":"Claude needs your permission to use Bash")";

    // Needs you, then answered at the computer within the delay: the timer finds it working.
    claudes.event(tab, "Notification", ask);
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::needsYou));
    EXPECT_EQ(state.pendingQuestionAlerts(), QStringList {session});
    claudes.event(tab, "PostToolUse");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::working));
    ASSERT_TRUE(waitUntil([&] { return state.pendingQuestionAlerts().isEmpty(); }));
    EXPECT_EQ(claudes.presenceQuestions, 0);

    // Needs you, then ready within the delay: the pending alert goes, the done alert comes.
    claudes.event(tab, "Notification", ask);
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::needsYou));
    claudes.event(tab, "Stop", R"(,"last_assistant_message":"Gave up.")");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::ready));
    EXPECT_TRUE(state.pendingQuestionAlerts().isEmpty());
    EXPECT_EQ(claudes.presenceQuestions, 1);

    // Needs you and still so after the delay: the needs-you alert with the question. A
    // changed question raises no second one.
    claudes.event(tab, "Notification", ask);
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::needsYou));
    claudes.event(tab, "Notification",
        R"(,"notification_type":"elicitation_dialog","message":"Which branch?")");
    ASSERT_TRUE(waitUntil([&] { return state.sentClaudes()[session].question == "Which branch?"; }));
    ASSERT_TRUE(waitUntil([&] { return claudes.presenceQuestions == 2; }));
    ASSERT_TRUE(waitUntil([&] { return claudes.alerts().size() == 2; }, 10000));
    QList<ClaudeAlert> alerts = claudes.alerts();
    std::sort(alerts.begin(), alerts.end(), [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
    EXPECT_EQ(alerts[0].kind, ClaudeAlert::Kind::done);
    EXPECT_EQ(alerts[1].kind, ClaudeAlert::Kind::needsYou);
    EXPECT_EQ(alerts[1].text, "Which branch?");
    EXPECT_TRUE(state.pendingQuestionAlerts().isEmpty());

    // A needs-you alert whose project has left Today by then is not sent.
    claudes.event(tab, "PostToolUse");
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::working));
    claudes.event(tab, "Notification", ask);
    ASSERT_TRUE(claudes.reaches(session, ClaudeSnapshot::State::needsYou));
    claudes.fixture.library->updateProject(alpha, [](Project &project) { project.status = ProjectStatus::shipped; });
    ASSERT_TRUE(waitUntil([&] { return state.pendingQuestionAlerts().isEmpty(); }));
    EXPECT_EQ(claudes.presenceQuestions, 2);
}

TEST(AppStateClaudes, TitlesAreLookedUpUntilFoundAndThenKept)
{
    ClaudesState claudes;
    const QUuid alpha = claudes.addProject("alpha", ProjectStatus::active);
    const QString folder = claudes.fixture.library->project(alpha)->folderPath;
    AppState &state = claudes.make();
    const QUuid claudeTab = claudes.addTab(alpha);
    const QUuid codexTab = claudes.addTab(alpha);
    const QString claudeSession = claudesSession(4);
    const QString codexSession = claudesSession(5);
    claudes.fixture.data.write("claude/projects/" + ClaudeHistory::folderName(folder) + "/" + claudeSession + ".jsonl",
        t::lines({t::user("Fix the importer", "2025-03-04T09:00:00.000Z"),
            t::assistant({t::textBlock("ok")}, "2025-03-04T09:01:00.000Z")}));

    // The Claude Code session is found; the Codex one is not in the Codex history yet.
    claudes.event(claudeTab, "SessionStart", claudesStart(4));
    claudes.event(codexTab, "SessionStart", claudesStart(5), true);
    ASSERT_TRUE(waitUntil([&] { return state.sentClaudes()[claudeSession].title == "Fix the importer"; }));
    ASSERT_TRUE(claudes.reaches(codexSession, ClaudeSnapshot::State::ready));
    EXPECT_EQ(state.sentClaudes()[codexSession].agent, CodingAgent::codex);
    // Time for the lookup of the small history to end with nothing.
    test::runEventLoop(500);
    state.onClaudesChanged();
    EXPECT_FALSE(state.sentClaudes()[codexSession].title);

    // The rollout appears: the next pass looks again and finds it. The Claude Code title stays
    // the first one found, whatever the transcript says later.
    const QByteArray time = "2025-03-04T09:00:00.000Z";
    claudes.fixture.data.write("codex/sessions/2025/03/04/rollout-" + codexSession + ".jsonl",
        R"({"timestamp":")" + time + R"(","type":"session_meta","payload":{"id":")" + codexSession.toUtf8()
            + R"(","cwd":")" + folder.toUtf8() + R"("}})" + "\n" + R"({"timestamp":")" + time
            + R"(","type":"event_msg","payload":{"type":"user_message","message":"Tidy the tests"}})" + "\n");
    claudes.fixture.data.write("claude/projects/" + ClaudeHistory::folderName(folder) + "/" + claudeSession + ".jsonl",
        t::lines({t::customTitle("Renamed")}));
    ASSERT_TRUE(waitUntil([&] {
        state.onClaudesChanged();
        return state.sentClaudes()[codexSession].title == "Tidy the tests";
    }));
    EXPECT_EQ(state.sentClaudes()[claudeSession].title, "Fix the importer");
}

TEST(AppStateClaudes, WithCommandsOffThePassStopsBeforeTheFolder)
{
    ClaudesState claudes;
    const QUuid alpha = claudes.addProject("alpha", ProjectStatus::active);
    AppState &state = claudes.make(false);
    claudes.away = true;
    QSignalSpy passes(&state, &AppState::claudesChanged);
    const QUuid tab = claudes.addTab(alpha);
    claudes.event(tab, "SessionStart", claudesStart(6));
    claudes.event(tab, "UserPromptSubmit");
    ASSERT_TRUE(waitUntil([&] { return state.terminals().runningClaudes().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return passes.count() > 0; }));
    claudes.event(tab, "Stop");
    ASSERT_TRUE(waitUntil([&] {
        return state.terminals().claudeActivity(tab) == ClaudeActivity::ready() && passes.count() > 1;
    }));
    EXPECT_TRUE(state.sentClaudes().isEmpty());
    EXPECT_EQ(claudes.presenceQuestions, 0);
    EXPECT_TRUE(claudes.claudeNames().isEmpty());
}
