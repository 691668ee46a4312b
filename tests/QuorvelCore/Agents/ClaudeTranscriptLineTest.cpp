/*
 * Checks how one line of a transcript is read, from a cheap look at its bytes to the values taken
 * from the decoded entry. The byte tests only say whether a line might matter. The decoder then
 * accepts or rejects the line as a whole, and prompt() and date() work on an accepted entry,
 * returning nothing when it holds no usable value. Each row stands alone, with no state carried
 * between lines.
 */
#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

std::optional<ClaudeHistory::Entry> decode(const QString &line)
{
    return ClaudeHistory::decoder().decode(line.toUtf8());
}

} // namespace

TEST(ClaudeTranscriptLine, ByteTestsMatchOnlyTheCompactForm)
{
    struct Case {
        const char *line;
        bool conversation;
        bool answers;
    };
    // A user line that carries toolUseResult is a tool's output and not conversation, while an
    // assistant line with the same key still counts. The answers test needs both toolUseResult and
    // answers. One space after the colon is enough to miss a match.
    const Case cases[] = {
        {R"({"type":"assistant","message":{}})", true, false},
        {R"({"type":"user","message":{"content":"hi"}})", true, false},
        {R"({"type":"user","toolUseResult":{"stdout":"x"}})", false, false},
        {R"({"type":"user","toolUseResult":{"answers":{"Q":"A"}}})", false, true},
        {R"({"type":"assistant","toolUseResult":{}})", true, false},
        {R"({"type": "user","message":{}})", false, false},   // a space after the colon
        {R"({"type":"summary","summary":"x"})", false, false},
        {R"({"answers":{"Q":"A"}})", false, false},            // answers without a tool result
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClaudeHistory::mightBeConversation(QByteArray(c.line)), c.conversation) << c.line;
        EXPECT_EQ(ClaudeHistory::mightBeAnswers(QByteArray(c.line)), c.answers) << c.line;
    }
}

TEST(ClaudeTranscriptLine, StrictKeysFailTheLineLenientOnesNever)
{
    struct Case {
        const char *line;
        bool decodes;
    };
    // null counts as absent even for strict keys, so the second row decodes. A strict key of
    // another type fails the whole line, with no conversion: isSidechain as 1 is not read as true.
    // The invalid UTF-8 row uses an ordinary literal because a raw one would pass \xff on as four
    // plain characters.
    const Case cases[] = {
        {R"({"type":"user","isMeta":true,"origin":{"kind":"peer"}})", true},
        {R"({"type":null,"timestamp":null,"message":null,"origin":null})", true},
        {R"({"isMeta":"yes"})", false},
        {R"({"isSidechain":1})", false},
        {R"({"origin":"human"})", false},
        {R"({"origin":{"kind":7}})", false},
        {R"({"message":{"model":5}})", false},
        {R"({"message":[]})", false},
        {R"({"gitBranch":["main"]})", false},
        // Lenient: content, tool input and tool result.
        {R"({"message":{"content":42}})", true},
        {R"({"message":{"content":[{"type":"text","text":5}]}})", true},
        {R"({"message":{"content":[{"type":"tool_use","input":"ls"}]}})", true},
        {R"({"toolUseResult":"Error: failed"})", true},
        {R"({"toolUseResult":{"questions":"x","answers":[1]}})", true},
        {R"([1,2])", false},
        {R"({"type":"user")", false},
        {"{\"type\":\"us\xff\"}", false}, // invalid UTF-8
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClaudeHistory::decoder().decode(QByteArray(c.line)).has_value(), c.decodes) << c.line;
    }

    // One block without "type" spoils the array: no blocks, but the line decodes.
    const auto spoiled = decode(R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},{"text":"b"}]}})");
    ASSERT_TRUE(spoiled);
    EXPECT_TRUE(spoiled->blocks().isEmpty());
    // Tool input is lenient field by field: the numeric description is dropped while the command
    // beside it is kept.
    const auto input = decode(R"({"message":{"content":[{"type":"tool_use","name":"Bash","input":{"command":"ls","description":3}}]}})");
    ASSERT_TRUE(input);
    ASSERT_EQ(input->blocks().size(), 1);
    EXPECT_EQ(input->blocks().first().input, (ClaudeHistory::Entry::ToolInput{"ls", std::nullopt}));
}

TEST(ClaudeTranscriptLine, PromptFollowsTheUsersTextOnly)
{
    const QString long20000(20000, u'x');
    struct Case {
        QString line;
        std::optional<QString> prompt;
    };
    // Text is trimmed, and text blocks are joined by a newline with images skipped. A slash
    // command is reduced to its name, and an unclosed command-name gives no prompt. An origin must
    // be human or have no kind. 20001 characters become the first 20000, a newline and an
    // ellipsis. In the last row 19999 letters plus an accented e make exactly 20000, so nothing is
    // cut although the text has 20001 UTF-16 units.
    const Case cases[] = {
        {R"({"type":"user","message":{"content":"  Fix the build\n"}})", "Fix the build"},
        {R"({"type":"user","message":{"content":[{"type":"text","text":"one"},{"type":"image"},{"type":"text","text":"two"}]}})",
         "one\ntwo"},
        {R"({"type":"user","message":{"content":"<command-name>/compact</command-name>\n<command-message>compact</command-message><command-args></command-args>"}})",
         "/compact"},
        {R"({"type":"user","message":{"content":"<command-name><x>"}})", std::nullopt},
        {R"({"type":"user","message":{"content":"<local-command-stdout>done</local-command-stdout>"}})", std::nullopt},
        {R"({"type":"user","isMeta":true,"message":{"content":"Caveat"}})", std::nullopt},
        {R"({"type":"user","isSidechain":true,"message":{"content":"sub task"}})", std::nullopt},
        {R"({"type":"user","origin":{"kind":"peer","body":"hi"},"message":{"content":"hi"}})", std::nullopt},
        {R"({"type":"user","origin":{"kind":"human"},"message":{"content":"typed"}})", "typed"},
        {R"({"type":"user","origin":{},"message":{"content":"typed"}})", "typed"},
        {R"({"type":"assistant","message":{"content":"not a prompt"}})", std::nullopt},
        {R"({"type":"user","message":{"content":"   "}})", std::nullopt},
        {R"({"type":"user"})", std::nullopt},
        {QStringLiteral(R"({"type":"user","message":{"content":"%1"}})").arg(long20000), long20000},
        {QStringLiteral(R"({"type":"user","message":{"content":"%1y"}})").arg(long20000),
         long20000 + QStringLiteral("\n\u2026")},
        // A character of several code points counts once.
        {QStringLiteral(R"({"type":"user","message":{"content":"%1e\u0301"}})").arg(QString(19999, u'x')),
         QString(19999, u'x') + QStringLiteral("e\u0301")},
    };
    for (const Case &c : cases) {
        const auto entry = decode(c.line);
        // Shortened because some lines hold over 20000 characters and would flood the failure
        // output.
        ASSERT_TRUE(entry) << c.line.left(200).toStdString();
        EXPECT_EQ(entry->prompt(), c.prompt) << c.line.left(200).toStdString();
    }
}

TEST(ClaudeTranscriptLine, DateReadsWithAndWithoutFraction)
{
    // The timestamp is parsed in date() and not while decoding, so text such as "yesterday" leaves
    // the line decodable and costs only the date.
    const auto at = [](const char *timestamp) {
        return decode(QStringLiteral(R"({"timestamp":"%1"})").arg(QLatin1String(timestamp)))->date();
    };
    EXPECT_EQ(at("2025-06-01T12:00:00.123Z"), QDateTime(QDate(2025, 6, 1), QTime(12, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(at("2025-06-01T12:00:00Z"), QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(at(""), std::nullopt);
    EXPECT_EQ(at("yesterday"), std::nullopt);
    EXPECT_EQ(decode("{}")->date(), std::nullopt);
}
