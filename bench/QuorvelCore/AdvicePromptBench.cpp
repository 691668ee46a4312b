// The two Claude prompts over many busy projects, each at the prompts' caps: 400 characters
// of description, 12 technologies, 40 done and 15 planned tasks for ideas, 15 Now, 15 Next
// and 15 blocked tasks for the schedule, every task 200 characters long (about 12 KB and
// 9 KB of prompt per project).
#include "QuorvelCore/Advice/SmartSchedule.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Repeats filler until the text is long enough, then cuts it to exactly `length` UTF-16 units. The
// number stands near the front, so it survives the cut and keeps texts with one stem distinct. The
// two accented letters take two bytes each in UTF-8, so 200 characters make 202 bytes, or more if
// the stem has accents too.
QString advicePromptText(const QString &stem, int number, qsizetype length)
{
    QString text = stem + QString::number(number) + QStringLiteral(" r\u00E9sum\u00E9 ");
    while (text.size() < length)
        text += QStringLiteral("and more words ");
    return text.left(length);
}

// Numbers start at 0 in every list, so tasks differ within a list but repeat from one project to
// the next.
QStringList advicePromptTasks(const QString &stem, int count)
{
    QStringList tasks;
    for (int i = 0; i < count; ++i)
        tasks.append(advicePromptText(stem, i, 200));
    return tasks;
}

// Every list is longer than its cap, so that the cutting is measured as well: 600 characters of
// description against 400, 13 technologies against 12, 20 tasks a section against 15, and 50 done
// tasks against 40.
QList<ProjectBrief> advicePromptBriefs(qsizetype count)
{
    QList<ProjectBrief> briefs;
    for (qsizetype i = 0; i < count; ++i) {
        ProjectBrief brief;
        brief.projectID = QUuid::createUuid();
        brief.name = QStringLiteral("Project ") + QString::number(i);
        brief.priority = QuorvelFile::Priority::high;
        brief.version = QStringLiteral("2.1.0");
        brief.description = advicePromptText(QStringLiteral("About\n"), int(i), 600);
        for (int t = 0; t < 13; ++t)
            brief.technologies.append(QStringLiteral("Tech") + QString::number(t));
        brief.now = advicePromptTasks(QStringLiteral("Now task "), 20);
        brief.next = advicePromptTasks(QStringLiteral("Next task "), 20);
        brief.blocked = advicePromptTasks(QStringLiteral("Waiting on review "), 20);
        brief.done = advicePromptTasks(QStringLiteral("Done task "), 50);
        brief.lastCommit = QDateTime(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC);
        brief.uncommittedFiles = 3;
        brief.unpushedCommits = 2;
        briefs.append(brief);
    }
    return briefs;
}

void NewProjectIdeasPrompt(benchmark::State &state)
{
    // Briefs and saved ideas are made before the loop; the time is that of composing the prompt
    // alone.
    const QList<ProjectBrief> briefs = advicePromptBriefs(state.range(0));
    const QStringList saved = advicePromptTasks(QStringLiteral("Saved idea "), 50);
    for (auto _ : state) {
        const QString prompt = ClaudeAdvice::newProjectIdeasPrompt(briefs, saved);
        benchmark::DoNotOptimize(prompt.data());
    }
    // Built once more outside the timed loop, to measure its size. The conversion to UTF-8
    // matters, as the size of a QString counts UTF-16 units and not bytes.
    state.counters["prompt_bytes"] = double(ClaudeAdvice::newProjectIdeasPrompt(briefs, saved).toUtf8().size());
    state.SetComplexityN(state.range(0));
}

void SchedulePrompt(benchmark::State &state)
{
    const ClaudeAdvice::FocusSelection selection{advicePromptBriefs(state.range(0)), {}};
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    for (auto _ : state) {
        const ClaudeAdvice::SchedulePrompt prompt = ClaudeAdvice::schedulePrompt(selection, now);
        // Using the task count keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(prompt.tasks.size());
    }
    state.counters["prompt_bytes"] = double(ClaudeAdvice::schedulePrompt(selection, now).prompt.toUtf8().size());
    state.SetComplexityN(state.range(0));
}

// One Smart Schedule round: the prompt over the projects, then a full answer (3 today, 10
// this week, 3 reasons each) read back into a plan against the prompt's numbered tasks.
void SchedulePromptAndAnswer(benchmark::State &state)
{
    const ClaudeAdvice::FocusSelection selection{advicePromptBriefs(state.range(0)), {}};
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    // Writes one entry of the answer: pick(98) gives the task "T98" with three reasons.
    const auto pick = [](int number) {
        return QByteArray(R"({"task":"T)") + QByteArray::number(number)
            + R"(","reasons":["Unblocks the release","Small and ready","Asked for twice this week"]})";
    };
    QByteArray answer = R"({"today":[)";
    // Picks T1, T98 and T195 for today, then T500 to T977 in steps of 53 for the week, with a
    // comma before each entry but the first. The 13 numbers are distinct, and the prompt must have
    // at least 977 tasks; 100 projects with up to 45 each leave ample room.
    for (int i = 0; i < 3; ++i)
        answer += (i ? "," : "") + pick(1 + i * 97);
    answer += R"(],"week":[)";
    for (int i = 0; i < 10; ++i)
        answer += (i ? "," : "") + pick(500 + i * 53);
    answer += "]}";
    for (auto _ : state) {
        const ClaudeAdvice::SchedulePrompt prompt = ClaudeAdvice::schedulePrompt(selection, now);
        // The answer is read against the tasks of the prompt made in the same iteration, since its
        // numbers have a meaning only there.
        const auto plan = ClaudeAdvice::plan(answer, prompt.tasks);
        // Without this check, an answer that was rejected or read in part would pass for a fast
        // result.
        if (!plan || plan->today.size() != 3 || plan->week.size() != 10)
            state.SkipWithError("the answer was not read");
        benchmark::DoNotOptimize(plan);
    }
}

} // namespace

BENCHMARK(SchedulePromptAndAnswer)->Arg(100)->Unit(benchmark::kMillisecond);
// Two sizes ten times apart let the linear fit show whether the cost grows in step with the number
// of projects.
BENCHMARK(NewProjectIdeasPrompt)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(SchedulePrompt)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
