/*
 * Checks how a JSONL transcript is read into chat messages, and how those messages are searched,
 * summed up and exported as Markdown. Most reading tests build lines with the transcript fixtures,
 * write them to a temporary file and pass it through ClaudeHistory::conversation, so parsing,
 * merging and cutting are tested together. The later tests build ClaudeMessage values directly and
 * need no file.
 */
#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/TranscriptFixtures.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;
namespace t = quorvel::test::transcript;

namespace {

const QString at = QStringLiteral("2025-06-01T10:00:00.000Z");

// Goes through a real file because conversation takes a session with a file URL. A failed read is
// recorded as a test failure and then gives an empty list, so the caller can go on without
// touching a missing value.
QList<ClaudeMessage> read(const QByteArray &bytes, qint64 limit = 2000)
{
    const test::TempDir dir;
    ClaudeSession session;
    session.fileURL = dir.write("chat.jsonl", bytes);
    const auto messages = ClaudeHistory::conversation(session, limit);
    EXPECT_TRUE(messages);
    return messages.valueOr(QList<ClaudeMessage>());
}

// The date is the same instant as the `at` string above; change both together, or the whole-value
// compares fail.
ClaudeMessage message(qint64 id, ClaudeMessage::Role role, const QString &text, QStringList tools = {},
                      QStringList commands = {})
{
    return {id, role, text, tools, commands, QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC), {}, std::nullopt};
}

// A tool result line whose toolUseResult holds questions and answers. The order of the questions
// has to come from their array, since a QJsonObject keeps its keys sorted and not as inserted.
QJsonObject answersLine(const QJsonArray &questions, const QJsonObject &answers)
{
    return {{"type", "user"},
            {"timestamp", at},
            {"message", QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "tool_result"}}}}}},
            {"toolUseResult", QJsonObject{{"questions", questions}, {"answers", answers}}}};
}

// An undefined name leaves the key out of the origin, which is how a sender without a name is
// tested.
QJsonObject peer(const QJsonValue &name, const QString &body)
{
    QJsonObject origin{{"kind", "peer"}, {"body", body}};
    if (!name.isUndefined())
        origin.insert("name", name);
    return {{"type", "user"}, {"timestamp", at}, {"origin", origin}, {"message", QJsonObject{{"content", body}}}};
}

} // namespace

TEST(ClaudeConversation, PromptsRepliesToolsAndAnswersBecomeMessages)
{
    using Role = ClaudeMessage::Role;
    const QList<ClaudeMessage> messages = read(t::lines({
        t::user("Fix it", at),
        t::assistant({t::bash("make")}, at),                          // only tools right after a prompt
        t::assistant({t::textBlock("Looking."), t::textBlock("Found it.")}, at),
        t::assistant({t::bash("  make test \n"), t::tool("Edit")}, at), // merged into the text message
        t::assistant({{QJsonObject{{"type", "thinking"}, {"thinking", "hmm"}}}}, at), // adds nothing
        t::toolResult("lots of output", at),
        answersLine({QJsonObject{{"question", "A"}}, QJsonObject{{"question", "B"}}, QJsonObject{{"question", "Z"}}},
                    {{"C", "c"}, {"B", "b"}, {"A", "a"}}),
        peer(QJsonValue::Undefined, "  hello from over there \n"),
        peer("reviewer", "   "),                                      // a blank body adds nothing
        QJsonObject{{"type", "assistant"}, {"timestamp", at}, {"message", QJsonObject{{"content", "plain text reply"}}}},
        QJsonObject{{"type", "assistant"}, {"isSidechain", true}, {"timestamp", at},
                    {"message", QJsonObject{{"content", "side chain"}}}},
    }));
    // Questions come in the order asked, A then B. Z has no answer and is dropped; C was answered
    // but is not among the questions, so it follows at the end.
    ClaudeMessage answers = message(5, Role::user, {});
    answers.answers = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
    ClaudeMessage other = message(6, Role::otherSession, "hello from over there");
    // With no name in the origin the sender falls back to this text, and the body loses its outer
    // white space.
    other.sender = "another session";
    const QList<ClaudeMessage> expected = {
        message(0, Role::user, "Fix it"),
        message(1, Role::assistant, {}, {"Bash"}, {"make"}),
        message(2, Role::assistant, "Looking.\n\nFound it.", {"Bash", "Edit"}, {"make test"}),
        answers,
        other,
        message(7, Role::assistant, "plain text reply"),
    };
    // Ids follow the list; the merged tools did not take one.
    ASSERT_EQ(messages.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The ids written in the expected list jump from 2 to 5. Replacing them by the position
        // demands ids 0 to 5 without a gap.
        ClaudeMessage want = expected[i];
        want.id = i;
        EXPECT_EQ(messages[i], want) << i;
    }
}

TEST(ClaudeConversation, LimitsAndCuts)
{
    // The limit keeps the first messages; later tool records are not merged into the last.
    const QByteArray chat = t::lines({t::user("one", at), t::assistant({t::textBlock("two")}, at),
                                      t::assistant({t::bash("late")}, at), t::user("three", at)});
    const QList<ClaudeMessage> two = read(chat, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[1].commands.isEmpty());
    // Zero and negative limits both give an empty list, not an unlimited one or a failure.
    EXPECT_TRUE(read(chat, 0).isEmpty());
    EXPECT_TRUE(read(chat, -1).isEmpty());
    EXPECT_TRUE(read("\n\n\n").isEmpty());

    // 25 answers keep 20; long questions and answers are cut without an ellipsis.
    QJsonObject many;
    // The two-digit numbers make the sorted key order equal to the counting order, so Q00 is the
    // first of these keys.
    for (int i = 0; i < 25; ++i)
        many.insert(QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0')), QString(2100, u'a'));
    // The listed question comes first although "q" sorts after "Q". It must be matched by its full
    // 600 characters and cut to 500 afterwards, or its answer would not be found. Q00 to Q18 then
    // fill the other 19 places.
    many.insert(QString(600, u'q'), "x");
    const QList<ClaudeMessage> answered = read(t::lines({answersLine({QJsonObject{{"question", QString(600, u'q')}}}, many)}));
    ASSERT_EQ(answered.size(), 1);
    ASSERT_EQ(answered[0].answers.size(), 20);
    EXPECT_EQ(answered[0].answers[0].question, QString(500, u'q'));
    EXPECT_EQ(answered[0].answers[1].question, "Q00");
    EXPECT_EQ(answered[0].answers[1].answer, QString(2000, u'a'));

    // Agent text over 20,000 characters and a 501-character command.
    const QList<ClaudeMessage> cut =
        read(t::lines({t::assistant({t::textBlock(QString(20001, u'z')), t::bash(QString(501, u'c'))}, at)}));
    ASSERT_EQ(cut.size(), 1);
    // Cut text gets its ellipsis on a line of its own, while a cut command gets it directly after
    // the 500th character.
    EXPECT_EQ(cut[0].text, QString(20000, u'z') + QStringLiteral("\n\u2026"));
    EXPECT_EQ(cut[0].commands, QStringList{QString(500, u'c') + QStringLiteral("\u2026")});
}

TEST(ClaudeConversation, AnUnreadableTranscriptFails)
{
    const test::TempDir dir;
    ClaudeSession session;
    session.fileURL = dir.filePath("gone.jsonl");
    // A missing file and a folder are failures, unlike a readable transcript without messages,
    // which gives an empty list.
    EXPECT_FALSE(ClaudeHistory::conversation(session, 10));
    session.fileURL = dir.mkdir("folder.jsonl");
    EXPECT_FALSE(ClaudeHistory::conversation(session, 10));
}

TEST(ClaudeConversation, ToolCountsSearchAndShownText)
{
    EXPECT_EQ(ClaudeMessage::toolCounts({"Read", "Bash", "Read", "Edit"}), QStringLiteral("Read \u00D72, Bash, Edit"));
    EXPECT_EQ(ClaudeMessage::toolCounts({}), std::nullopt);
    ClaudeMessage quiet;
    EXPECT_EQ(quiet.toolSummary(), std::nullopt);
    quiet.tools = {"Grep"};
    EXPECT_EQ(quiet.toolSummary(), "Used Grep");

    // Strong marks and the link's address go, the link's label stays, and the double space is not
    // collapsed.
    EXPECT_EQ(ClaudeMessage::shownText("Run **npm test** and [see](https://x.io)  now"), "Run npm test and see  now");

    // Two words across strong marks match an agent message through its shown text only.
    ClaudeMessage agent;
    agent.role = ClaudeMessage::Role::assistant;
    agent.text = "The **build** passes";
    // Same text, other role: a prompt is searched as typed, so the marks between "build" and
    // "passes" keep the phrase from matching.
    ClaudeMessage user = agent;
    user.role = ClaudeMessage::Role::user;
    EXPECT_TRUE(agent.contains("build passes"));
    EXPECT_FALSE(user.contains("build passes"));
    // A blank query finds nothing, rather than everything.
    EXPECT_FALSE(agent.contains("   "));
    // Commands and the sender are searched as well. Case and diacritics are ignored, so "GIT
    // STATUS" finds this command, and white space around the query is dropped.
    agent.commands = {"git st\u00E4tus"};
    agent.sender = "Reviewer";
    EXPECT_TRUE(agent.contains("GIT STATUS"));
    EXPECT_TRUE(agent.contains(" reviewer\n"));
}

TEST(ClaudeConversation, MarkdownExport)
{
    using Role = ClaudeMessage::Role;
    ClaudeMessage answers{1, Role::user, {}, {}, {}, std::nullopt, {{"Which?", "This"}, {"Why?", "Because"}}, std::nullopt};
    ClaudeMessage other{3, Role::otherSession, "ping", {}, {}, std::nullopt, {}, std::nullopt};
    ClaudeMessage named = other;
    named.sender = "Build bot";
    const QList<ClaudeMessage> messages = {
        {0, Role::user, "# Not a heading of ours\n```x```", {}, {}, std::nullopt, {}, std::nullopt},
        answers,
        {2, Role::assistant, {}, {"Read", "Read"}, {"echo ```", "ls"}, std::nullopt, {}, std::nullopt},
        other,
        named,
    };
    // The line feed in the title becomes a space to keep the heading on one line, while message
    // text is copied unchanged. The command with three backticks needs a fence of four. Blocks are
    // parted by one blank line, and the text ends in a single line feed.
    EXPECT_EQ(ClaudeHistory::markdown("Fix\nthe build", messages, CodingAgent::codex),
              "# Fix the build\n\n"
              "## You\n\n# Not a heading of ours\n```x```\n\n"
              "## Your answers\n\n**Which?**\n\nThis\n\n**Why?**\n\nBecause\n\n"
              "## Codex\n\n_Used Read \u00D72_\n\n````sh\n$ echo ```\n$ ls\n````\n\n"
              "## Message from another session\n\nping\n\n"
              "## Message from Build bot\n\nping\n");
    EXPECT_EQ(ClaudeHistory::markdown("", {}, CodingAgent::claude), "# \n");

    // The fence is one backtick longer than the longest run in the text, but at least three: a run
    // of 2 gives 3, a run of 3 gives 4, and runs of 5 and 2 give 6.
    EXPECT_EQ(ClaudeHistory::codeFence("plain"), "```");
    EXPECT_EQ(ClaudeHistory::codeFence("a `` b"), "```");
    EXPECT_EQ(ClaudeHistory::codeFence("```"), "````");
    EXPECT_EQ(ClaudeHistory::codeFence("x ````` y ``"), "``````");
}
