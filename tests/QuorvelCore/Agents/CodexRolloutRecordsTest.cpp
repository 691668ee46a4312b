/*
 * Feeds hand-written JSON lines to CodexHistory::Chat in memory and checks what it makes of them:
 * dates, session fields, prompts, tool calls, commands and messages. Small builders nest into one
 * another, record() wrapping a payload and meta(), userMessage(), reply() and others supplying it,
 * and chatOf() adds the lines in order. From the resulting chat the tests take either raw fields
 * and entries, a session summary through session(), or the merged conversation through messages().
 * A summary also depends on the date of a file on disk, which is why some tests create one.
 */
#include "QuorvelCore/Agents/CodexHistory.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

// Rollout records as Codex CLI writes them, one JSON object per line with "timestamp",
// "type" and "payload": session_meta {id|session_id, cwd, thread_source, timestamp},
// turn_context {model}, event_msg user_message {message} and item_completed {item{type,
// content}}, response_item message {role, content}, function_call {name, arguments},
// custom_tool_call {name, input}, local_shell_call {action{command}}. Hand-written: no
// Codex chat can be held here.

namespace {

// Lower case on purpose: the listing test feeds its upper-case form and expects this one back.
const QString id = QStringLiteral("5f0c8a7e-2b1d-4c3e-9f80-7a6b5c4d3e2f");

// Expected times are in UTC on the same day and hour as stamp(), so at(5) equals the time in a
// record built with minute 5.
QDateTime at(int minute, int ms = 0)
{
    return QDateTime(QDate(2025, 1, 2), QTime(10, minute, 0, ms), Qt::UTC);
}

QByteArray stamp(int minute)
{
    return QStringLiteral("2025-01-02T10:%1:00.000Z").arg(minute, 2, 10, QLatin1Char('0')).toUtf8();
}

// The payload is inserted as it stands, so it must be complete JSON; the type is put in quotes
// here.
QByteArray record(int minute, const char *type, const QByteArray &payload)
{
    return R"({"timestamp":")" + stamp(minute) + R"(","type":")" + type + R"(","payload":)" + payload + "}";
}

// Extra fields are spliced in after cwd and must therefore begin with a comma, as in
// ,"thread_source":"cli".
QByteArray meta(int minute, const QByteArray &extra = {})
{
    return record(minute, "session_meta", R"({"id":")" + id.toUtf8() + R"(","cwd":"/p")" + extra + "}");
}

// The text lands inside a JSON string without escaping. A line break in a prompt is thus written
// \\n in an ordinary C++ literal, which reaches the parser as the JSON escape \n.
QByteArray userMessage(int minute, const QByteArray &text)
{
    return record(minute, "event_msg", R"({"type":"user_message","message":")" + text + R"("})");
}

// The second way a prompt is reported: as a completed UserMessage item with a list of content
// parts instead of a plain message string.
QByteArray itemPrompt(int minute, const QByteArray &text)
{
    return record(minute, "event_msg",
                  R"({"type":"item_completed","item":{"type":"UserMessage","content":[{"type":"input_text","text":")" + text
                      + R"("}]}})");
}

QByteArray reply(int minute, const QByteArray &text)
{
    return record(minute, "response_item",
                  R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":")" + text + R"("}]})");
}

// The arguments are passed as a JSON value, quotes included. Since a real call carries JSON inside
// a JSON string, callers escape the inner quotes and the parser has to decode twice.
QByteArray functionCall(int minute, const QByteArray &arguments)
{
    return record(minute, "response_item", R"({"type":"function_call","name":"shell","arguments":)" + arguments + "}");
}

CodexHistory::Chat chatOf(std::initializer_list<QByteArray> records)
{
    CodexHistory::Chat chat;
    // The result of add() is ignored, so a rejected line would go unnoticed here; the test for
    // rejected lines calls add() itself.
    for (const QByteArray &line : records)
        chat.add(line);
    return chat;
}

// The file a session points at must exist for its date; these chats use a fixed old one.
QString oldFile(const test::TempDir &dir)
{
    const QString path = dir.write("rollout-x.jsonl", "");
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    // 2020 lies well before the 2025 records, so the latest activity comes from the records. A
    // file dated today would win instead, as the "fresh" case below shows.
    file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
    return path;
}

} // namespace

// The last date is the maximum over the records with a readable timestamp, not the date of the
// final line: 10:09 stays although a record for 10:00 UTC follows it.
TEST(CodexRolloutRecords, TimestampsMoveTheLastDateWhateverTheRecord)
{
    const CodexHistory::Chat chat = chatOf({
        record(1, "session_meta", "{}"),
        R"({"timestamp":"2025-01-02T10:05:00.000Z","type":"unknown"})",
        R"({"timestamp":"2025-01-02T10:09:00Z","type":"event_msg","payload":"not an object"})",
        R"({"timestamp":"not a date","type":"turn_context","payload":{"model":"gpt-5"}})",
        R"({"timestamp":"2025-01-02T11:00:00+0100","type":"x","payload":{}})", // 10:00 UTC
    });
    EXPECT_EQ(chat.lastDate, at(9));
    // An unreadable timestamp costs only the date; the payload of that record is still used.
    EXPECT_EQ(chat.model, "gpt-5");
    // A line must be a JSON object. An array or broken JSON makes add() return false and leaves
    // the chat without a date.
    CodexHistory::Chat rejected;
    EXPECT_FALSE(rejected.add("[1,2]"));
    EXPECT_FALSE(rejected.add("{broken"));
    EXPECT_FALSE(rejected.lastDate);
}

// A later session_meta replaces the earlier one as a whole, so fields it lacks are cleared and not
// carried over.
TEST(CodexRolloutRecords, TheLastSessionMetaDecidesAllFourFields)
{
    const CodexHistory::Chat chat = chatOf({
        meta(1, R"(,"thread_source":"cli","timestamp":"2025-01-02T09:00:00Z")"),
        record(2, "session_meta", R"({"id":7,"session_id":"other-id"})"),
    });
    // The id is a number here, not a string, so session_id is taken in its place.
    EXPECT_EQ(chat.sessionID, "other-id");
    EXPECT_EQ(chat.cwd, std::nullopt);
    EXPECT_EQ(chat.threadSource, std::nullopt);
    EXPECT_EQ(chat.startTime, at(2)); // the record's date, its own timestamp being absent
    // The fraction .5 means half a second, hence 500 ms and not 5.
    EXPECT_EQ(chatOf({meta(1, R"(,"timestamp":"2025-01-02T09:00:00.5Z")")}).startTime,
              QDateTime(QDate(2025, 1, 2), QTime(9, 0, 0, 500), Qt::UTC));
}

// A chat may report the same prompt as user_message and as an item. Counting both would double it,
// so one item is enough to drop the user_message kind, whichever came first.
TEST(CodexRolloutRecords, PromptsOfOneKindCountAndShowOnce)
{
    const test::TempDir dir;
    const QString file = oldFile(dir);
    // Reported both ways: only the item prompts count.
    const CodexHistory::Chat both = chatOf({meta(1), userMessage(2, "Fix it"), itemPrompt(2, "Fix it"), reply(3, "Done")});
    EXPECT_TRUE(both.usesItems());
    EXPECT_EQ(both.prompts(), (QList<CodexHistory::Chat::Prompt>{{"Fix it", at(2)}}));
    const auto session = both.session(file);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->promptCount, 1);
    // One prompt and one reply; the duplicate user_message must not show up in the conversation
    // either.
    EXPECT_EQ(both.messages(10).size(), 2);

    // An empty item prompt still rules out every user_message prompt.
    const CodexHistory::Chat emptyItem = chatOf({meta(1), userMessage(2, "typed"), itemPrompt(3, "  "), reply(4, "ok")});
    EXPECT_EQ(emptyItem.session(file)->promptCount, 0);
    EXPECT_EQ(emptyItem.session(file)->title, "Untitled session");
    EXPECT_EQ(emptyItem.session(file)->lastPrompt, std::nullopt);

    // A slash command first: title and last prompt are the plain prompt, both count.
    const auto slash = chatOf({meta(1), userMessage(2, "/model"), userMessage(3, "Add tests\\nplease")}).session(file);
    EXPECT_EQ(slash->title, "Add tests please");
    EXPECT_EQ(slash->lastPrompt, "Add tests please");
    EXPECT_EQ(slash->promptCount, 2);
    // The searchable text keeps the line break inside a prompt and ends every prompt with one,
    // while the title turns the break into a space.
    EXPECT_EQ(slash->promptsText, "/model\nAdd tests\nplease\n");
    const auto onlySlash = chatOf({meta(1), userMessage(2, "/init"), userMessage(3, "/status")}).session(file);
    // With nothing but slash commands the first one serves as the title, but none of them is
    // offered as the last prompt.
    EXPECT_EQ(onlySlash->title, "/init");
    EXPECT_EQ(onlySlash->lastPrompt, std::nullopt);
}

// Covers what session() needs before it returns a value, then the fields it fills when there is
// little to go on.
TEST(CodexRolloutRecords, SessionsNeedAnIdContentAndADate)
{
    const test::TempDir dir;
    const QString file = oldFile(dir);
    EXPECT_FALSE(chatOf({meta(1)}).session(file)); // neither replies nor prompts
    // "thread-1" is not a UUID, so the chat is left out although it has a reply and a date.
    EXPECT_FALSE(chatOf({record(1, "session_meta", R"({"id":"thread-1"})"), reply(2, "hi")}).session(file));
    // Subagent chats are left out whatever the letter case and even with more text after the word;
    // the hyphen in "sub-agent-not" makes it a different word, so that chat is listed.
    for (const char *source : {"subagent", "SubAgent_review", "sub-agent-not"}) {
        const QByteArray extra = QByteArray(R"(,"thread_source":")") + source + "\"";
        const bool listed = QByteArray(source) == "sub-agent-not";
        EXPECT_EQ(chatOf({meta(1, extra), reply(2, "hi")}).session(file).has_value(), listed) << source;
    }
    // Replies alone: untitled, no prompts; the model cut to 60 characters.
    const auto replies = chatOf({meta(1), record(1, "turn_context", R"({"model":")" + QByteArray(70, 'm') + R"("})"),
                                 reply(5, "hi")})
                             .session(file);
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->id, id);
    EXPECT_EQ(replies->title, "Untitled session");
    EXPECT_EQ(replies->promptCount, 0);
    EXPECT_EQ(replies->models, QStringList{QString(60, u'm')});
    EXPECT_EQ(replies->startedAt, at(1));
    EXPECT_EQ(replies->lastActivityAt, at(5));
    EXPECT_TRUE(replies->recentCommands.isEmpty());
    EXPECT_FALSE(replies->gitBranch);
    // Upper-case ids are listed in lower case; the file's date can be the latest activity.
    const QString fresh = dir.write("rollout-fresh.jsonl", "");
    const auto upper = chatOf({record(1, "session_meta", R"({"id":")" + id.toUpper().toUtf8() + R"("})"), reply(2, "hi")})
                           .session(fresh);
    EXPECT_EQ(upper->id, id);
    EXPECT_GT(upper->lastActivityAt, at(2));
}

// Runs single tool records through a chat and compares the tool name and the commands extracted. A
// call whose command can't be read still counts as a use of the tool, with an empty command list.
TEST(CodexRolloutRecords, ToolCallsAndTheirCommands)
{
    // One record with the tool name and the commands it should give; an empty list means that no
    // command was recognised.
    struct Case {
        QByteArray line;
        QString tool;
        QStringList commands;
    };
    // An array of three with -lc or -c in the middle yields the script alone; any other array of
    // strings is joined with blanks, so ["a","-lc","b","c"] becomes "a -lc b c". A cmd string wins
    // over command, and one element that isn't a string discards the array. Custom tools are read
    // from input and never from arguments. Tool names are cut at 60 characters and commands at
    // 500.
    const Case cases[] = {
        {functionCall(1, R"("{\"command\":[\"bash\",\"-lc\",\"npm test\"]}")"), "shell", {"npm test"}},
        {functionCall(1, R"("{\"command\":[\"sh\",\"-c\",\"ls\"]}")"), "shell", {"ls"}},
        {functionCall(1, R"("{\"command\":[\"git\",\"status\"]}")"), "shell", {"git status"}},
        {functionCall(1, R"("{\"command\":[\"a\",\"-lc\",\"b\",\"c\"]}")"), "shell", {"a -lc b c"}},
        {functionCall(1, R"("{\"cmd\":\"make\",\"command\":\"other\"}")"), "shell", {"make"}},
        {functionCall(1, R"("{\"command\":[\"ls\",1]}")"), "shell", {}},
        {functionCall(1, R"("not json")"), "shell", {}},
        {functionCall(1, R"("[\"ls\"]")"), "shell", {}},
        {record(1, "response_item", R"({"type":"custom_tool_call","name":"exec","input":"{ cmd : \"echo \\\"hi\\\"\" }","arguments":"{\"cmd\":\"no\"}"})"),
         "exec", {"echo \"hi\""}},
        {record(1, "response_item", R"({"type":"custom_tool_call","name":"apply_patch","input":"*** Begin Patch","arguments":"{\"cmd\":\"no\"}"})"),
         "apply_patch", {}},
        {record(1, "response_item", R"({"type":"local_shell_call","action":{"type":"exec","command":["bash","-lc","pwd"]}})"),
         "shell", {"pwd"}},
        {record(1, "response_item", QByteArray(R"({"type":"function_call","name":")") + QByteArray(70, 'n')
                                        + R"(","arguments":"{\"cmd\":\")" + QByteArray(600, 'c') + R"(\"}"})"),
         QString(60, u'n'), {QString(500, u'c')}},
    };
    for (const Case &c : cases) {
        const CodexHistory::Chat chat = chatOf({c.line});
        // Asserted before indexing, because entries()[0] on an empty list would be out of range.
        ASSERT_EQ(chat.entries().size(), 1) << c.line.toStdString();
        EXPECT_EQ(chat.entries()[0].tools, QStringList{c.tool}) << c.line.toStdString();
        EXPECT_EQ(chat.entries()[0].commands, c.commands) << c.line.toStdString();
    }
}

// scriptCommand looks through script text that isn't JSON for cmd, a colon and a double-quoted
// string, then decodes that string by JSON rules.
TEST(CodexRolloutRecords, ScriptCommandScansForTheFirstQuotedCmd)
{
    struct Case {
        QString input;
        std::optional<QString> command;
    };
    const QString huge(200000, u'x');
    // The scan needs no word boundary, so xcmd matches, and an occurrence without a colon is
    // passed over for the next one. An escaped \t is decoded to a tab, whereas a raw tab inside
    // the quotes gives no command.
    const Case cases[] = {
        {R"({cmd: "ls -la", timeout: 5})", "ls -la"},
        {R"({"cmd": "ls -la"})", std::nullopt},             // the quote after cmd is not a colon
        {"cmd\u3000:\t\"a\\tb\"", "a\tb"},                // Unicode white space around the colon
        {R"(xcmd:"first" cmd:"second")", "first"},
        {R"(cmd "no colon" cmd:"later")", "later"},
        {R"(cmd:"unterminated)", std::nullopt},
        {"cmd:\"line\\\nbreak\"", std::nullopt},           // a backslash never escapes a line break
        {R"(cmd:"bad \x escape")", std::nullopt},          // not a JSON string
        {"cmd:\"raw\ttab\"", std::nullopt},                // JSON forbids raw control characters
        {R"(nothing here)", std::nullopt},
        {"cmd:\"" + huge + "\"", huge},                    // no regular-expression stack to run out of
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodexHistory::scriptCommand(c.input), c.command) << c.input.left(60).toStdString();
}

// Follows one conversation through messages(): which records become messages, which join a
// neighbour and which vanish.
TEST(CodexRolloutRecords, MessagesMergeToolCallsAndKeepTheFirstOnes)
{
    using Role = ClaudeMessage::Role;
    const CodexHistory::Chat chat = chatOf({
        meta(0),
        record(1, "response_item", R"({"type":"message","role":"user","content":"ignored"})"),
        userMessage(1, "Run the tests"),
        functionCall(2, R"("{\"cmd\":\"npm test\"}")"),
        functionCall(3, R"("{\"cmd\":\"npm run lint\"}")"),
        reply(4, "All green."),
        record(5, "response_item", R"({"type":"local_shell_call","action":{"command":["ls"]}})"),
        reply(6, "  \n "),                                   // white space only: no entry
        record(7, "response_item", R"({"type":"message","role":"assistant","content":[{"text":"a"},"b",{"text":1},[{"text":"c"}]]})"),
        userMessage(8, ""),
        record(9, "response_item", R"({"type":"reasoning","summary":[]})"),
    });
    const QList<ClaudeMessage> messages = chat.messages(2000);
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], (ClaudeMessage{0, Role::user, "Run the tests", {}, {}, at(1), {}, std::nullopt}));
    // Two calls in a row with no reply before them share one message with empty text, dated by the
    // first call at minute 2.
    EXPECT_EQ(messages[1], (ClaudeMessage{1, Role::assistant, "", {"shell", "shell"}, {"npm test", "npm run lint"}, at(2), {}, std::nullopt}));
    // The reply opens a new message instead of filling the one before, and the ls call after it
    // joins this message without moving its date from minute 4 to 5.
    EXPECT_EQ(messages[2], (ClaudeMessage{2, Role::assistant, "All green.", {"shell"}, {"ls"}, at(4), {}, std::nullopt}));
    EXPECT_EQ(messages[3].text, "abc");
    // The limit keeps messages from the start of the chat, and zero gives an empty list.
    EXPECT_EQ(chat.messages(1).size(), 1);
    EXPECT_TRUE(chat.messages(0).isEmpty());

    // The two lengths sit on either side of the cut: 20001 characters become 20000 plus an
    // ellipsis, while exactly 20000 stay untouched. Two replies in a row also remain two messages.
    const CodexHistory::Chat longReply = chatOf({reply(1, QByteArray(20001, 'z')), reply(2, QByteArray(20000, 'y'))});
    EXPECT_EQ(longReply.messages(5)[0].text, QString(20000, u'z') + QStringLiteral("\u2026"));
    EXPECT_EQ(longReply.messages(5)[1].text, QString(20000, u'y'));
}
