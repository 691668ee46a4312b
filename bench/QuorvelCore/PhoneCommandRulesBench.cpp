// The rules for a command from the sync folder: deciding a send of the longest message (emoji
// and combining marks, the slow path of character counting and cleaning), and cleaning at one
// and ten times that size, whose times should grow tenfold, not more.
#include "QuorvelCore/Phone/PhoneCommandRules.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QDateTime commandRulesBenchNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QUuid commandRulesBenchProject = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QString commandRulesBenchSession = QStringLiteral("b0000000-0000-4000-8000-00000000000a");

// `characters` characters of family emoji, accented letters, flags, words and line breaks.
QString commandRulesBenchMessage(int characters)
{
    static const QStringList pieces = {QStringLiteral("👩‍👩‍👧"), QStringLiteral("e\u0301\u0323"), QStringLiteral("🇩🇪"),
        QStringLiteral("w"), QStringLiteral("\r\n"), QStringLiteral("\u200B")};
    QString text;
    for (int i = 0; i < characters; ++i)
        text += pieces[i % pieces.size()];
    return text;
}

void commandRulesBenchDecideSend(benchmark::State &state)
{
    const PhoneCommand command(QUuid::createUuid(), PhoneCommand::Action::send, commandRulesBenchProject,
        commandRulesBenchSession, commandRulesBenchMessage(int(PhoneCommand::maxTextLength)), std::nullopt,
        std::nullopt, commandRulesBenchNow);
    PhoneCommandRules::Context context;
    context.isAllowed = true;
    context.now = commandRulesBenchNow;
    context.projectIDs = {commandRulesBenchProject};
    for (int i = 0; i < 20; ++i) {
        context.claudes.append({QUuid::createUuid(), commandRulesBenchProject,
            i == 19 ? commandRulesBenchSession : QUuid::createUuid().toString(QUuid::WithoutBraces),
            ClaudeActivity::ready(), CodingAgent::claude});
    }
    for (auto _ : state) {
        PhoneCommandDecisionValue decision = PhoneCommandRules::decide(command, context);
        benchmark::DoNotOptimize(decision);
        if (!std::holds_alternative<PhoneCommandDecision::Send>(decision))
            state.SkipWithError("the send was refused");
    }
}
BENCHMARK(commandRulesBenchDecideSend)->Name("PhoneCommandRules/decideSend4000")->Unit(benchmark::kMicrosecond);

void commandRulesBenchCleaned(benchmark::State &state)
{
    const QString text = commandRulesBenchMessage(int(state.range(0)));
    for (auto _ : state) {
        QString result = PhoneCommandRules::cleaned(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(commandRulesBenchCleaned)
    ->Name("PhoneCommandRules/cleaned")
    ->Arg(4000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

} // namespace
