// The GitHub service: decoding pages as GitHub sends them, the activity fetch against a
// loopback stand-in with slow answers, and the keyring calls that block their caller.
#include "QuorvelCore/GitHub/GitHubAPI.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/GitHub/URLSessionHTTPClient.h"
#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A user object as GitHub embeds it (owner, user, reviewers).
QByteArray user(const QByteArray &login, int id)
{
    // The login goes into the JSON and the addresses as it is, so it must need no escaping.
    const QByteArray base = "https://api.github.com/users/" + login;
    return "{\"login\":\"" + login + "\",\"id\":" + QByteArray::number(id) + ",\"node_id\":\"MDQ6VXNlcjE=\","
        + "\"avatar_url\":\"https://avatars.githubusercontent.com/u/" + QByteArray::number(id) + "?v=4\",\"gravatar_id\":\"\","
        + "\"url\":\"" + base + "\",\"html_url\":\"https://github.com/" + login + "\",\"followers_url\":\"" + base + "/followers\","
        + "\"following_url\":\"" + base + "/following{/other_user}\",\"gists_url\":\"" + base + "/gists{/gist_id}\","
        + "\"starred_url\":\"" + base + "/starred{/owner}{/repo}\",\"subscriptions_url\":\"" + base + "/subscriptions\","
        + "\"organizations_url\":\"" + base + "/orgs\",\"repos_url\":\"" + base + "/repos\",\"events_url\":\"" + base + "/events{/privacy}\","
        + "\"received_events_url\":\"" + base + "/received_events\",\"type\":\"User\",\"site_admin\":false}";
}

// A full repository object with its many address fields, about 5 KB.
QByteArray repository(int id)
{
    // The number makes the name, the addresses and the id differ between elements, so a page
    // doesn't repeat one object.
    const QByteArray name = "project-" + QByteArray::number(id);
    const QByteArray base = "https://api.github.com/repos/octocat/" + name;
    QByteArray json = "{\"id\":" + QByteArray::number(1000 + id) + ",\"node_id\":\"MDEwOlJlcG9zaXRvcnkxMjk2MjY5\",\"name\":\"" + name
        + "\",\"full_name\":\"octocat/" + name + "\",\"owner\":" + user("octocat", 1) + ",\"private\":false,"
        + "\"html_url\":\"https://github.com/octocat/" + name + "\",\"description\":\"This your first repo! It does many things.\","
        + "\"fork\":false,\"url\":\"" + base + "\"";
    // Each name becomes a field of its own, for example "tags_url" with an address ending in
    // /tags{/sha}. They give the object its realistic bulk.
    for (const char *field : {"archive", "assignees", "blobs", "branches", "collaborators", "comments", "commits", "compare",
                              "contents", "contributors", "deployments", "downloads", "events", "forks", "git_commits",
                              "git_refs", "git_tags", "hooks", "issue_comment", "issue_events", "issues", "keys", "labels",
                              "languages", "merges", "milestones", "notifications", "pulls", "releases", "stargazers",
                              "statuses", "subscribers", "subscription", "tags", "teams", "trees"})
        json += ",\"" + QByteArray(field) + "_url\":\"" + base + "/" + field + "{/sha}\"";
    // The day is one digit after a fixed 0, and id % 9 + 1 keeps it between 1 and 9: id 17 gives
    // 17 % 9 + 1 = 9, so 2026-05-09.
    json += ",\"clone_url\":\"https://github.com/octocat/" + name + ".git\",\"homepage\":\"https://github.com\",\"language\":null,"
        + "\"forks_count\":9,\"stargazers_count\":80,\"watchers_count\":80,\"size\":108,\"default_branch\":\"master\","
        + "\"open_issues_count\":0,\"topics\":[\"octocat\",\"atom\",\"electron\",\"api\"],\"has_issues\":true,"
        + "\"pushed_at\":\"2026-05-0" + QByteArray::number(1 + id % 9) + "T06:39:12Z\",\"created_at\":\"2011-01-26T19:01:12Z\","
        + "\"updated_at\":\"2026-01-26T19:14:43Z\",\"permissions\":{\"admin\":false,\"push\":false,\"pull\":true}}";
    return json;
}

// A pull-request list element: head and base carry full repository objects.
QByteArray pullRequest(int number)
{
    // One element embeds two repositories and six user objects, counting the repositories' owners,
    // so it is far larger than its own fields suggest. Head and base get neighbouring numbers and
    // so differ.
    const QByteArray n = QByteArray::number(number);
    return "{\"url\":\"https://api.github.com/repos/octocat/tools/pulls/" + n + "\",\"id\":" + n + ",\"number\":" + n
        + ",\"state\":\"open\",\"locked\":false,\"title\":\"Amazing new feature " + n + "\",\"user\":" + user("octocat", 1)
        + ",\"body\":\"Please pull these awesome changes in!\",\"created_at\":\"2026-04-10T20:09:31Z\","
        + "\"updated_at\":\"2026-05-0" + QByteArray::number(1 + number % 9) + "T20:09:31Z\",\"draft\":false,"
        + "\"requested_reviewers\":[" + user("other_user", 2) + "],\"requested_teams\":[{\"id\":1,\"name\":\"Justice League\",\"slug\":\"justice-league\"}],"
        + "\"head\":{\"label\":\"octocat:new-topic\",\"ref\":\"new-topic\",\"sha\":\"6dcb09b5b57875f334f61aebed695e2e4193db5e\",\"user\":"
        + user("octocat", 1) + ",\"repo\":" + repository(number) + "},\"base\":{\"label\":\"octocat:master\",\"ref\":\"master\","
        + "\"sha\":\"6dcb09b5b57875f334f61aebed695e2e4193db5e\",\"user\":" + user("octocat", 1) + ",\"repo\":" + repository(number + 1) + "}}";
}

// Builds a JSON array from elements numbered 1 to `count`; a count of 0 gives the valid empty
// array [].
QByteArray joined(int count, QByteArray (*element)(int))
{
    QByteArrayList elements;
    for (int i = 1; i <= count; ++i)
        elements.append(element(i));
    return "[" + elements.join(',') + "]";
}

// Answers every request at once from memory, so that only decoding is measured.
class ReadyClient : public HTTPClient {
public:
    // Keyed by the path of the address alone, so requests that differ only in their query get the
    // same body.
    QHash<QString, QByteArray> bodies;

    QFuture<HTTPResult> send(const URLRequest &request, const CancellationToken &) const override
    {
        HTTPExchange exchange;
        exchange.response.statusCode = 200;
        // A path without an entry gets an empty array with status 200, so a mistyped key shows up
        // as an empty result, not as an error.
        exchange.body = bodies.value(request.url.path(), "[]");
        return QtFuture::makeReadyFuture(HTTPResult(exchange));
    }
};

// Runs the event loop of this thread while waiting, because network replies are delivered through
// it; blocking on the future here would keep them from arriving. The 5 ms is an upper bound for
// one round of events, not a pause, so the loop polls and notices the end quickly. A future that
// is already finished returns without touching the event loop.
template<typename T>
T waitFor(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.result();
}

void RepositoryPage(benchmark::State &state)
{
    auto client = std::make_shared<ReadyClient>();
    // The id in this answer has to match the one in the path below; with another id the lookup
    // would miss and the benchmark would decode an empty array.
    client->bodies.insert(QStringLiteral("/user/installations"), R"({"installations":[{"id":1}]})");
    client->bodies.insert(QStringLiteral("/user/installations/1/repositories"),
                          "{\"total_count\":1,\"repositories\":" + joined(int(state.range(0)), repository) + "}");
    const GitHubAPI api(client);
    for (auto _ : state) {
        auto result = waitFor(api.repositories(QStringLiteral("t")));
        benchmark::DoNotOptimize(result);
    }
    // The size of one prepared body, not a sum over the iterations, to set the time against.
    state.counters["bytes"] = double(client->bodies.value(QStringLiteral("/user/installations/1/repositories")).size());
}
// Ten times the elements in the second case shows whether decoding grows in step with the page.
BENCHMARK(RepositoryPage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void PullRequestPage(benchmark::State &state)
{
    auto client = std::make_shared<ReadyClient>();
    client->bodies.insert(QStringLiteral("/repos/octocat/tools/pulls"), joined(int(state.range(0)), pullRequest));
    // Entered explicitly because this answer is an object holding a list, while the client's
    // default is a bare array. Lists without an entry here are answered as empty.
    client->bodies.insert(QStringLiteral("/repos/octocat/tools/actions/runs"), R"({"workflow_runs":[]})");
    const GitHubAPI api(client);
    // From here on this name hides the function `repository`, so bodies built with that function
    // have to be made above this line.
    const auto repository = GitHubRepository::make(QStringLiteral("octocat"), QStringLiteral("tools"));
    for (auto _ : state) {
        auto result = waitFor(api.activity(*repository, QStringLiteral("t")));
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = double(client->bodies.value(QStringLiteral("/repos/octocat/tools/pulls")).size());
}
BENCHMARK(PullRequestPage)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

void Combined(benchmark::State &state)
{
    QList<GitHubActivity> activities;
    for (int a = 0; a < 50; ++a) {
        QList<GitHubActivity::Item> items;
        for (int i = 0; i < 30; ++i) {
            // The times of the 50 activities interleave, so joining the lists end to end would not
            // put them in order: item 1 of activity 0 is at +101 s, between activity 2's first
            // item at +74 s and activity 3's at +111 s. The largest offset is 49 * 37 + 29 * 101 =
            // 4742, below 5000, and no two items of a list share a time.
            items.append({i + 1, QStringLiteral("Item"), QStringLiteral("octocat"),
                          QDateTime::fromSecsSinceEpoch(1'700'000'000 + (a * 37 + i * 101) % 5000, Qt::UTC), false, QUrl(), {}});
        }
        // The same 30 items serve as both lists, so the merge handles 1,500 entries in each.
        activities.append({items, items, std::optional<GitHubActivity::WorkflowRun>(), QDateTime::currentDateTimeUtc()});
    }
    for (auto _ : state) {
        auto merged = GitHubActivity::combined(activities);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(Combined)->Unit(benchmark::kMicrosecond);

void KeyringLoadAndSave(benchmark::State &state)
{
    // The random part gives each call of this function an entry of its own, apart from any entry
    // the application keeps. The library may call the function several times while it settles on
    // an iteration count, so the entry is removed at the end of each call.
    KeychainCredentialStore store(QStringLiteral("io.github.quorvel.Bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  QStringLiteral("github-user"));
    const QByteArray item(600, 'x');
    // The first save shows whether a keyring answers at all, and leaves an item for the load case
    // to read.
    if (!store.save(item)) {
        state.SkipWithError("no keyring: run through scripts/bench");
        return;
    }
    for (auto _ : state) {
        // Argument 0 measures load and 1 measures save, which here writes under a name that
        // already has an item.
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(store.load());
        else
            benchmark::DoNotOptimize(store.save(item));
    }
    (void)store.remove();
}
BENCHMARK(KeyringLoadAndSave)->ArgName("save")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every answer of the stand-in is delayed 50 ms: the three lists and then the 30 review
// requests overlap, so the fetch takes a few delays, not 33.
void ActivityOverLoopback(benchmark::State &state)
{
    test::LoopbackHttpServer server;
    const QByteArray pulls = joined(30, pullRequest);
    server.otherwise([&pulls](const test::LoopbackHttpServer::Request &request) {
        // Chosen by the end of the path: pull requests, then workflow runs in their object form,
        // and an empty array for everything else, the review requests included.
        test::LoopbackHttpServer::Response response = test::LoopbackHttpServer::Response::json(
            request.path.endsWith("/pulls") ? pulls : request.path.endsWith("/runs") ? QByteArray(R"({"workflow_runs":[]})") : QByteArray("[]"));
        // One after another, 33 answers would take at least 33 * 50 = 1650 ms. With Qt's default
        // of six connections to a host, the 30 review requests need five rounds, so about 50 + 250
        // = 300 ms is the least to expect.
        response.delayMs = 50;
        return response;
    });
    // Declared before the API object, whose client holds a plain pointer to it, so that it is
    // destroyed after that object.
    QNetworkAccessManager session;
    // The second argument replaces the service's address with the local server's, so the
    // measurement doesn't depend on the network.
    const GitHubAPI api(std::make_shared<URLSessionHTTPClient>(&session), server.url(QStringLiteral("/")));
    const auto repository = GitHubRepository::make(QStringLiteral("octocat"), QStringLiteral("tools"));
    for (auto _ : state) {
        auto result = waitFor(api.activity(*repository, QStringLiteral("t")));
        if (!result)
            state.SkipWithError(result.error().describe().toUtf8().constData());
    }
}
// Wall-clock time is what counts here, since the delays of the answers are the point of the
// measurement.
BENCHMARK(ActivityOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
