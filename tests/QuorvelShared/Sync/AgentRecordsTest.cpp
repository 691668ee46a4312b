/*
 * Covers the records about coding agents: session snapshots, recent sessions and alerts.
 * Constructors and factories shorten long texts and tidy titles, while fields set directly stay as
 * they are. One table runs the same length checks over six text fields, and the later tests look
 * at absent values, id checks and the wording of notifications. A record without an agent is
 * treated as one from Claude.
 */
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

const QUuid project = QUuid::fromString(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}"));
const QDateTime when(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
const QString ellipsis = QStringLiteral("\u2026");
// An emoji with a skin tone: one character of four UTF-16 units.
const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");

} // namespace

TEST(AgentRecords, CutsKeepWholeCharactersAndAddAnEllipsis)
{
    // Each row pairs a limit with a function that builds a record from a text and returns the
    // field as stored, so one loop can test different types.
    struct Case {
        qsizetype limit;
        std::function<QString(const QString &)> stored;
    };
    const Case cases[] = {
        {200, [](const QString &text) {
             return *ClaudeSnapshot("s", project, text, ClaudeSnapshot::State::ready, {}, {}, when, {}).title;
         }},
        {300, [](const QString &text) {
             return *ClaudeSnapshot("s", project, {}, ClaudeSnapshot::State::needsYou, text, {}, when, {}).question;
         }},
        {20000, [](const QString &text) {
             return *ClaudeSnapshot("s", project, {}, ClaudeSnapshot::State::ready, {}, text, when, {}).lastReply;
         }},
        {200, [](const QString &text) {
             // The id has to be a valid UUID, since the factory returns nothing otherwise and the
             // result is dereferenced at once.
             return ProjectSnapshot::RecentSession::make("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", text, when, {})->title;
         }},
        {200, [](const QString &text) {
             return ClaudeAlert(QUuid::createUuid(), ClaudeAlert::Kind::done, project, text, {}, {}, when, {}).projectName;
         }},
        {180, [](const QString &text) {
             return *ClaudeAlert(QUuid::createUuid(), ClaudeAlert::Kind::done, project, "p", {}, text, when, {}).text;
         }},
    };
    for (const Case &c : cases) {
        const QString exact(c.limit, u'a');
        EXPECT_EQ(c.stored(exact), exact) << c.limit;
        // Here the ellipsis comes on top of the limit: 201 letters with a limit of 200 become 200
        // letters and the ellipsis.
        EXPECT_EQ(c.stored(exact + u'b'), exact + ellipsis) << c.limit;
        // With a limit of 200 this is 199 letters and two emoji, so 201 characters but 207 UTF-16
        // units. The cut must fall between the emoji; counting units would split the first one.
        const QString clusters = QString(c.limit - 1, u'a') + thumbs + thumbs;
        EXPECT_EQ(c.stored(clusters), QString(c.limit - 1, u'a') + thumbs + ellipsis) << c.limit;
        // The accented "e" is two units but one character, so the text is exactly at the limit and
        // stays whole.
        EXPECT_EQ(c.stored(QString(c.limit - 1, u'a') + QStringLiteral("e\u0301")),
                  QString(c.limit - 1, u'a') + QStringLiteral("e\u0301"))
            << c.limit;
    }
}

TEST(AgentRecords, SnapshotsKeepAbsentValuesAndCompareEveryField)
{
    const ClaudeSnapshot snapshot("s1", project, std::nullopt, ClaudeSnapshot::State::working, std::nullopt,
                                  std::nullopt, when, std::nullopt);
    EXPECT_EQ(snapshot.formatVersion, 1);
    EXPECT_FALSE(snapshot.title);
    EXPECT_EQ(snapshot.codingAgent(), CodingAgent::claude);
    // Only the time differs, which shows that equality takes it into account and an update is not
    // mistaken for the same snapshot.
    ClaudeSnapshot later = snapshot;
    later.updatedAt = when.addSecs(1);
    EXPECT_NE(later, snapshot);
    // A decoded record keeps what it holds: no cut outside the constructor.
    ClaudeSnapshot decoded;
    decoded.title = QString(500, u't');
    EXPECT_EQ(decoded.title->size(), 500);
    // Each state has to survive the way to its raw value and back.
    for (const auto state : {ClaudeSnapshot::State::working, ClaudeSnapshot::State::ready, ClaudeSnapshot::State::needsYou})
        EXPECT_EQ(ClaudeSnapshot::stateFromRawValue(ClaudeSnapshot::rawValue(state)), state);
    EXPECT_EQ(ClaudeSnapshot::rawValue(ClaudeSnapshot::State::needsYou), "needsYou");
}

TEST(AgentRecords, RecentSessionsNeedAUuid)
{
    EXPECT_FALSE(ProjectSnapshot::RecentSession::make("not-a-uuid", "t", when, {}));
    // The id is accepted in capitals but stored in small letters, so the same session has one
    // spelling. Line breaks around the title are trimmed along with the spaces.
    const auto upper = ProjectSnapshot::RecentSession::make("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F", " \n Title \n", when,
                                                            CodingAgent::codex);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->id, "6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
    EXPECT_EQ(upper->title, "Title");
    EXPECT_EQ(upper->codingAgent(), CodingAgent::codex);
    const auto blank = ProjectSnapshot::RecentSession::make("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "  \n ", when, {});
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->title, ""); // present, empty
    EXPECT_EQ(blank->codingAgent(), CodingAgent::claude);
}

TEST(AgentRecords, AlertsCarryOnePlainLineAndReadAsNotifications)
{
    // Fixes the fields that do not matter here, leaving the kind, the text and the agent to vary.
    const auto alert = [](ClaudeAlert::Kind kind, std::optional<QString> text, std::optional<CodingAgent> agent) {
        return ClaudeAlert(QUuid::createUuid(), kind, project, "Quorvel app", "s1", text, when, agent);
    };
    // Markdown signs are removed and the lines joined with single spaces, since a notification
    // shows one line. The bullets go as well.
    EXPECT_EQ(alert(ClaudeAlert::Kind::done, "**Done.**\n\n- fixed the `build`\n- ran tests", {}).text,
              "Done. fixed the build ran tests");
    // Text that has nothing left after this becomes absent, not empty. An alert that is done can
    // then read "Claude is done." instead of ending in a bare colon.
    EXPECT_EQ(alert(ClaudeAlert::Kind::done, "** **\n  \n", {}).text, std::nullopt);
    EXPECT_EQ(alert(ClaudeAlert::Kind::done, std::nullopt, {}).text, std::nullopt);

    // The two kinds use the text differently: a request shows it alone in place of the standard
    // sentence, while a finished alert puts it after the agent's name.
    EXPECT_EQ(alert(ClaudeAlert::Kind::needsYou, std::nullopt, CodingAgent::codex).body(), "Codex needs you.");
    EXPECT_EQ(alert(ClaudeAlert::Kind::needsYou, "Allow rm?", CodingAgent::codex).body(), "Allow rm?");
    EXPECT_EQ(alert(ClaudeAlert::Kind::done, "All green.", {}).body(), "Claude is done: All green.");
    EXPECT_EQ(alert(ClaudeAlert::Kind::done, std::nullopt, CodingAgent::claude).body(), "Claude is done.");
    EXPECT_EQ(alert(ClaudeAlert::Kind::done, std::nullopt, {}).title(), "Quorvel app");
    // The generic title and body are static and need no alert, so they name neither a project nor
    // a single agent.
    EXPECT_EQ(ClaudeAlert::genericTitle(), "Quorvel");
    EXPECT_EQ(ClaudeAlert::genericBody(), "Claude or Codex on your computer needs you, or is done.");
    EXPECT_EQ(ClaudeAlert::kindFromRawValue("done"), ClaudeAlert::Kind::done);
    // Raw values are matched with their case, and an unknown one gives an empty result instead of
    // a default kind.
    EXPECT_EQ(ClaudeAlert::kindFromRawValue("Done"), std::nullopt);
}
