/*
 * Feeds literal JSON hook records through the two steps behind a tab's state: decoding one record
 * into an event, then applying events in order. The decoder is checked alone against a table of
 * events, and the state tests then build on it through event() and fold(). States are compared
 * whole, so a row also proves what must stay unset. Claude Code and Codex share event names but
 * follow different rules, and in these sequences the last record decides which agent the state
 * shows.
 */
#include "QuorvelCore/Agents/ClaudeTabState.h"

#include "QuorvelCore/Agents/CodexHooks.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Hook records as the agents' hooks append them: Claude Code's bare payload keys
// (hook_event_name, session_id, notification_type, message, last_assistant_message), Codex's
// wrapped with "agent" and "event" and adding status and error.
ClaudeHookEvent event(const char *json)
{
    const std::optional<ClaudeHookEvent> decoded = ClaudeHookEvent::decode(QByteArray(json));
    // EXPECT instead of ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns an event. The empty event returned after a failure lets the remaining
    // rows run.
    EXPECT_TRUE(decoded) << json;
    return decoded.value_or(ClaudeHookEvent{});
}

// Each call starts from a default state, so a row must bring every record that its result depends
// on, in order.
ClaudeTabState fold(std::initializer_list<const char *> records)
{
    ClaudeTabState state;
    for (const char *record : records)
        state.apply(event(record));
    return state;
}

const QString sessionUpper = QStringLiteral("8C2F1E4A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
// Must stay below sessionUpper: variables in one file are initialised from top to bottom. Tests
// send the upper-case id and expect this one.
const QString session = sessionUpper.toLower();

} // namespace

// An optional value of the wrong type is dropped alone: with notification_type 7, message null and
// an array as session_id, the Notification still decodes with all three unset. A missing or
// non-text event name rejects the whole record.
TEST(ClaudeHookEvent, DecodesBareAndWrappedRecords)
{
    struct Case {
        const char *json;
        std::optional<ClaudeHookEvent> event;
    };
    // Events are positional: agent, event name, session id, notification type, message, last
    // reply, status, error. An error object is flattened by joining its known values with spaces,
    // so T, 429 and M give "T 429 M" and a lone status gives "503". An empty object gives empty
    // text, while an array gives no error at all. An unknown agent such as gemini reads as Claude
    // Code, but a missing or numeric one rejects the wrapped record.
    const Case cases[] = {
        {R"({"hook_event_name":"Stop","session_id":"s","last_assistant_message":"done","cwd":"/x"})",
         ClaudeHookEvent{CodingAgent::claude, "Stop", "s", std::nullopt, std::nullopt, "done", std::nullopt, std::nullopt}},
        {R"({"hook_event_name":"Notification","notification_type":7,"message":null,"session_id":["x"]})",
         ClaudeHookEvent{CodingAgent::claude, "Notification", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt}},
        {R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"failed","error":"Rate limit"}})",
         ClaudeHookEvent{CodingAgent::codex, "PostModelRequest", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         "failed", "Rate limit"}},
        {R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","error":{"type":"T","code":429,"message":"M"}}})",
         ClaudeHookEvent{CodingAgent::codex, "PostModelRequest", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, "T 429 M"}},
        {R"({"agent":"codex","event":{"hook_event_name":"X","error":{"status":503,"other":1}}})",
         ClaudeHookEvent{CodingAgent::codex, "X", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "503"}},
        {R"({"agent":"codex","event":{"hook_event_name":"X","error":{}}})",
         ClaudeHookEvent{CodingAgent::codex, "X", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""}},
        {R"({"agent":"codex","event":{"hook_event_name":"X","error":[1]}})",
         ClaudeHookEvent{CodingAgent::codex, "X", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt}},
        {R"({"agent":"claude","event":{"hook_event_name":"Stop"}})",
         ClaudeHookEvent{CodingAgent::claude, "Stop", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt}},
        {R"({"agent":"gemini","event":{"hook_event_name":"Stop"}})",
         ClaudeHookEvent{CodingAgent::claude, "Stop", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt}},
        {R"({"event":{"hook_event_name":"Stop"}})", std::nullopt},             // no agent
        {R"({"agent":1,"event":{"hook_event_name":"Stop"}})", std::nullopt},   // agent not text
        {R"({"agent":"codex","event":"Stop"})", std::nullopt},
        {R"({"session_id":"s"})", std::nullopt},                               // no event name
        {R"({"hook_event_name":5})", std::nullopt},
        {R"([{"hook_event_name":"Stop"}])", std::nullopt},
        {R"({"hook_event_name":"Stop")", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClaudeHookEvent::decode(QByteArray(c.json)), c.event) << c.json;
}

// For Claude Code, a submitted prompt means working, Stop and idle_prompt mean ready, and a
// permission or elicitation notification means the user is needed. A PermissionRequest after such
// a notification keeps "Allow rm?"; its own general sentence is used only when no question is
// open. A failed tool use turns a question back into working. SessionEnd clears the activity but
// keeps the session id and the last reply.
TEST(ClaudeTabState, EventSequencesGiveTheExpectedState)
{
    const QString longReply(20001, u'r');
    const QString note = CodexHooks::limitNote();
    struct Case {
        const char *name;
        // The braced lists live as long as cases only because Case is an aggregate. With a
        // constructor that copies the list, the arrays behind it would be destroyed before fold()
        // reads them.
        std::initializer_list<const char *> records;
        // Positional: agent, session id, activity, last reply. An empty last reply differs from
        // none: a blank Stop message stores "", while a Stop without a message leaves the earlier
        // reply in place. The idle_prompt row carries a session_id, yet its expected state has
        // none.
        ClaudeTabState expected;
    };
    const QString start = QStringLiteral(R"({"hook_event_name":"SessionStart","session_id":"%1"})").arg(sessionUpper);
    // Rows hold bare pointers into these byte arrays, so each array needs a name and must outlive
    // cases; a temporary would be gone before the loop runs.
    const QByteArray startBytes = start.toUtf8();
    // With this id stored, a Codex SessionEnd naming another session leaves the activity ready.
    // One that names the same id in capitals, or names none, clears it.
    const QString codexStart =
        QStringLiteral(R"({"agent":"codex","event":{"hook_event_name":"SessionStart","session_id":"%1"}})").arg(session);
    const QByteArray codexStartBytes = codexStart.toUtf8();
    const QByteArray longStop =
        QStringLiteral(R"({"hook_event_name":"Stop","last_assistant_message":"%1"})").arg(longReply).toUtf8();
    // A Codex limit is recognised from the error text of a failed PostModelRequest: "USAGE LIMIT"
    // and "quota exceeded" count, "network down" does not. The limit note replaces even an open
    // permission question. A completed request moves a limit note back to working but leaves ready
    // and a permission question alone, so ending in working also proves that the failure was taken
    // as a limit. Sent bare, the same event belongs to Claude Code and changes only the agent.
    const Case cases[] = {
        {"start stores the id in lower case", {startBytes.constData()},
         {CodingAgent::claude, session, ClaudeActivity::ready(), std::nullopt}},
        {"a start with a non-UUID keeps the id",
         {startBytes.constData(), R"({"hook_event_name":"SessionStart","session_id":"nope"})"},
         {CodingAgent::claude, session, ClaudeActivity::ready(), std::nullopt}},
        {"permission prompt, then a request keeps it, a tool use returns to work",
         {R"({"hook_event_name":"UserPromptSubmit"})",
          R"({"hook_event_name":"Notification","notification_type":"permission_prompt","message":" \n Allow rm? \n"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::needsYou("Allow rm?"), std::nullopt}},
        {"the same, continued",
         {R"({"hook_event_name":"Notification","notification_type":"permission_prompt","message":"Allow rm?"})",
          R"({"hook_event_name":"PermissionRequest"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::needsYou("Allow rm?"), std::nullopt}},
        {"the same, continued",
         {R"({"hook_event_name":"Notification","notification_type":"permission_prompt","message":"Allow rm?"})",
          R"({"hook_event_name":"PostToolUseFailure"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::working(), std::nullopt}},
        {"permission request when not needing you",
         {R"({"hook_event_name":"UserPromptSubmit"})", R"({"hook_event_name":"PermissionRequest"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::needsYou("Claude is asking for permission."), std::nullopt}},
        {"a tool use while working changes nothing",
         {R"({"hook_event_name":"UserPromptSubmit"})", R"({"hook_event_name":"PostToolUse"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::working(), std::nullopt}},
        {"elicitation without a message", {R"({"hook_event_name":"Notification","notification_type":"elicitation_dialog"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::needsYou("Claude is asking you something."), std::nullopt}},
        {"idle prompt is ready; other types and no type change nothing",
         {R"({"hook_event_name":"UserPromptSubmit"})",
          R"({"hook_event_name":"Notification","notification_type":"idle_prompt","session_id":"8c2f1e4a-1b2c-4d5e-8f90-a1b2c3d4e5f6"})",
          R"({"hook_event_name":"Notification","notification_type":"auth_success"})",
          R"({"hook_event_name":"Notification"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::ready(), std::nullopt}},
        {"stop cuts and trims the reply", {longStop.constData()},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::ready(), QString(20000, u'r') + QStringLiteral("\u2026")}},
        {"a blank reply is stored empty; no reply keeps it",
         {R"({"hook_event_name":"Stop","last_assistant_message":"kept"})",
          R"({"hook_event_name":"Stop"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::ready(), "kept"}},
        {"the same, continued", {R"({"hook_event_name":"Stop","last_assistant_message":" \n\t"})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::ready(), ""}},
        {"session end clears the activity only",
         {startBytes.constData(), R"({"hook_event_name":"Stop","last_assistant_message":"bye"})",
          R"({"hook_event_name":"SessionEnd"})"},
         {CodingAgent::claude, session, std::nullopt, "bye"}},
        {"a Claude Code event Codex alone knows changes only the agent",
         {codexStartBytes.constData(), R"({"hook_event_name":"PostModelRequest","status":"failed","error":"429"})"},
         {CodingAgent::claude, session, ClaudeActivity::ready(), std::nullopt}},
        {"wrapped as claude follows Claude Code's rules",
         {R"({"agent":"claude","event":{"hook_event_name":"UserPromptSubmit"}})",
          R"({"agent":"claude","event":{"hook_event_name":"PermissionRequest"}})"},
         {CodingAgent::claude, std::nullopt, ClaudeActivity::needsYou("Claude is asking for permission."), std::nullopt}},
        {"Codex: a limit needs you, completion returns to work",
         {codexStartBytes.constData(),
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"failed","error":{"message":"You've hit your USAGE LIMIT"}}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"completed"}})"},
         {CodingAgent::codex, session, ClaudeActivity::working(), std::nullopt}},
        {"Codex: other failures and statuses change nothing",
         {codexStartBytes.constData(),
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"failed","error":"network down"}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"failed"}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest"}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"completed"}})"},
         {CodingAgent::codex, session, ClaudeActivity::ready(), std::nullopt}},
        {"Codex: a completed request keeps a permission question",
         {R"({"agent":"codex","event":{"hook_event_name":"PermissionRequest"}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"completed"}})"},
         {CodingAgent::codex, std::nullopt, ClaudeActivity::needsYou("Codex is asking for permission."), std::nullopt}},
        {"Codex: the limit note replaces a question",
         {R"({"agent":"codex","event":{"hook_event_name":"PermissionRequest"}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostModelRequest","status":"failed","error":"quota exceeded"}})"},
         {CodingAgent::codex, std::nullopt, ClaudeActivity::needsYou(note), std::nullopt}},
        {"Codex: an end of another session keeps the activity",
         {codexStartBytes.constData(),
          R"({"agent":"codex","event":{"hook_event_name":"SessionEnd","session_id":"00000000-0000-4000-8000-000000000000"}})"},
         {CodingAgent::codex, session, ClaudeActivity::ready(), std::nullopt}},
        {"Codex: an end of its own session (any case) or without an id ends it",
         {codexStartBytes.constData(),
          R"({"agent":"codex","event":{"hook_event_name":"SessionEnd","session_id":"8C2F1E4A-1B2C-4D5E-8F90-A1B2C3D4E5F6"}})"},
         {CodingAgent::codex, session, std::nullopt, std::nullopt}},
        {"the same, continued",
         {R"({"agent":"codex","event":{"hook_event_name":"UserPromptSubmit"}})",
          R"({"agent":"codex","event":{"hook_event_name":"SessionEnd"}})"},
         {CodingAgent::codex, std::nullopt, std::nullopt, std::nullopt}},
        {"Codex ignores Notification and PostToolUseFailure",
         {R"({"agent":"codex","event":{"hook_event_name":"PermissionRequest"}})",
          R"({"agent":"codex","event":{"hook_event_name":"PostToolUseFailure"}})",
          R"({"agent":"codex","event":{"hook_event_name":"Notification","notification_type":"idle_prompt"}})"},
         {CodingAgent::codex, std::nullopt, ClaudeActivity::needsYou("Codex is asking for permission."), std::nullopt}},
        {"an event of the other agent switches the agent",
         {R"({"hook_event_name":"UserPromptSubmit"})",
          R"({"agent":"codex","event":{"hook_event_name":"Stop","last_assistant_message":"codex here"}})"},
         {CodingAgent::codex, std::nullopt, ClaudeActivity::ready(), "codex here"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fold(c.records), c.expected) << c.name;
}

TEST(ClaudeTabState, NotificationQuestionsAreCutAt300Characters)
{
    // Builds the event directly, so no JSON escaping comes between the message and the cut. The
    // permission_prompt type is needed: it sets the activity that is dereferenced below.
    const auto asked = [](const QString &message) {
        ClaudeTabState state;
        state.apply(ClaudeHookEvent{CodingAgent::claude, "Notification", std::nullopt, "permission_prompt", message,
                                    std::nullopt, std::nullopt, std::nullopt});
        return state.activity->text();
    };
    EXPECT_EQ(asked(QString(300, u'q')), QString(300, u'q'));
    EXPECT_EQ(asked(QString(301, u'q')), QString(300, u'q') + QStringLiteral("\u2026"));
    // A character of several code points is never split.
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    // The emoji and its skin tone are two code points, or four UTF-16 units, but count as one
    // character. 299 letters and the first thumb make 300, so the second thumb is dropped whole. A
    // cut at 300 UTF-16 units would split the first one.
    EXPECT_EQ(asked(QString(299, u'q') + thumbs + thumbs), QString(299, u'q') + thumbs + QStringLiteral("\u2026"));
}
