#include "PlanDashboardFixture.h"

#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Dashboard/NextStepRow.h"
#include "Quorvel/Dashboard/WhatsNextCard.h"

#include "support/QStringPrinter.h"

#include <QLabel>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QStringList whatsNextKinds(const QList<NextStep> &steps)
{
    QStringList kinds;
    for (const NextStep &step : steps)
        kinds.append(step.kind.text());
    return kinds;
}

GitHubActivity whatsNextActivity(GitHubActivity::WorkflowRun::Outcome::Kind outcome, const QString &url)
{
    GitHubActivity activity;
    activity.pullRequests = QList<GitHubActivity::Item> {};
    activity.issues = QList<GitHubActivity::Item> {};
    GitHubActivity::WorkflowRun run;
    run.id = 7;
    run.name = QStringLiteral("CI");
    run.title = QStringLiteral("Build");
    run.outcome = GitHubActivity::WorkflowRun::Outcome::of(outcome);
    run.startedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    run.url = QUrl(url);
    activity.latestRun = std::optional(run);
    activity.loadedAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    return activity;
}

} // namespace

TEST(WhatsNextCardTest, StepsComeFromTheLoadedStateNeverFromTheProjectFile)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    const QTimeZone zone("Europe/Berlin");
    Project project;
    project.folderPath = QStringLiteral("/work/atlas");
    project.gitHubRepository = GitHubRepository::make(QStringLiteral("owner"), QStringLiteral("atlas"));

    // Tasks in every section of the project file, and nothing else.
    ProjectInsights insights;
    insights.file
        = QuorvelFile::parse(QStringLiteral("## Blocked\n- [ ] Wait\n## Now\n- [ ] Draw\n## Next\n- [ ] Ship\n"));
    DashboardState dashboard;
    EXPECT_TRUE(WhatsNextCard::steps(dashboard, project, &insights, now, zone, "en_US").isEmpty());

    // A changed file, two sessions (the newest first) and a failed run that loaded.
    GitSnapshot snapshot;
    snapshot.branch = QStringLiteral("main");
    GitChangedFile changed;
    changed.path = QStringLiteral("src/map.cpp");
    changed.kind = GitChangedFile::Tracked {u'.', u'M'};
    snapshot.changedFiles = {changed};
    snapshot.unstagedCount = 1;
    dashboard.git = GitInspection::repository(snapshot);
    ClaudeSession newest;
    newest.id = QStringLiteral("11111111-2222-4333-8444-555555555555");
    newest.title = QStringLiteral("Draw the map");
    newest.startedAt = now.addSecs(-7200);
    newest.lastActivityAt = now.addSecs(-3600);
    ClaudeSession older = newest;
    older.id = QStringLiteral("99999999-2222-4333-8444-555555555555");
    older.lastActivityAt = now.addDays(-2);
    dashboard.sessions = {newest, older};
    const QString runPage = QStringLiteral("https://github.com/owner/atlas/actions/runs/7");
    dashboard.gitHubActivities.insert(
        QStringLiteral("owner/atlas"), whatsNextActivity(GitHubActivity::WorkflowRun::Outcome::Kind::failed, runPage));

    const QList<NextStep> steps = WhatsNextCard::steps(dashboard, project, &insights, now, zone, "en_US");
    const QStringList kinds = whatsNextKinds(steps);
    EXPECT_TRUE(kinds.contains(NextStep::Kind::fixCI(QUrl(runPage)).text())) << kinds.join(" ").toStdString();
    EXPECT_TRUE(kinds.contains(NextStep::Kind::continueClaude(newest.id).text())) << kinds.join(" ").toStdString();
    EXPECT_TRUE(kinds.contains(NextStep::Kind::of(NextStep::Kind::Case::commit).text()));
    for (NextStep::Kind::Case task :
        {NextStep::Kind::Case::blocked, NextStep::Kind::Case::ongoing, NextStep::Kind::Case::planned})
        EXPECT_FALSE(kinds.contains(NextStep::Kind::of(task).text()));

    // The session's age in the locale and zone handed in.
    for (const auto &[locale, age] : {std::pair {"en_US", "1 hour ago"}, std::pair {"de_DE", "vor 1 Stunde"}}) {
        const QList<NextStep> localized = WhatsNextCard::steps(dashboard, project, &insights, now, zone, locale);
        const auto resume = std::find_if(localized.begin(), localized.end(),
            [](const NextStep &step) { return step.kind.value == NextStep::Kind::Case::continueClaude; });
        ASSERT_NE(resume, localized.end());
        EXPECT_TRUE(resume->detail.value_or(QString()).endsWith(QString::fromUtf8(age)))
            << locale << ": " << qPrintable(resume->detail.value_or(QString()));
    }

    // A repository whose fetch failed gives nothing.
    dashboard.gitHubActivities.insert(QStringLiteral("owner/atlas"),
        GitHubResult<GitHubActivity>(unexpected(GitHubError(GitHubAPIError::http(500)))));
    EXPECT_FALSE(whatsNextKinds(WhatsNextCard::steps(dashboard, project, &insights, now, zone, "en_US"))
                     .contains(NextStep::Kind::fixCI(QUrl(runPage)).text()));
}

TEST(WhatsNextCardTest, ShowsTheFirstEightStepsTheEmptyTextsAndTheFooter)
{
    PlanDashboardFixture fixture;
    WhatsNextCard card(fixture.state(), fixture.project());
    card.resize(420, 600);
    card.show();
    const QString footer = "Found in your README, TODO files, code comments, Git, Claude history, and GitHub.";

    // Before the first scan, and after it, with nothing to suggest.
    EXPECT_TRUE(card.emptyLabel()->isVisible());
    EXPECT_EQ(card.emptyLabel()->text(), "Looking through the project…");
    EXPECT_EQ(card.footer()->text(), footer);
    EXPECT_TRUE(card.footer()->isVisible());
    card.setData(fixture.project(), DashboardState {}, fixture.scan());
    EXPECT_EQ(
        card.emptyLabel()->text(), "Nothing waiting: no uncommitted changes, open checklist items, or TODO comments.");
    EXPECT_TRUE(card.rows().isEmpty());

    // Twelve suggestions: the first eight, in order.
    QList<NextStep> twelve;
    for (int index = 1; index <= 12; ++index)
        twelve.append(
            NextStep {NextStep::Kind::of(NextStep::Kind::Case::openItem), "Item " + QString::number(index), {}});
    card.showSteps(fixture.project(), twelve, true);
    EXPECT_FALSE(card.emptyLabel()->isVisible());
    QStringList titles;
    for (NextStepRow *row : card.rows())
        titles.append(row->titleLabel()->fullText());
    EXPECT_EQ(titles, (QStringList {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5", "Item 6", "Item 7", "Item 8"}));
    EXPECT_TRUE(card.footer()->isVisible());

    // The same list again keeps its rows.
    const QList<NextStepRow *> before = card.rows();
    card.showSteps(fixture.project(), twelve, true);
    EXPECT_EQ(card.rows(), before);
}
