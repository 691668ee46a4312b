// The next steps of one busy project, as a Today card or the dashboard asks for them at
// every drawing: a QUORVEL.md of 10 or 100 open tasks of 200 characters in each of Now,
// Next and Blocked, a scan with 1,000 open items and 500 code notes, changed files, ahead
// and behind counts, a recent session with its last prompt, a failed CI run and 30 pull
// requests. The cost should not grow with the sections, of which only the first few
// tasks become suggestions.
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Today/NextSteps.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

struct NextStepsProject {
    QuorvelFile file;
    GitSnapshot git;
    ClaudeSession session;
    GitHubActivity gitHub;
    ProjectInsights insights;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
};

QString nextStepsTaskText(const QString &stem, qsizetype number)
{
    QString text = stem + QString::number(number) + u' ';
    while (text.size() < QuorvelFile::maxItemLength)
        text += QStringLiteral("and more words ");
    return text.left(QuorvelFile::maxItemLength);
}

NextStepsProject nextStepsProject(qsizetype itemsPerSection)
{
    NextStepsProject project;
    QString text = QStringLiteral("# App\n");
    for (const char *section : {"Now", "Next", "Blocked"}) {
        text += QStringLiteral("## ") + QLatin1String(section) + u'\n';
        for (qsizetype index = 0; index < itemsPerSection; ++index)
            text += QStringLiteral("- [ ] ") + nextStepsTaskText(QLatin1String(section), index) + u'\n';
    }
    project.file = QuorvelFile::parse(text);

    for (int index = 0; index < 40; ++index)
        project.git.changedFiles.append({QStringLiteral("src/file%1.cpp").arg(index), GitChangedFile::Untracked {}});
    project.git.branch = QStringLiteral("main");
    project.git.upstream = QStringLiteral("origin/main");
    project.git.ahead = 3;
    project.git.behind = 2;

    project.session.id = QStringLiteral("5f0c1d2e-aaaa-bbbb-cccc-1234567890ab");
    project.session.title = nextStepsTaskText(QStringLiteral("Session "), 1).left(120);
    project.session.lastPrompt = nextStepsTaskText(QStringLiteral("Prompt "), 1);
    project.session.lastActivityAt = project.now.addSecs(-3 * 3600);

    GitHubActivity::WorkflowRun run;
    run.name = QStringLiteral("CI");
    run.title = QStringLiteral("Add login");
    run.branch = QStringLiteral("feature");
    run.outcome = GitHubActivity::WorkflowRun::Outcome::of(GitHubActivity::WorkflowRun::Outcome::Kind::failed);
    run.url = QUrl(QStringLiteral("https://github.com/acme/app/actions/runs/42"));
    project.gitHub.latestRun = run;
    QList<GitHubActivity::Item> pullRequests;
    for (int index = 0; index < 30; ++index)
        pullRequests.append(
            {index, QStringLiteral("Pull request %1").arg(index), QStringLiteral("octocat"), {}, false, {}, {}});
    project.gitHub.pullRequests = pullRequests;

    for (int index = 0; index < 1000; ++index)
        project.insights.openItems.append({nextStepsTaskText(QStringLiteral("Open item "), index),
            QStringLiteral("README › Roadmap"), QStringLiteral("README.md"), index});
    for (int index = 0; index < 500; ++index)
        project.insights.codeNotes.append(
            {QStringLiteral("TODO"), QStringLiteral("tidy this"), QStringLiteral("src/file.cpp"), index});
    project.insights.codeNoteCount = 2000;
    return project;
}

// As a page calls it for each of its cards, with the user's zone taken once.
void NextStepsSuggest(benchmark::State &state)
{
    const NextStepsProject project = nextStepsProject(state.range(0));
    const QTimeZone zone("Europe/Berlin");
    for (auto _ : state) {
        const QList<NextStep> steps = NextSteps::suggest(
            &project.file, &project.git, &project.session, &project.gitHub, &project.insights, project.now, zone);
        benchmark::DoNotOptimize(steps.data());
    }
}
BENCHMARK(NextStepsSuggest)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Without a zone: the user's is looked up for the recent session at each call.
void NextStepsSuggestLookingUpZone(benchmark::State &state)
{
    const NextStepsProject project = nextStepsProject(state.range(0));
    for (auto _ : state) {
        const QList<NextStep> steps = NextSteps::suggest(
            &project.file, &project.git, &project.session, &project.gitHub, &project.insights, project.now);
        benchmark::DoNotOptimize(steps.data());
    }
}
BENCHMARK(NextStepsSuggestLookingUpZone)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
