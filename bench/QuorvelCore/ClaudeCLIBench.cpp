// Reading Claude Code's output: the plan-limit response at the end of a long stream of other
// events, and a large structured answer.
#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Advice/ClaudeUsage.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// About 20 MB of other stream events, then the response line.
const QByteArray &claudeUsageStream()
{
    // Built once and shared, since the library may call a benchmark function several times while
    // it settles the number of iterations.
    static const QByteArray stream = [] {
        QByteArray bytes;
        // Leaves 1 MiB beyond the loop's limit for the last event and the response, so the array
        // does not have to grow.
        bytes.reserve(21 * 1024 * 1024);
        const QByteArray text(400, 'w');
        for (int n = 0; bytes.size() < 20 * 1024 * 1024; ++n) {
            bytes += R"({"type":"assistant","session_id":"4efa5049-663c-4cf2-a679-bbf4c07274f7","message":{"id":"msg_)"
                + QByteArray::number(n) + R"(","role":"assistant","content":[{"type":"text","text":")" + text
                + R"("}]},"usage":{"input_tokens":12,"output_tokens":340}})"
                  "\n";
        }
        // The response comes last, with the whole 20 MiB in front of it. Its two limits differ in
        // form: a fractional percentage with a UTC time in microseconds, and a whole one with a
        // +02:00 offset.
        bytes
            += R"({"type":"control_response","response":{"subtype":"success","request_id":"quorvel-usage","response":{"subscription_type":"max","rate_limits_available":true,"rate_limits":{"five_hour":{"utilization":42.5,"resets_at":"2025-06-01T14:00:00.123456Z"},"seven_day":{"utilization":7,"resets_at":"2025-06-03T09:30:00+02:00"}}}}})"
               "\n";
        return bytes;
    }();
    return stream;
}

// A 2 MB `claude -p` output: a week's plan with long reasons, and the same as prose.
ProcessResult largeStructuredResult()
{
    QByteArray items;
    // An item takes about 275 bytes with its comma, so 1 MiB holds about 3,800 of them.
    for (int n = 0; items.size() < 1024 * 1024; ++n) {
        if (n > 0)
            items += ',';
        items += R"({"task":"T)" + QByteArray::number(n) + R"(","reasons":[")" + QByteArray(120, 'r') + R"(",")"
            + QByteArray(120, 's') + R"("]})";
    }
    const QByteArray plan = R"({"today":[],"week":[)" + items + "]}";
    QByteArray escaped = plan;
    // Escaping the quotes is enough to embed the plan in a JSON string, because it holds no
    // backslashes or line breaks.
    escaped.replace('"', "\\\"");
    ProcessResult result;
    // The plan appears twice, escaped in the prose and plain as the structured output, which gives
    // about 2.1 MB.
    result.standardOutput = R"({"type":"result","subtype":"success","is_error":false,"result":"Here is the plan: )"
        + escaped + R"(","structured_output":)" + plan + "}";
    return result;
}

void ClaudeUsageParseAfterOtherEvents(benchmark::State &state)
{
    const QByteArray &stream = claudeUsageStream();
    // Taken once before the loop, so reading the clock is not timed and each pass parses against
    // the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        auto usage = ClaudeUsage::parse(stream, now);
        if (!usage)
            state.SkipWithError("no usage");
        benchmark::DoNotOptimize(usage);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(ClaudeUsageParseAfterOtherEvents)->Unit(benchmark::kMillisecond);

void ClaudeStructuredAnswerOf2MB(benchmark::State &state)
{
    // Building the answer stays outside the timed loop.
    const ProcessResult result = largeStructuredResult();
    for (auto _ : state) {
        auto answer = ClaudeCLI::structuredAnswer(result);
        if (!answer)
            state.SkipWithError("no answer");
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * result.standardOutput.size());
    // Reports the exact input size, which the name only rounds.
    state.counters["bytes"] = double(result.standardOutput.size());
}
BENCHMARK(ClaudeStructuredAnswerOf2MB)->Unit(benchmark::kMillisecond);

} // namespace
