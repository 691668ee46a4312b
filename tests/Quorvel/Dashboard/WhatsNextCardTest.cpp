/*
 * Three tests cover a dashboard card that suggests what to do next. The first calls the static
 * steps() with a hand-built project and dashboard state and needs no widget. The second gives
 * lists straight to the card through showSteps() and reads back its rows, placeholder text and
 * footer. The third lays the card out in a real frame and grid and measures the rows in pixels.
 * Steps are compared by the text of their kind, which the two helpers below support.
 */
#include "PlanDashboardFixture.h"

#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Dashboard/NextStepRow.h"
#include "Quorvel/Dashboard/WhatsNextCard.h"
#include "Quorvel/Main/AdaptiveGrid.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QLabel>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Keeps the order and any duplicates, so the result has one entry for each step. The tests look up
// a kind by building the same kind themselves and comparing its text.
QStringList whatsNextKinds(const QList<NextStep> &steps)
{
    QStringList kinds;
    for (const NextStep &step : steps)
        kinds.append(step.kind.text());
    return kinds;
}

// Builds the activity of a repository that loaded, with one workflow run. Only the outcome and the
// page address vary between callers; the times are fixed, an hour apart, on the same day as the
// test's clock.
GitHubActivity whatsNextActivity(GitHubActivity::WorkflowRun::Outcome::Kind outcome, const QString &url)
{
    GitHubActivity activity;
    // Pull requests and issues are set to empty lists explicitly, so the run is the one thing here
    // that can lead to a suggestion.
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
    // A fixed clock handed to steps() keeps the ages below the same on every run.
    const QDateTime now(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    const QTimeZone zone("Europe/Berlin");
    Project project;
    project.folderPath = QStringLiteral("/work/atlas");
    // Owner and name must match the key "owner/atlas" under which the activity is inserted below.
    project.gitHubRepository = GitHubRepository::make(QStringLiteral("owner"), QStringLiteral("atlas"));

    // Tasks in every section of the project file, and nothing else.
    ProjectInsights insights;
    // The three headings give a blocked, an ongoing and a planned task, the same three cases the
    // loop further down expects to be absent.
    insights.file
        = QuorvelFile::parse(QStringLiteral("## Blocked\n- [ ] Wait\n## Now\n- [ ] Draw\n## Next\n- [ ] Ship\n"));
    // Nothing has been loaded into this state, so the result must be empty although the insights
    // already hold three tasks.
    DashboardState dashboard;
    EXPECT_TRUE(WhatsNextCard::steps(dashboard, project, &insights, now, zone, "en_US").isEmpty());

    // A changed file, two sessions (the newest first) and a failed run that loaded.
    GitSnapshot snapshot;
    snapshot.branch = QStringLiteral("main");
    GitChangedFile changed;
    changed.path = QStringLiteral("src/map.cpp");
    // The dot stands for an unchanged index and M for a modified working tree, as in git's
    // porcelain v2 status, which agrees with the unstaged count of 1.
    changed.kind = GitChangedFile::Tracked {u'.', u'M'};
    snapshot.changedFiles = {changed};
    snapshot.unstagedCount = 1;
    dashboard.git = GitInspection::repository(snapshot);
    ClaudeSession newest;
    newest.id = QStringLiteral("11111111-2222-4333-8444-555555555555");
    newest.title = QStringLiteral("Draw the map");
    newest.startedAt = now.addSecs(-7200);
    // The start is two hours back and the last activity one hour back, so the expected "1 hour
    // ago" can only come from the last activity.
    newest.lastActivityAt = now.addSecs(-3600);
    ClaudeSession older = newest;
    // The copy keeps the title and start of the newest session, so only the id shows which of the
    // two was picked.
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
    // The insights with the three tasks were passed again, so their absence shows that a loaded
    // state does not let them in either.
    for (NextStep::Kind::Case task :
        {NextStep::Kind::Case::blocked, NextStep::Kind::Case::ongoing, NextStep::Kind::Case::planned})
        EXPECT_FALSE(kinds.contains(NextStep::Kind::of(task).text()));

    // The session's age in the locale and zone handed in.
    for (const auto &[locale, age] : {std::pair {"en_US", "1 hour ago"}, std::pair {"de_DE", "vor 1 Stunde"}}) {
        const QList<NextStep> localized = WhatsNextCard::steps(dashboard, project, &insights, now, zone, locale);
        // Searches by case alone, since the session id was already checked above.
        const auto resume = std::find_if(localized.begin(), localized.end(),
            [](const NextStep &step) { return step.kind.value == NextStep::Kind::Case::continueClaude; });
        // Has to stop the test on failure, because the next line dereferences the iterator.
        ASSERT_NE(resume, localized.end());
        EXPECT_TRUE(resume->detail.value_or(QString()).endsWith(QString::fromUtf8(age)))
            << locale << ": " << qPrintable(resume->detail.value_or(QString()));
    }

    // A repository whose fetch failed gives nothing.
    dashboard.gitHubActivities.insert(QStringLiteral("owner/atlas"),
        GitHubResult<GitHubActivity>(unexpected(GitHubError(GitHubAPIError::http(500)))));
    // The insert under the same key replaced the failed run, while the Git and session data stayed
    // as they were. The fixCI step must therefore go.
    EXPECT_FALSE(whatsNextKinds(WhatsNextCard::steps(dashboard, project, &insights, now, zone, "en_US"))
                     .contains(NextStep::Kind::fixCI(QUrl(runPage)).text()));
}

TEST(WhatsNextCardTest, ShowsTheFirstEightStepsTheEmptyTextsAndTheFooter)
{
    // Declared before the card, so that the state the card was built with is destroyed after it.
    PlanDashboardFixture fixture;
    WhatsNextCard card(fixture.state(), fixture.project());
    card.resize(420, 600);
    // isVisible() is true only when the ancestors are shown too, so the card has to be shown
    // before its labels are asked.
    card.show();
    const QString footer = "Found in your README, TODO files, code comments, Git, Claude history, and GitHub.";

    // Before the first scan, and after it, with nothing to suggest.
    EXPECT_TRUE(card.emptyLabel()->isVisible());
    EXPECT_EQ(card.emptyLabel()->text(), "Looking through the project…");
    EXPECT_EQ(card.footer()->text(), footer);
    EXPECT_TRUE(card.footer()->isVisible());
    // An empty state together with a finished scan is what moves the card from the waiting text to
    // the "nothing waiting" text.
    card.setData(fixture.project(), DashboardState {}, fixture.scan());
    EXPECT_EQ(
        card.emptyLabel()->text(), "Nothing waiting: no uncommitted changes, open checklist items, or TODO comments.");
    EXPECT_TRUE(card.rows().isEmpty());

    // Twelve suggestions: the first eight, in order.
    QList<NextStep> twelve;
    // Counts from 1 so that titles and positions agree: "Item 8" is the last one shown, and items
    // 9 to 12 are cut.
    for (int index = 1; index <= 12; ++index)
        twelve.append(
            NextStep {NextStep::Kind::of(NextStep::Kind::Case::openItem), "Item " + QString::number(index), {}});
    card.showSteps(fixture.project(), twelve, true);
    EXPECT_FALSE(card.emptyLabel()->isVisible());
    QStringList titles;
    // Reads the full text, because what a clamped label draws depends on its width.
    for (NextStepRow *row : card.rows())
        titles.append(row->titleLabel()->fullText());
    EXPECT_EQ(titles, (QStringList {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5", "Item 6", "Item 7", "Item 8"}));
    EXPECT_TRUE(card.footer()->isVisible());

    // The same list again keeps its rows.
    const QList<NextStepRow *> before = card.rows();
    // The lists hold pointers, so the comparison below fails if the rows are rebuilt, even with
    // the same titles.
    card.showSteps(fixture.project(), twelve, true);
    EXPECT_EQ(card.rows(), before);
}

TEST(WhatsNextCardTest, RowsInTheDashboardGridAreAsTallAsTheLinesTheyShow)
{
    PlanDashboardFixture fixture;
    auto *card = new WhatsNextCard(fixture.state(), fixture.project());
    using Case = NextStep::Kind::Case;
    // One row with a short detail, one whose detail needs more than a line, and one with no
    // detail, whose label the loop below skips as not visible.
    card->showSteps(fixture.project(),
        {NextStep {NextStep::Kind::of(Case::commit), "Commit 1 changed file", "On main"},
            NextStep {NextStep::Kind::of(Case::codeNotes), "15 TODO comments in the code",
                "bench/Quorvel/AdviceStoreBench.cpp:55 — more notes in "
                "tests/Quorvel/Dashboard/WhatsNextCardTest.cpp:12, "
                "src/Quorvel/Dashboard/NextStepRow.cpp:40 and eleven other files"},
            NextStep {NextStep::Kind::of(Case::openItem), "Write the release notes", {}}},
        true);
    // Framed and flowed as the Dashboard does, in one column narrower than the card would like.
    QWidget page;
    auto *grid = new AdaptiveGrid(340, 16, &page);
    auto *frame = new DashboardCard(WhatsNextCard::title, WhatsNextCard::systemImage, card);
    grid->addWidget(frame);
    page.resize(380, 800);
    page.show();
    // Layout happens through events, so the sizes are not there right after show(). A failure must
    // end the test here, since the code below indexes the rows and takes the last one.
    ASSERT_TRUE(waitUntil([&] { return card->rows().size() == 3 && card->rows().at(1)->width() > 0; }));
    // Lets layout work that is still queued finish before positions are measured.
    QApplication::processEvents();
    // Without a wrapped detail the height checks below would only ever see single lines and prove
    // little.
    ASSERT_EQ(card->rows().at(1)->detailLabel()->shownLines().size(), 2) << "the long detail wraps";

    const NextStepRow *previous = nullptr;
    for (const NextStepRow *row : card->rows()) {
        SCOPED_TRACE(row->titleLabel()->fullText().toStdString());
        if (previous) {
            // QRect::bottom() is the last pixel inside. A row at y 0 with height 40 has bottom 39,
            // so a next row at y 40 passes and one at 39 fails.
            EXPECT_GT(row->y(), previous->geometry().bottom()) << "rows do not overlap";
        }
        previous = row;
        const ClampedLabel *above = nullptr;
        // The title has to come first, because the check on the label above relies on this order.
        for (const ClampedLabel *label : {row->titleLabel(), row->detailLabel()}) {
            if (!label->isVisible())
                continue;
            // Two shown lines at a spacing of 17 need a height of at least 34; less would cut text
            // off.
            EXPECT_GE(label->height(), label->shownLines().size() * label->fontMetrics().lineSpacing())
                << qPrintable(label->shownLines().join(u'|'));
            // A label's geometry is in its parent's coordinates, so it can be held against the
            // row's own rectangle.
            EXPECT_TRUE(row->rect().contains(label->geometry())) << "within its row";
            if (above) {
                EXPECT_GT(label->y(), above->geometry().bottom()) << "the detail lies under the title";
            }
            above = label;
        }
    }
    // Maps the lower edge of the last row into the frame. With a frame 300 high and a margin of
    // 16, that edge may lie at 284 at most.
    EXPECT_LE(card->rows().last()->mapTo(frame, QPoint(0, card->rows().last()->height())).y(),
        frame->height() - DashboardCard::margin)
        << "the card holds its rows";
}
