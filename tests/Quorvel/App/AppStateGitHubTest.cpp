#include "AppStateFixture.h"

#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"

#include "support/QStringPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using Response = quorvel::test::LoopbackHttpServer::Response;

namespace {

TEST(AppStateGitHub, ActivityIsCachedPerAccountsForFiveMinutesAndOneGeneration)
{
    test::StandIn standIn;
    test::FakeGitHub gitHub {standIn.server};
    test::FixedClock clock;
    test::RecordingSleep sleep;
    bool failing = false;
    // The route reads the flag on each request, so flipping it later turns the same server from
    // working to failing.
    gitHub.route = [&](const auto &request, const QString &) {
        if (failing)
            return Response::json(R"({"message":"boom"})", 500);
        if (request.path.endsWith("/actions/runs"))
            return Response::json(R"({"workflow_runs":[]})");
        return Response::json("[]");
    };
    GitHubAccounts accounts({{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}}, standIn.http,
                            std::make_shared<test::MemoryStore>(), sleep.function(), clock.function(),
                            GitHubHosts {standIn.base(), standIn.base()});
    // The spy must exist before beginSignIn, or an early end of the sign-in could be missed.
    QSignalSpy ended(&accounts, &GitHubAccounts::signInEnded);
    accounts.beginSignIn();
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_EQ(accounts.logins(), QStringList {"octocat"});

    AppStateFixture fixture;
    AppState &state = fixture.make();
    state.setGitHub(&accounts);
    state.setClock(clock.function());
    const GitHubRepository tools = *GitHubRepository::make("acme", "tools");
    EXPECT_EQ(AppState::gitHubActivityKey(tools, accounts.logins()), u"acme/tools|[\"octocat\"]"_qs);
    EXPECT_EQ(AppState::gitHubActivityKey(tools, {}), u"acme/tools|[]"_qs);

    // A fetch also asks for other paths, such as the workflow runs. Counting one path is enough,
    // and the checks compare counts rather than expect an exact number.
    const auto fetches = [&] { return standIn.server.requestsTo("/repos/acme/tools/pulls").size(); };
    const auto fetch = [&] {
        const auto future = state.gitHubActivity(tools);
        EXPECT_TRUE(test::finish(future));
        return future.result();
    };
    ASSERT_TRUE(fetch());
    const auto first = fetches();
    ASSERT_GT(first, 0);

    clock.advance(299);
    ASSERT_TRUE(fetch());
    EXPECT_EQ(fetches(), first) << "299 seconds: the cached activity";
    clock.advance(1);
    ASSERT_TRUE(fetch());
    const auto second = fetches();
    EXPECT_GT(second, first) << "300 seconds: fetched again";

    state.raiseGitHubRefreshGeneration();
    ASSERT_TRUE(fetch());
    const auto third = fetches();
    EXPECT_GT(third, second) << "a new generation makes the cache stale";

    // A failed fetch leaves the entry in place.
    clock.advance(400);
    failing = true;
    EXPECT_FALSE(fetch());
    failing = false;
    // Turning the clock back makes the entry fresh again. Had the failure removed or replaced it,
    // the next fetch would raise the count.
    clock.advance(-400);
    const auto afterFailure = fetches();
    ASSERT_TRUE(fetch());
    EXPECT_EQ(fetches(), afterFailure) << "the failure left the cached entry in place";
    state.setGitHub(nullptr);
}

} // namespace
