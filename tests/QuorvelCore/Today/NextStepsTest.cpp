/*
 * Checks which next steps are suggested from a project file, a Git state, a Claude session, GitHub
 * activity and scan results, and in which order. Each source is passed by pointer and a null one
 * adds nothing, so most tests pass only the source they are about. Small builders fill the sources
 * with fixed texts, and ages are measured from one fixed noon in UTC, so titles and details can be
 * written out in full. The first test holds the overall order; the later ones take single sources
 * to their limits and end with identifiers and equality.
 */
#include "QuorvelCore/Today/NextSteps.h"

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorvel {

// Readable suggestions in test failures.
void PrintTo(const NextStep &step, std::ostream *out)
{
    *out << step.id().toStdString() << " / "
         << (step.detail ? '"' + step.detail->toStdString() + '"' : std::string("(no detail)"));
}

} // namespace quorvel

using namespace quorvel;
using Case = NextStep::Kind::Case;
using Run = GitHubActivity::WorkflowRun;

namespace {

// Sessions are dated back from this value and suggestions are made at it, so ages are exact to the
// second. Noon gives room on both sides: 13 hours earlier falls on the day before, while 2 hours
// later is still the same day.
const QDateTime nextStepsNow(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);

// Fixes the time, the zone and the language, so that calls differ only in their sources. Null
// means that a source is not known; it is not the same as an empty one, though neither leads to a
// step.
QList<NextStep> suggestedSteps(const QuorvelFile *file, const GitSnapshot *git, const ClaudeSession *session,
    const GitHubActivity *gitHub, const ProjectInsights *insights)
{
    return NextSteps::suggest(file, git, session, gitHub, insights, nextStepsNow, QTimeZone::utc(), "en_US");
}

// Serves the kinds without a payload. `fixCI` and `continueClaude` carry a URL or a session ID and
// have to be built with their own functions. The detail stays optional because an absent one and
// an empty one are not equal.
NextStep step(Case kind, const QString &title, std::optional<QString> detail)
{
    return {NextStep::Kind::of(kind), title, std::move(detail)};
}

// `pullRequests` takes the whole Part, so a caller can hand in a list or a missing permission. An
// empty `run` says that there is no run, which is a different state from a missing permission for
// runs.
GitHubActivity activityWithRun(
    std::optional<Run> run, GitHubActivity::Part<QList<GitHubActivity::Item>> pullRequests = {})
{
    GitHubActivity activity;
    activity.latestRun = std::move(run);
    activity.pullRequests = std::move(pullRequests);
    return activity;
}

// Name and URL are the same for every run, and rows vary the rest. The URL returns in the payload
// of the expected `fixCI` steps, so changing it here means changing it there too.
Run workflowRun(Run::Outcome outcome, QString title, std::optional<QString> branch)
{
    Run run;
    run.name = QStringLiteral("CI");
    run.title = std::move(title);
    run.branch = std::move(branch);
    run.outcome = std::move(outcome);
    run.url = QUrl(QStringLiteral("https://github.com/acme/app/actions/runs/42"));
    return run;
}

GitHubActivity::Item pullRequest(const QString &title, bool isDraft = false)
{
    GitHubActivity::Item item;
    item.title = title;
    item.isDraft = isDraft;
    return item;
}

// The files are named file0.txt, file1.txt and so on, and only their number reaches the expected
// texts. A missing `branch` describes a detached head, and a missing `upstream` a branch that
// follows no remote one.
GitSnapshot gitState(
    int changedFiles, int ahead, int behind, std::optional<QString> branch, std::optional<QString> upstream)
{
    GitSnapshot git;
    for (int index = 0; index < changedFiles; ++index)
        git.changedFiles.append({QStringLiteral("file%1.txt").arg(index), GitChangedFile::Untracked {}});
    git.ahead = ahead;
    git.behind = behind;
    git.branch = std::move(branch);
    git.upstream = std::move(upstream);
    return git;
}

// The ID and the title are fixed because expected steps repeat them, the ID in the payload and the
// title in quotes.
ClaudeSession session(qint64 secondsAgo, std::optional<QString> lastPrompt)
{
    ClaudeSession session;
    session.id = QStringLiteral("5f0c1d2e-aaaa-bbbb-cccc-1234567890ab");
    session.title = QStringLiteral("Fix the login form");
    // A negative `secondsAgo` moves the activity past `nextStepsNow`: -7200 gives 14:00 on the
    // same day.
    session.lastActivityAt = nextStepsNow.addSecs(-secondsAgo);
    session.lastPrompt = std::move(lastPrompt);
    return session;
}

// `codeNoteCount` is set apart from the number of notes added, so a scan that found more than it
// kept can be built, such as 45 found and 30 kept.
ProjectInsights insightsWith(int openItems, qint64 codeNoteCount, int codeNotes, const QString &noteText)
{
    ProjectInsights insights;
    for (int index = 1; index <= openItems; ++index)
        insights.openItems.append({QStringLiteral("Item %1").arg(index), QStringLiteral("README › Roadmap"),
            QStringLiteral("README.md"), index});
    for (int index = 1; index <= codeNotes; ++index)
        insights.codeNotes.append({QStringLiteral("FIXME"), noteText, QStringLiteral("src/app.ts"), 40 + index});
    insights.codeNoteCount = codeNoteCount;
    return insights;
}

// Reduces steps to their bare kinds, so a wrong order shows as a short list without payloads and
// texts.
QList<Case> kindsOf(const QList<NextStep> &steps)
{
    QList<Case> kinds;
    for (const NextStep &step : steps)
        kinds.append(step.kind.value);
    return kinds;
}

} // namespace

TEST(NextSteps, EveryKindInItsPlaceWithItsTexts)
{
    // The sections stand in the order Now, Next, Blocked, but the expected steps begin with the
    // blocked task and place the planned one after those from Git and GitHub. The order therefore
    // comes from the kind of step and not from the file.
    const QuorvelFile file = QuorvelFile::parse(QStringLiteral("# App\n## Now\n- [ ] Write the parser\n"
                                                               "## Next\n- [ ] Ship 1.0\n"
                                                               "## Blocked\n- [ ] Wait for the API key\n"));
    const GitSnapshot git = gitState(3, 2, 1, QStringLiteral("main"), QStringLiteral("origin/main"));
    const ClaudeSession recent = session(3 * 3600, QStringLiteral("Make the form accessible"));
    const GitHubActivity gitHub = activityWithRun(workflowRun(Run::Outcome::of(Run::Outcome::Kind::failed),
                                                      QStringLiteral("Add login"), QStringLiteral("feature")),
        QList<GitHubActivity::Item> {
            pullRequest(QStringLiteral("Dark mode"), true), pullRequest(QStringLiteral("Older"))});
    // Two notes are found but one is kept, so the title speaks of 2 comments while the detail
    // shows the single note at hand.
    const ProjectInsights insights = insightsWith(1, 2, 1, QStringLiteral("handle errors"));

    // The order of this list is part of the expectation. Steps with a payload are written out, and
    // the others go through `step`.
    const QList<NextStep> expected = {
        {NextStep::Kind::fixCI(QUrl(QStringLiteral("https://github.com/acme/app/actions/runs/42"))),
            QStringLiteral("Fix the failing CI run"), QStringLiteral("Add login · feature")},
        step(Case::blocked, QStringLiteral("Wait for the API key"), QStringLiteral("Blocked · QUORVEL.md")),
        step(Case::ongoing, QStringLiteral("Write the parser"), QStringLiteral("In progress · QUORVEL.md")),
        {NextStep::Kind::continueClaude(QStringLiteral("5f0c1d2e-aaaa-bbbb-cccc-1234567890ab")),
            QStringLiteral("Continue “Fix the login form”"),
            QStringLiteral("You last asked: “Make the form accessible” · 3 hours ago")},
        step(Case::commit, QStringLiteral("Commit 3 changed files"), QStringLiteral("On main")),
        step(Case::push, QStringLiteral("Push 2 commits"), QStringLiteral("Not on origin/main yet")),
        step(Case::pull, QStringLiteral("Pull 1 new commit"), QStringLiteral("From origin/main")),
        // Drafts count, and the latest is the first in the activity's order.
        step(Case::reviewPullRequests, QStringLiteral("2 open pull requests"), QStringLiteral("Latest: Dark mode")),
        step(Case::planned, QStringLiteral("Ship 1.0"), QStringLiteral("Next · QUORVEL.md")),
        step(Case::openItem, QStringLiteral("Item 1"), QStringLiteral("README › Roadmap")),
        step(Case::codeNotes, QStringLiteral("2 TODO comments in the code"),
            QStringLiteral("src/app.ts:41 — handle errors")),
    };
    const QList<NextStep> steps = suggestedSteps(&file, &git, &recent, &gitHub, &insights);
    // The kinds are compared first because a missing or misplaced step is easier to see here than
    // in the full comparison that follows.
    EXPECT_EQ(kindsOf(steps),
        (QList<Case> {Case::fixCI, Case::blocked, Case::ongoing, Case::continueClaude, Case::commit, Case::push,
            Case::pull, Case::reviewPullRequests, Case::planned, Case::openItem, Case::codeNotes}));
    EXPECT_EQ(steps, expected);

    // Nothing known, nothing suggested.
    EXPECT_TRUE(suggestedSteps(nullptr, nullptr, nullptr, nullptr, nullptr).isEmpty());
}

// The limit of three applies after done tasks are passed over: Now gives N1, N2 and N4 and leaves
// out N5, and Blocked skips B2 and ends with B4. It holds for each section alone, so one file can
// give nine steps. Both [x] and [X] mark a task as done, and the Done section gives nothing.
TEST(NextSteps, TasksAreTheFirstThreeOpenOnesOfEachSection)
{
    // Done tasks are passed over, also when they stand before open ones; a line without a
    // box counts as open.
    const QuorvelFile file
        = QuorvelFile::parse(QStringLiteral("## Now\n- [x] N0\n- [ ] N1\n- N2\n- [X] N3\n- [ ] N4\n- [ ] N5\n"
                                            "## Next\n- [ ] X1\n- [ ] X2\n- [ ] X3\n- [ ] X4\n"
                                            "## Blocked\n- [ ] B1\n- [x] B2\n- [ ] B3\n- [ ] B4\n- [ ] B5\n"
                                            "## Done\n- [x] D1\n"));
    QStringList titles;
    // Joining kind and title into one string lets a single comparison check the section, the
    // choice and the order of the tasks.
    for (const NextStep &step : suggestedSteps(&file, nullptr, nullptr, nullptr, nullptr))
        titles.append(step.kind.text() + u' ' + step.title);
    EXPECT_EQ(titles,
        (QStringList {"blocked B1", "blocked B3", "blocked B4", "ongoing N1", "ongoing N2", "ongoing N4", "planned X1",
            "planned X2", "planned X3"}));
}

// Each of the three counts leads to its own step, and a count of zero to none. The commit detail
// needs a branch, while those of push and pull need an upstream. Where that name is missing the
// step remains and only its detail is absent.
TEST(NextSteps, GitCountsAndDetails)
{
    const struct {
        const char *name;
        GitSnapshot git;
        QList<NextStep> expected;
    } cases[] = {
        {"singular at exactly one", gitState(1, 1, 1, QStringLiteral("main"), QStringLiteral("origin/main")),
            {step(Case::commit, QStringLiteral("Commit 1 changed file"), QStringLiteral("On main")),
                step(Case::push, QStringLiteral("Push 1 commit"), QStringLiteral("Not on origin/main yet")),
                step(Case::pull, QStringLiteral("Pull 1 new commit"), QStringLiteral("From origin/main"))}},
        {"plural from two", gitState(2, 2, 12, QStringLiteral("main"), QStringLiteral("origin/main")),
            {step(Case::commit, QStringLiteral("Commit 2 changed files"), QStringLiteral("On main")),
                step(Case::push, QStringLiteral("Push 2 commits"), QStringLiteral("Not on origin/main yet")),
                step(Case::pull, QStringLiteral("Pull 12 new commits"), QStringLiteral("From origin/main"))}},
        // Counts are plain digits, never grouped.
        {"no grouping", gitState(0, 1234, 0, QStringLiteral("main"), std::nullopt),
            {step(Case::push, QStringLiteral("Push 1234 commits"), std::nullopt)}},
        {"detached head without upstream", gitState(1, 3, 4, std::nullopt, std::nullopt),
            {step(Case::commit, QStringLiteral("Commit 1 changed file"), std::nullopt),
                step(Case::push, QStringLiteral("Push 3 commits"), std::nullopt),
                step(Case::pull, QStringLiteral("Pull 4 new commits"), std::nullopt)}},
        {"clean and even", gitState(0, 0, 0, QStringLiteral("main"), QStringLiteral("origin/main")), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(suggestedSteps(nullptr, &c.git, nullptr, nullptr, nullptr), c.expected) << c.name;
}

// Only a failed run asks for action; running, cancelled, succeeded and other outcomes give no
// step. Pull requests are judged apart from the run, so either can appear without the other.
TEST(NextSteps, GitHubRunsAndPullRequests)
{
    using Outcome = Run::Outcome;
    const QUrl runPage(QStringLiteral("https://github.com/acme/app/actions/runs/42"));
    // Failed rows differ only in the detail, which joins title and branch with a dot and leaves
    // out an empty part together with the dot. “Bump” with an empty branch stays “Bump”.
    const auto fixCI = [&](const QString &detail) {
        return NextStep {NextStep::Kind::fixCI(runPage), QStringLiteral("Fix the failing CI run"), detail};
    };
    // Takes the place of the pull request list, so a row can show that one missing permission
    // doesn't silence the rest of the activity.
    const GitHubActivity::NeedsPermission noPullRequests {QStringLiteral("Pull requests")};
    const struct {
        const char *name;
        GitHubActivity gitHub;
        QList<NextStep> expected;
    } cases[] = {
        // The detail is there even when both of its parts are empty.
        {"failed, no title, no branch",
            activityWithRun(workflowRun(Outcome::of(Outcome::Kind::failed), {}, std::nullopt)), {fixCI(QString())}},
        {"failed, empty branch",
            activityWithRun(workflowRun(Outcome::of(Outcome::Kind::failed), QStringLiteral("Bump"), QString())),
            {fixCI(QStringLiteral("Bump"))}},
        {"failed, branch only",
            activityWithRun(workflowRun(Outcome::of(Outcome::Kind::failed), {}, QStringLiteral("main"))),
            {fixCI(QStringLiteral("main"))}},
        {"cancelled", activityWithRun(workflowRun(Outcome::of(Outcome::Kind::cancelled), QStringLiteral("x"), {})), {}},
        {"running", activityWithRun(workflowRun(Outcome::of(Outcome::Kind::running), QStringLiteral("x"), {})), {}},
        {"succeeded", activityWithRun(workflowRun(Outcome::of(Outcome::Kind::succeeded), QStringLiteral("x"), {})), {}},
        {"other outcome",
            activityWithRun(workflowRun(Outcome::other(QStringLiteral("timed_out")), QStringLiteral("x"), {})), {}},
        {"no run", activityWithRun(std::nullopt), {}},
        // A missing permission for pull requests keeps the failed run, still first.
        {"pull requests need permission",
            activityWithRun(
                workflowRun(Outcome::of(Outcome::Kind::failed), QStringLiteral("Bump"), {}), noPullRequests),
            {fixCI(QStringLiteral("Bump"))}},
        {"one pull request",
            activityWithRun(std::nullopt, QList<GitHubActivity::Item> {pullRequest(QStringLiteral("Fix"))}),
            {step(Case::reviewPullRequests, QStringLiteral("1 open pull request"), QStringLiteral("Latest: Fix"))}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(suggestedSteps(nullptr, nullptr, nullptr, &c.gitHub, nullptr), c.expected) << c.name;

    // Runs whose permission is missing give nothing.
    GitHubActivity noRuns;
    // Assigning the permission replaces the run in the same field, and no pull requests are set,
    // so nothing remains to suggest.
    noRuns.latestRun = GitHubActivity::NeedsPermission {QStringLiteral("Actions")};
    EXPECT_TRUE(suggestedSteps(nullptr, nullptr, nullptr, &noRuns, nullptr).isEmpty());
}

TEST(NextSteps, SessionIsRecentForLessThanFourteenDays)
{
    // The limit is counted in seconds and not in calendar days. A session 1,209,600 seconds old is
    // out, while one of 1,209,599 seconds is still in, and its age already reads as 2 weeks.
    const qint64 fourteenDays = 14 * 24 * 3600;
    const struct {
        const char *name;
        ClaudeSession session;
        std::optional<QString> detail; // none: no suggestion
    } cases[] = {
        {"exactly 14 days", session(fourteenDays, QStringLiteral("Hi")), std::nullopt},
        {"older", session(fourteenDays + 60, QStringLiteral("Hi")), std::nullopt},
        {"a second less", session(fourteenDays - 1, QStringLiteral("Hi")),
            QStringLiteral("You last asked: “Hi” · 2 weeks ago")},
        // Measured from `now`, on calendar days of the zone: 12:00 back to the day before.
        {"no last prompt", session(13 * 3600, std::nullopt), QStringLiteral("yesterday")},
        {"an empty last prompt is kept", session(30, QString()), QStringLiteral("You last asked: “” · 30 seconds ago")},
        {"from the future", session(-2 * 3600, std::nullopt), QStringLiteral("in 2 hours")},
    };
    for (const auto &c : cases) {
        const QList<NextStep> steps = suggestedSteps(nullptr, nullptr, &c.session, nullptr, nullptr);
        // A suggested session has at least its age as detail in this table, so an empty optional
        // is free to mean that no step is expected.
        if (!c.detail) {
            EXPECT_TRUE(steps.isEmpty()) << c.name;
            continue;
        }
        // Stops the test before `first()`, which must not be called on an empty list.
        ASSERT_EQ(steps.size(), 1) << c.name;
        // Comparing the whole kind also checks the session ID it carries, not just that it is a
        // `continueClaude` step.
        EXPECT_EQ(steps.first().kind, NextStep::Kind::continueClaude(c.session.id)) << c.name;
        EXPECT_EQ(steps.first().title, QStringLiteral("Continue “Fix the login form”")) << c.name;
        EXPECT_EQ(steps.first().detail, c.detail) << c.name;
    }

    // Without a zone the user's applies: 13 hours before 12:00 UTC is yesterday in UTC but
    // earlier today in Tokyo.
    {
        // 12:00 UTC is 21:00 in Tokyo, and 13 hours earlier it was 08:00 on the same day, so the
        // age is told in hours. The UTC row above has the same distance but crosses midnight and
        // says “yesterday”.
        test::TimeZoneGuard tokyo("Asia/Tokyo");
        const ClaudeSession morning = session(13 * 3600, std::nullopt);
        // Calls `suggest` directly because the helper would pass UTC. The language is left to its
        // default as well, so the expected text relies on that being English.
        const QList<NextStep> steps = NextSteps::suggest(nullptr, nullptr, &morning, nullptr, nullptr, nextStepsNow);
        ASSERT_EQ(steps.size(), 1);
        EXPECT_EQ(steps.first().detail, QStringLiteral("13 hours ago"));
    }

    // A session whose time could not be read is not called recent.
    ClaudeSession undated = session(0, std::nullopt);
    // A default-constructed QDateTime is invalid, so there is no age to compare with the limit.
    // The session was dated at `now` before, which alone would have made it recent.
    undated.lastActivityAt = QDateTime();
    EXPECT_TRUE(suggestedSteps(nullptr, nullptr, &undated, nullptr, nullptr).isEmpty());
}

// Open items stop after the fifth, each with its own step, while code notes share a single one.
// That step needs a count above zero and at least one kept note: a count of 0 with three notes
// gives nothing, and neither does a count of 4 without notes. Its detail names the first note and
// drops the dash when the note has no text.
TEST(NextSteps, OpenItemsAndCodeNotesFromTheScan)
{
    const struct {
        const char *name;
        ProjectInsights insights;
        QStringList titles;
        // Compared with the last step only. That is enough for the open items, as the builder
        // gives them all the same heading.
        QString lastDetail;
    } cases[] = {
        {"five of eight open items", insightsWith(8, 0, 0, {}), {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5"},
            "README › Roadmap"},
        // The title counts every note found, not only those kept.
        {"45 notes found, 30 kept", insightsWith(0, 45, 30, QStringLiteral("tidy")), {"45 TODO comments in the code"},
            "src/app.ts:41 — tidy"},
        {"one note, no text", insightsWith(0, 1, 1, {}), {"1 TODO comment in the code"}, "src/app.ts:41"},
        {"a count of zero", insightsWith(0, 0, 3, QStringLiteral("x")), {}, {}},
        {"a count without notes", insightsWith(0, 4, 0, {}), {}, {}},
    };
    for (const auto &c : cases) {
        const QList<NextStep> steps = suggestedSteps(nullptr, nullptr, nullptr, nullptr, &c.insights);
        QStringList titles;
        for (const NextStep &step : steps)
            titles.append(step.title);
        EXPECT_EQ(titles, c.titles) << c.name;
        // Rows that expect no step have no detail to compare, and `last()` needs a list that is
        // not empty.
        if (!steps.isEmpty())
            EXPECT_EQ(steps.last().detail, c.lastDetail) << c.name;
    }
}

TEST(NextSteps, IdentifiersAndEquality)
{
    // The expected identifiers hold the kind, a bar and the title. The session ID appears with a
    // label and in quotes, the URL appears bare, and a kind without a payload has no brackets at
    // all.
    const NextStep resume {NextStep::Kind::continueClaude(QStringLiteral("abc")), QStringLiteral("Continue “T”"), {}};
    EXPECT_EQ(resume.id(), QStringLiteral("continueClaude(sessionID: \"abc\")|Continue “T”"));
    const NextStep fix {NextStep::Kind::fixCI(QUrl(QStringLiteral("https://github.com/o/r/actions/runs/1"))),
        QStringLiteral("Fix the failing CI run"), QString()};
    EXPECT_EQ(fix.id(), QStringLiteral("fixCI(https://github.com/o/r/actions/runs/1)|Fix the failing CI run"));
    EXPECT_EQ(step(Case::reviewPullRequests, QStringLiteral("2 open pull requests"), {}).id(),
        QStringLiteral("reviewPullRequests|2 open pull requests"));

    // Two open Blocked tasks of one text share an identifier.
    const QuorvelFile file = QuorvelFile::parse(QStringLiteral("## Blocked\n- [ ] Same\n- [ ] Same\n"));
    // Equal tasks are not merged, so two steps come back under one identifier. Code that uses
    // `id()` as a key must be ready for duplicates.
    const QList<NextStep> steps = suggestedSteps(&file, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].id(), QStringLiteral("blocked|Same"));
    EXPECT_EQ(steps[0].id(), steps[1].id());

    // Payloads take part in equality; an absent detail differs from an empty one.
    EXPECT_NE(NextStep::Kind::continueClaude(QStringLiteral("a")), NextStep::Kind::continueClaude(QStringLiteral("b")));
    EXPECT_NE(NextStep::Kind::fixCI(QUrl(QStringLiteral("https://github.com/x/1"))),
        NextStep::Kind::fixCI(QUrl(QStringLiteral("https://github.com/x/2"))));
    // Kind and title are taken from `fix`, whose detail is empty but present, so the missing
    // detail is the only difference between the two.
    EXPECT_NE(fix, (NextStep {fix.kind, fix.title, std::nullopt}));
}
