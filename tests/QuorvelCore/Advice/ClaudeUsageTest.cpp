#include "QuorvelCore/Advice/ClaudeUsage.h"

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "support/ClaudeStandIn.h"
#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Limit = ClaudeUsage::Limit;

// Handed to parse() and expected back unchanged as the last field of the result, so comparisons
// don't depend on the clock.
const QDateTime usageCheckedAt(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

QDateTime utc(int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 6, 1), QTime(hour, minute), Qt::UTC);
}

// A control response line around the usage object P.
QByteArray usageLine(const QByteArray &usage)
{
    // The usage text is pasted in unescaped and the two braces close "response" and the outer
    // object. A truncated usage text therefore spoils the whole line, which the cut-line case
    // relies on.
    return R"({"type":"control_response","response":{"subtype":"success","request_id":"quorvel-usage","response":)"
        + usage + "}}";
}

// P with the two windows given as JSON texts.
QByteArray usageWithWindows(const QByteArray &fiveHour, const QByteArray &sevenDay, const QByteArray &plan = R"("max")")
{
    // Each argument must be a complete JSON text: a window may be "null", and a plan that is a
    // string brings its own quotes, as the default does.
    return usageLine(R"({"subscription_type":)" + plan + R"(,"rate_limits_available":true,"rate_limits":{"five_hour":)"
        + fiveHour + R"(,"seven_day":)" + sevenDay + "}}");
}

TEST(ClaudeUsage, RequestIsOneControlLine)
{
    // The closing newline belongs to the request. The parse cases append a response straight after
    // request() and need it to start on a line of its own.
    EXPECT_EQ(ClaudeUsage::request(),
        QByteArray(R"({"type":"control_request","request_id":"quorvel-usage","request":{"subtype":"get_usage"}})"
                   "\n"));
}

TEST(ClaudeUsage, ParseReadsTheFirstControlResponse)
{
    using Outcome = Expected<ClaudeUsage, ClaudeCLIError>;
    // The five_hour window is expected as the first limit and seven_day as the second. A missing
    // window or plan is std::nullopt, which differs from a limit of 0 or an empty plan.
    const auto usage
        = [](std::optional<Limit> session, std::optional<Limit> week, std::optional<QString> plan = QString("max")) {
              return Outcome(ClaudeUsage {session, week, plan, usageCheckedAt});
          };
    const auto error = [](ClaudeCLIError e) { return Outcome(unexpected(e)); };
    const QByteArray bothWindows = usageWithWindows(R"({"utilization":42.5,"resets_at":"2025-06-01T14:00:00.123456Z"})",
        R"({"utilization":0.4,"resets_at":"2025-06-03T09:30:00+02:00"})");
    // 42.5 rounds up to 43 and 0.4 down to 0. The fraction of the first reset is dropped, and
    // 09:30 at +02:00 becomes 07:30 UTC.
    const Outcome both = usage(Limit {43, utc(14)}, Limit {0, QDateTime(QDate(2025, 6, 3), QTime(7, 30), Qt::UTC)});
    const QString unreadUsage = "Claude Code couldn’t read your usage.";
    // Valid JSON that lacks the text "quorvel-usage", so it can stand for unrelated output around
    // a response or for output with no response at all.
    const QByteArray otherEvent = R"({"type":"system","subtype":"init","session_id":"x"})";

    // Values out of range are clamped, not refused: -3 gives 0, while 250 and 99.5 give 100. A
    // plan of 50 characters keeps 40. An unreadable reset time loses just the time, but a
    // percentage sent as a string loses its window, and with neither window left the result is
    // noLimits. An answer with no usable response line is unreadableAnswer instead.
    const struct {
        const char *name;
        QByteArray output;
        Outcome expected;
    } cases[] = {
        {"the recorded logged-out answer", test::testFile("QuorvelCore/Advice/fixtures/usage-logged-out.jsonl"),
            error(ClaudeCLIError::noLimits())},
        {"both windows among other events", otherEvent + "\n\n" + bothWindows + "\n" + otherEvent + "\n", both},
        {"a cut candidate line, then the response", usageLine("{\"rate_limits_avail") + "\n" + bothWindows, both},
        {"an echo of the request is passed over", ClaudeUsage::request() + bothWindows, both},
        {"a line with the id that is not an object", "[\"quorvel-usage\"]\n" + bothWindows, both},
        {"a response that is no object is passed over",
            R"({"type":"control_response","response":"quorvel-usage"})"
            "\n" + bothWindows,
            both},
        {"the first response decides even when it fails",
            R"({"type":"control_response","response":{"subtype":"error","request_id":"quorvel-usage","error":"Busy"}})"
            "\n" + bothWindows,
            error(ClaudeCLIError::failed("Busy"))},
        {"a failure's text is cut to 200 characters",
            R"({"type":"control_response","response":{"subtype":"error","request_id":"quorvel-usage","error":")"
                + QByteArray(300, 'e') + "\"}}",
            error(ClaudeCLIError::failed(QString(200, u'e')))},
        {"a failure without a text",
            R"({"type":"control_response","response":{"subtype":"error","request_id":"quorvel-usage","error":7}})",
            error(ClaudeCLIError::failed(unreadUsage))},
        {"success without a usage object",
            R"({"type":"control_response","response":{"subtype":"success","request_id":"quorvel-usage","response":[]}})",
            error(ClaudeCLIError::failed(unreadUsage))},
        {"windows while limits are not available",
            usageLine(R"({"rate_limits_available":false,"rate_limits":{"five_hour":{"utilization":3}}})"),
            error(ClaudeCLIError::noLimits())},
        {"availability that is not the Boolean true",
            usageLine(R"({"rate_limits_available":"true","rate_limits":{"five_hour":{"utilization":3}}})"),
            error(ClaudeCLIError::noLimits())},
        {"no window readable", usageWithWindows(R"({"utilization":"42"})", "{}"), error(ClaudeCLIError::noLimits())},
        {"only the week", usageWithWindows("null", R"({"utilization":250})"), usage(std::nullopt, Limit {100, {}})},
        {"below zero, a half at the top, an unreadable reset",
            usageWithWindows(R"({"utilization":-3})", R"({"utilization":99.5,"resets_at":"next week"})"),
            usage(Limit {0, {}}, Limit {100, {}})},
        {"a plan of 50 characters", usageWithWindows(R"({"utilization":1})", "null", "\"" + QByteArray(50, 'p') + "\""),
            usage(Limit {1, {}}, std::nullopt, QString(40, u'p'))},
        {"a plan that is a number", usageWithWindows(R"({"utilization":1})", "null", "5"),
            usage(Limit {1, {}}, std::nullopt, std::nullopt)},
        {"an empty plan stays empty", usageWithWindows(R"({"utilization":1})", "null", R"("")"),
            usage(Limit {1, {}}, std::nullopt, QString(""))},
        {"empty output", "", error(ClaudeCLIError::unreadableAnswer())},
        {"output without the id", otherEvent + "\nError: something\n", error(ClaudeCLIError::unreadableAnswer())},
        {"the id only in lines that are passed over", ClaudeUsage::request() + "quorvel-usage\n",
            error(ClaudeCLIError::unreadableAnswer())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ClaudeUsage::parse(c.output, usageCheckedAt);
        // Stops the test on a mismatch, because the lines below read the value or the error of
        // both sides and that is valid only when both hold the same kind.
        ASSERT_EQ(parsed.hasValue(), c.expected.hasValue()) << (parsed ? "" : qPrintable(parsed.error().message()));
        if (parsed)
            EXPECT_TRUE(*parsed == *c.expected);
        else
            EXPECT_EQ(parsed.error(), c.expected.error()) << qPrintable(parsed.error().text);
    }
}

TEST(ClaudeUsage, ResetTimesNeedAZoneAndLoseTheirFraction)
{
    // An offset is converted, with or without its colon: 16:30:00.5+0200 is 14:30 UTC. A time
    // without a zone gives nothing; it is not taken as local time.
    EXPECT_EQ(ClaudeUsage::date("2025-06-01T14:00:00.123456Z"), utc(14));
    EXPECT_EQ(ClaudeUsage::date("2025-06-01T16:00:00+02:00"), utc(14));
    EXPECT_EQ(ClaudeUsage::date("2025-06-01T16:30:00.5+0200"), utc(14, 30));
    EXPECT_EQ(ClaudeUsage::date("2025-06-01T14:00:00"), std::nullopt);
    EXPECT_EQ(ClaudeUsage::date("2025-06-01"), std::nullopt);
    EXPECT_EQ(ClaudeUsage::date("tomorrow"), std::nullopt);
}

TEST(ClaudeUsage, UsageSendsTheRequestToClaudeInThePrivateFolder)
{
    test::TempDir dir;
    // The run folder expected at the end lies under this data folder. The temporary folder is
    // declared first, so it is destroyed after everything that uses it.
    test::EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.filePath("data"));
    const QString home = dir.mkdir("home");
    test::ClaudeStandIn claude(home + "/.local/bin/claude");
    // A response counts whatever the exit status.
    claude.answer(usageWithWindows(R"({"utilization":12})", "null") + "\n", 1, "warning\n");
    // The client is given the home folder, not the path of the executable, and has to find
    // .local/bin/claude itself. The predicate refuses paths outside the temporary folder, so a
    // Claude installed on the machine can't be run by the test.
    const ClaudeCLI cli(std::make_shared<SystemProcessRunner>(), home,
        [&](const QString &path) { return path.startsWith(dir.path()) && ClaudeCLI::isExecutableFile(path); });

    const auto usage = cli.usage(usageCheckedAt);

    ASSERT_TRUE(usage) << qPrintable(usage.error().message());
    // The answer has no resets_at, so the limit of 12 carries no reset time, and the null week
    // stays absent.
    EXPECT_EQ(*usage, (ClaudeUsage {Limit {12, {}}, std::nullopt, QString("max"), usageCheckedAt}));
    const auto run = claude.lastRun();
    ASSERT_TRUE(run);
    // Compared as a whole list, so an added, missing or reordered argument fails here.
    EXPECT_EQ(run->arguments,
        QStringList({"--input-format", "stream-json", "--output-format", "stream-json", "--verbose", "--tools", "",
            "--strict-mcp-config", "--no-session-persistence"}));
    EXPECT_EQ(run->input, ClaudeUsage::request());
    // canonicalFilePath() resolves symbolic links, and gives an empty text for a folder that
    // doesn't exist, so the folder must still be there after the run.
    EXPECT_EQ(run->folder, QFileInfo(dir.filePath("data/claude-run")).canonicalFilePath());
}

} // namespace
} // namespace quorvel
