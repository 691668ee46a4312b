/*
 * Drives GitHubAPI::activity against a loopback HTTP server and checks the GitHubActivity it
 * builds from several answers. The fixture registers one canned JSON answer per path, a test
 * replaces the ones it cares about, and fetch() then runs the whole request set and waits for its
 * result. Pull requests, issues and the latest run come back as separate parts, so the tests tell
 * failures that stay inside one part from those that turn the whole fetch into an error. Handlers
 * stay registered until replaced, so a test that needs the good answers again calls SetUp()
 * itself.
 */
#include "QuorvelCore/GitHub/GitHubAPI.h"

#include "QuorvelCore/GitHub/Await.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::await;
using Response = quorvel::test::LoopbackHttpServer::Response;
using Reviewer = GitHubActivity::Reviewer;
using State = Reviewer::State;
using Outcome = GitHubActivity::WorkflowRun::Outcome;
using Items = QList<GitHubActivity::Item>;

namespace {

// Trimmed from the examples of GitHub's REST description (pulls, issues, reviews, runs).
const QByteArray pulls = R"([
 {"url":"https://api.github.com/repos/acme/tools/pulls/1347","id":1,"number":1347,"state":"open","title":"Amazing new feature",
  "user":{"login":"octocat","id":1,"type":"User"},"draft":false,"updated_at":"2026-05-03T10:00:00Z",
  "requested_reviewers":[{"login":"other_user","id":2}],"requested_teams":[{"id":1,"name":"Justice League","slug":"justice-league"},{"id":2,"slug":"only-slug"},{"id":3}],
  "head":{"label":"octocat:new-topic","ref":"new-topic","repo":{"id":1296269,"name":"Hello-World"}}},
 {"number":1348,"title":"Draft","user":null,"draft":true,"updated_at":null},
 {"number":0,"title":"never numbered"}
])";
// Entry 1347 has a pull_request object and is expected to vanish from the issues, while entry 12
// has it as null and must stay. Its time, 08:00 at +02:00, is expected back as 06:00 UTC.
const QByteArray issues = R"([
 {"number":1347,"title":"Amazing new feature","user":{"login":"octocat"},"pull_request":{"url":"https://api.github.com/repos/acme/tools/pulls/1347"}},
 {"number":12,"title":"Found a bug","user":{"login":"Octocat"},"updated_at":"2026-05-02T08:00:00+02:00","labels":[{"name":"bug"}],"pull_request":null}
])";
// Each review takes a different way through the merge for pull request 1347. octocat wrote the
// pull request, so that approval is dropped, and so is the one without a user. other_user approved
// but is still in requested_reviewers, so the state shown is waiting. hubot's review survives as
// changesRequested.
const QByteArray reviews = R"([
 {"id":80,"user":{"login":"octocat"},"body":"self","state":"APPROVED"},
 {"id":81,"user":{"login":"hubot"},"state":"CHANGES_REQUESTED","submitted_at":"2026-05-03T11:00:00Z"},
 {"id":82,"user":null,"state":"APPROVED"},
 {"id":83,"user":{"login":"other_user"},"state":"APPROVED"}
])";
// timed_out is expected to be reported as failed, and display_title, not name, supplies the run's
// title.
const QByteArray runs = R"({"total_count":1,"workflow_runs":[{"id":30433642,"name":"Build","display_title":"Update README.md",
 "head_branch":"master","status":"completed","conclusion":"timed_out","run_started_at":"2026-05-03T09:00:00Z","event":"push"}]})";

class GitHubActivityFetchTest : public ::testing::Test {
protected:
    test::StandIn standIn;
    test::FixedClock clock;
    // Members are initialised in declaration order, so standIn and clock have to stay above api,
    // which is built from both.
    GitHubAPI api{standIn.http, standIn.base(), clock.function()};
    // The result of make is dereferenced unchecked, so the owner and name must be ones it accepts.
    // The paths registered below repeat them and have to change along with them.
    GitHubRepository repository = *GitHubRepository::make(QStringLiteral("acme"), QStringLiteral("tools"));

    // Registers an answer for each request of a normal fetch. The paths carry no query, although
    // the requests do. Tests also call this midway to undo their overrides, so anything registered
    // before such a call on one of these paths is lost.
    void SetUp() override
    {
        standIn.server.on("/repos/acme/tools/pulls", [](const auto &) { return Response::json(pulls); });
        standIn.server.on("/repos/acme/tools/issues", [](const auto &) { return Response::json(issues); });
        standIn.server.on("/repos/acme/tools/pulls/1347/reviews", [](const auto &) { return Response::json(reviews); });
        // Pull request 1348 needs its own reviews answer, because reviews are requested once per
        // pull request that is kept.
        standIn.server.on("/repos/acme/tools/pulls/1348/reviews", [](const auto &) { return Response::json("[]"); });
        standIn.server.on("/repos/acme/tools/actions/runs", [](const auto &) { return Response::json(runs); });
    }
    void answer(const QByteArray &path, int status, test::LoopbackHttpServer::Headers headers = {})
    {
        // Status and headers are captured by value, as the handler runs after this method has
        // returned. The answer has no body, so the expected error must come from the status and
        // headers alone.
        standIn.server.on(path, [status, headers](const auto &) {
            Response response;
            response.status = status;
            response.headers = headers;
            return response;
        });
    }
    // The star unwraps what await returns. The GitHubResult inside still holds either an activity
    // or an error, which the tests have to check before reading it.
    GitHubResult<GitHubActivity> fetch() { return *await(api.activity(repository, QStringLiteral("ghu_t"))); }
};

} // namespace

TEST_F(GitHubActivityFetchTest, PullRequestsWithReviewersIssuesAndTheLatestRun)
{
    const auto activity = fetch();
    ASSERT_TRUE(activity) << activity.error().describe().toStdString();

    // A part is a variant that can hold NeedsPermission instead of its data, so std::get also
    // asserts the kind: it throws if the part holds something else.
    const Items &pullRequests = std::get<Items>(activity->pullRequests);
    // The input has three entries; the one numbered 0 is dropped without failing the others.
    ASSERT_EQ(pullRequests.size(), 2);
    // The expected link is the web page for the number, not the API address in the entry's url
    // field.
    EXPECT_EQ(pullRequests[0].url, QUrl(QStringLiteral("https://github.com/acme/tools/pull/1347")));
    EXPECT_EQ(pullRequests[0].author, QStringLiteral("octocat"));
    // People come before teams here, with the flag marking a team. A team without a name falls
    // back to its slug, and the team that has just an id is left out.
    EXPECT_EQ(pullRequests[0].reviewers,
              (QList<Reviewer>{{"hubot", false, State::changesRequested}, {"other_user", false, State::waiting},
                               {"Justice League", true, State::waiting}, {"only-slug", true, State::waiting}}));
    EXPECT_TRUE(pullRequests[1].isDraft);
    // A null user gives an empty author and a null updated_at gives no time; neither makes the
    // entry unreadable.
    EXPECT_EQ(pullRequests[1].author, QString());
    EXPECT_FALSE(pullRequests[1].updatedAt);

    const Items &issueItems = std::get<Items>(activity->issues);
    ASSERT_EQ(issueItems.size(), 1);
    EXPECT_EQ(issueItems[0], (GitHubActivity::Item{12, QStringLiteral("Found a bug"), QStringLiteral("Octocat"),
                                                   QDateTime(QDate(2026, 5, 2), QTime(6, 0), Qt::UTC), false,
                                                   QUrl(QStringLiteral("https://github.com/acme/tools/issues/12")), {}}));

    // Two layers are unwrapped: the variant must hold the optional run, not NeedsPermission, and
    // the star then takes the run out of it.
    const auto &run = *std::get<std::optional<GitHubActivity::WorkflowRun>>(activity->latestRun);
    EXPECT_EQ(run, (GitHubActivity::WorkflowRun{30433642, QStringLiteral("Build"), QStringLiteral("Update README.md"),
                                                QStringLiteral("master"), Outcome::of(Outcome::Kind::failed),
                                                QDateTime(QDate(2026, 5, 3), QTime(9, 0), Qt::UTC),
                                                QUrl(QStringLiteral("https://github.com/acme/tools/actions/runs/30433642"))}));
    // The load time comes from the injected clock, which is why it can be compared exactly.
    EXPECT_EQ(activity->loadedAt, *clock.now);

    QByteArrayList targets;
    for (const auto &request : standIn.server.requests()) {
        targets.append(request.target);
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer ghu_t"));
    }
    // The order of arrival is not part of the contract, so the targets are sorted first. In the
    // sorted list the reviews precede the pulls query because '/' sorts before '?'. Five targets
    // also show that no reviews were requested for the entry numbered 0.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (QByteArrayList{"/repos/acme/tools/actions/runs?per_page=1",
                                       "/repos/acme/tools/issues?direction=desc&sort=updated&state=open&per_page=30",
                                       "/repos/acme/tools/pulls/1347/reviews?per_page=100",
                                       "/repos/acme/tools/pulls/1348/reviews?per_page=100",
                                       "/repos/acme/tools/pulls?direction=desc&sort=updated&state=open&per_page=30"}));
}

TEST_F(GitHubActivityFetchTest, AFailedReviewRequestOnlyEmptiesThatPullRequestsReviews)
{
    answer("/repos/acme/tools/pulls/1347/reviews", 500);
    const auto activity = fetch();
    ASSERT_TRUE(activity);
    // hubot is known from the reviews alone and disappears with them. other_user comes from the
    // pull request's own requested_reviewers and so moves up to first place.
    EXPECT_EQ(std::get<Items>(activity->pullRequests)[0].reviewers.first(), (Reviewer{"other_user", false, State::waiting}));
}

TEST_F(GitHubActivityFetchTest, WhatFailsAPartAndWhatFailsTheFetch)
{
    // A plain 403 on the runs costs just that part, which then names the permission it needs. The
    // issues are still delivered.
    answer("/repos/acme/tools/actions/runs", 403);
    auto activity = fetch();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->latestRun, (GitHubActivity::Part<std::optional<GitHubActivity::WorkflowRun>>(
                                       GitHubActivity::NeedsPermission{QStringLiteral("Actions")})));
    EXPECT_EQ(std::get<Items>(activity->issues).size(), 1);

    // On the issues path each of these fails the whole fetch. The 403 row differs from the one
    // above by its header: zero remaining requests make it a rate limit, with nullopt because the
    // answer says nothing more.
    const struct {
        int status;
        test::LoopbackHttpServer::Headers headers;
        GitHubAPIError expected;
    } cases[] = {
        {404, {}, GitHubAPIError::of(GitHubAPIError::Kind::repositoryNotShared)},
        {500, {}, GitHubAPIError::http(500)},
        {403, {{"x-ratelimit-remaining", "0"}}, GitHubAPIError::rateLimited(std::nullopt)},
        {401, {}, GitHubAPIError::of(GitHubAPIError::Kind::unauthorized)},
    };
    for (const auto &c : cases) {
        answer("/repos/acme/tools/issues", c.status, c.headers);
        EXPECT_EQ(fetch().error(), GitHubError(c.expected)) << c.status;
    }
    // Restores the good answers, including the runs still set to 403, so that the next error can
    // come from the issues body alone.
    SetUp();
    // The number is sent as the string "12". It is not converted, and one such entry makes the
    // whole answer unreadable.
    standIn.server.on("/repos/acme/tools/issues", [](const auto &) { return Response::json(R"([{"number":"12","title":"x"}])"); });
    EXPECT_EQ(fetch().error(), GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::unreadableResponse)));
}

TEST_F(GitHubActivityFetchTest, PullRequestFailureWinsAndTheRestIsAbandoned)
{
    // Issues fail at once; the pull requests fail later; the run is held and must be aborted.
    answer("/repos/acme/tools/issues", 500);
    // The 300 ms delay lets the 500 for the issues arrive first. Getting repositoryNotShared back
    // proves that the fetch waits for the pull requests before it settles on an error.
    standIn.server.on("/repos/acme/tools/pulls", [](const auto &) {
        Response response;
        response.status = 404;
        response.delayMs = 300;
        return response;
    });
    // This request is held without an answer, so the fetch can finish only if it does not wait for
    // the run.
    standIn.server.on("/repos/acme/tools/actions/runs", [](const auto &) {
        Response response;
        response.held = true;
        return response;
    });
    EXPECT_EQ(fetch().error(), GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::repositoryNotShared)));
    // The held request was abandoned: its connection is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return standIn.server.heldCount() == 0; }, 5000));

    // Cancelling the caller cancels the requests in flight.
    CancellationToken cancellation;
    // SetUp() has to come before the held handler, since it registers the runs path too and would
    // replace it.
    SetUp();
    standIn.server.on("/repos/acme/tools/actions/runs", [](const auto &) {
        Response response;
        response.held = true;
        return response;
    });
    // fetch() would block until the end, so the future is taken directly and left pending.
    auto pending = api.activity(repository, QStringLiteral("t"), cancellation);
    // Cancelling must hit a request that is under way, so the test first waits until the server
    // holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.server.heldCount() == 1; }, 5000));
    cancellation.cancel();
    EXPECT_TRUE(await(pending)->error().isCancellation());
}

TEST_F(GitHubActivityFetchTest, RunOutcomes)
{
    // The outcome is decided in two steps. Any status but the exact text "completed" counts as
    // running whatever the conclusion, so null and "Completed" do too. After that the conclusion
    // decides: an unlisted one is kept as text cut to 30 characters, and null becomes "finished".
    // A run without a name is called "Workflow", and id 0 means no run at all.
    const struct {
        QByteArray run;
        std::optional<GitHubActivity::WorkflowRun::Outcome> outcome;
        QString name;
    } cases[] = {
        {R"({"id":1,"status":"in_progress","conclusion":"success"})", Outcome::of(Outcome::Kind::running), "Workflow"},
        {R"({"id":1,"status":null,"conclusion":"failure"})", Outcome::of(Outcome::Kind::running), "Workflow"},
        {R"({"id":1,"status":"completed","conclusion":"success","name":"CI"})", Outcome::of(Outcome::Kind::succeeded), "CI"},
        {R"({"id":1,"status":"completed","conclusion":"startup_failure"})", Outcome::of(Outcome::Kind::failed), "Workflow"},
        {R"({"id":1,"status":"completed","conclusion":"cancelled"})", Outcome::of(Outcome::Kind::cancelled), "Workflow"},
        {R"({"id":1,"status":"completed","conclusion":"action_required_for_a_very_long_reason"})",
         Outcome::other(QStringLiteral("action_required_for_a_very_lon")), "Workflow"},
        {R"({"id":1,"status":"completed","conclusion":null})", Outcome::other(QStringLiteral("finished")), "Workflow"},
        {R"({"id":1,"status":"Completed","conclusion":"success"})", Outcome::of(Outcome::Kind::running), "Workflow"},
        {R"({"id":0,"status":"completed"})", std::nullopt, {}},
    };
    for (const auto &c : cases) {
        const QByteArray body = "{\"workflow_runs\":[" + c.run + "]}";
        standIn.server.on("/repos/acme/tools/actions/runs", [body](const auto &) { return Response::json(body); });
        const auto activity = fetch();
        ASSERT_TRUE(activity) << c.run.toStdString();
        const auto &run = std::get<std::optional<GitHubActivity::WorkflowRun>>(activity->latestRun);
        // Presence is compared first, so the row with id 0 is still checked although the block
        // below skips it.
        EXPECT_EQ(run.has_value(), c.outcome.has_value()) << c.run.toStdString();
        if (run && c.outcome) {
            EXPECT_EQ(run->outcome, *c.outcome) << c.run.toStdString();
            EXPECT_EQ(run->name, c.name);
            EXPECT_FALSE(run->branch);
            EXPECT_EQ(run->title, QString());
        }
    }
    // An empty list is a success without a run, distinct from both an error and NeedsPermission.
    standIn.server.on("/repos/acme/tools/actions/runs", [](const auto &) { return Response::json(R"({"workflow_runs":[]})"); });
    EXPECT_EQ(fetch()->latestRun, (GitHubActivity::Part<std::optional<GitHubActivity::WorkflowRun>>(std::nullopt)));
}
