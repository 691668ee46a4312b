/*
 * Checks when a change of a Claude tab's state raises an alert, when the user counts as away, and
 * what the alert then says. Data runs from a tab's activity to a snapshot through
 * makeClaudeSnapshot, and from there to an alert through ClaudeAlertRules::alert. The last part
 * turns a listed session into a recent one, where the form of the id matters.
 */
#include "QuorvelCore/Agents/ClaudeAlertRules.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using State = ClaudeSnapshot::State;
using AlertKind = ClaudeAlert::Kind;

const QUuid project = QUuid::fromString(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}"));
const QDateTime when(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);

} // namespace

TEST(ClaudeAlertRules, KindFollowsTheTable)
{
    struct Case {
        std::optional<State> from;
        std::optional<State> to;
        std::optional<AlertKind> kind;
    };
    // An alert needs a change from a known state: entering needsYou gives needsYou, and entering
    // ready gives done. The first state seen stays silent, even needsYou, and so does a state that
    // repeats.
    const Case cases[] = {
        {std::nullopt, State::working, std::nullopt}, {std::nullopt, State::ready, std::nullopt},
        {std::nullopt, State::needsYou, std::nullopt},
        {State::working, State::working, std::nullopt}, {State::working, State::ready, AlertKind::done},
        {State::working, State::needsYou, AlertKind::needsYou},
        {State::ready, State::working, std::nullopt},   {State::ready, State::ready, std::nullopt},
        {State::ready, State::needsYou, AlertKind::needsYou},
        {State::needsYou, State::working, std::nullopt}, {State::needsYou, State::ready, AlertKind::done},
        {State::needsYou, State::needsYou, std::nullopt},
        {State::working, std::nullopt, std::nullopt}, // no new state: no alert
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClaudeAlertRules::kind(c.from, c.to), c.kind)
            << (c.from ? int(*c.from) : -1) << " -> " << (c.to ? int(*c.to) : -1);
}

TEST(ClaudeAlertRules, AwayWhenLockedOrIdleTwoMinutes)
{
    // The idle limit is inclusive: 119.9 seconds is still present, 120 is away. A locked screen
    // counts as away even with no idle time.
    EXPECT_FALSE(ClaudeAlertRules::isAway(119.9, false));
    EXPECT_TRUE(ClaudeAlertRules::isAway(120, false));
    EXPECT_TRUE(ClaudeAlertRules::isAway(0, true));
    EXPECT_EQ(ClaudeAlertRules::questionDelay, std::chrono::seconds(8));
    EXPECT_EQ(ClaudeAlertRules::keepFor, 3600);
}

TEST(ClaudeAlertRules, SnapshotsAndAlertsFromTabStates)
{
    const QString session = "8c2f1e4a-1b2c-4d5e-8f90-a1b2c3d4e5f6";
    // No session id, or no activity: no snapshot.
    EXPECT_FALSE(makeClaudeSnapshot({CodingAgent::claude, session, std::nullopt, "r"}, project, "t", when, {}));
    EXPECT_FALSE(makeClaudeSnapshot({CodingAgent::claude, std::nullopt, ClaudeActivity::ready(), {}}, project, "t", when, {}));

    // The tab says codex while the last argument says claude, so the check below can tell which of
    // the two the snapshot takes.
    const auto asking = makeClaudeSnapshot(
        {CodingAgent::codex, session, ClaudeActivity::needsYou("Claude is asking for permission."), std::nullopt},
        project, "Fix", when, CodingAgent::claude);
    ASSERT_TRUE(asking);
    EXPECT_EQ(asking->state, State::needsYou);
    EXPECT_EQ(asking->question, "Claude is asking for permission.");
    EXPECT_EQ(asking->agent, CodingAgent::claude); // the given agent, not the tab's
    const auto working = makeClaudeSnapshot({CodingAgent::claude, session, ClaudeActivity::working(), "last words"},
                                            project, std::nullopt, when, std::nullopt);
    ASSERT_TRUE(working);
    EXPECT_EQ(working->state, State::working);
    EXPECT_FALSE(working->question);
    EXPECT_EQ(working->lastReply, "last words");

    const ClaudeAlert needs = ClaudeAlertRules::alert(AlertKind::needsYou, *asking, "Quorvel", when);
    EXPECT_EQ(needs.text, "Claude is asking for permission.");
    EXPECT_EQ(needs.sessionID, session);
    EXPECT_EQ(needs.projectID, project);
    EXPECT_EQ(needs.createdAt, when);
    EXPECT_FALSE(needs.id.isNull());
    // Equal input still gives a new id, so two alerts with the same content stay distinct.
    EXPECT_NE(ClaudeAlertRules::alert(AlertKind::needsYou, *asking, "Quorvel", when).id, needs.id);
    const ClaudeAlert done = ClaudeAlertRules::alert(AlertKind::done, *working, "Quorvel", when);
    EXPECT_EQ(done.text, "last words");
    EXPECT_EQ(done.agent, CodingAgent::claude); // the snapshot named none
    // A done alert takes its text from the last reply; without one the text stays empty and no
    // filler is put in.
    ClaudeSnapshot silent = *working;
    silent.lastReply.reset();
    EXPECT_FALSE(ClaudeAlertRules::alert(AlertKind::done, silent, "Quorvel", when).text);

    // A listed id may be upper-case, as its file was named. The recent session must carry the
    // lower-case form to equal the id used by tabs; an id that is no UUID gives no recent session.
    ClaudeSession listed;
    listed.id = "8C2F1E4A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
    listed.title = "Chat";
    listed.lastActivityAt = when;
    EXPECT_EQ(recentSession(listed, CodingAgent::codex)->id, session);
    listed.id = "rollout-1";
    EXPECT_FALSE(recentSession(listed, CodingAgent::codex));
}
