// GitHub's REST answers as the API reads them (installations, repositories, the account,
// pull requests, issues, reviews, workflow runs), with any status, Link header and rate-limit
// headers. Every call ends, within the page limit, with a failure or a result that keeps its
// promises: repositories listed once each, newest push first, summaries of at most 300
// characters; pull requests and issues numbered from 1 with their pages on github.com, titles
// of at most 300 characters, authors of 39, at most 20 reviewers; a run numbered from 1 with
// its page, a name of at most 100 characters, a title of 200, a branch of 100.
//   input: <status per route ×7> link header \0 rate-limit header value \0 bodies of
//          installations \0 repositories \0 user \0 pulls \0 issues \0 reviews \0 runs
#include "support/FuzzTarget.h"
#include "support/ScriptedHttpClient.h"

#include "QuorvelCore/GitHub/GitHubAPI.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QSet>

using namespace quorvel;

namespace {

constexpr int routeCount = 7;

// The route of a request: the index of its body, or -1 for a path no route serves.
int routeOf(const QString &path)
{
    if (path == u"/user/installations")
        return 0;
    if (path.startsWith(u"/user/installations/") && path.endsWith(u"/repositories"))
        return 1;
    if (path == u"/user")
        return 2;
    if (path == u"/repos/acme/tools/pulls")
        return 3;
    if (path == u"/repos/acme/tools/issues")
        return 4;
    if (path.startsWith(u"/repos/acme/tools/pulls/") && path.endsWith(u"/reviews"))
        return 5;
    if (path == u"/repos/acme/tools/actions/runs")
        return 6;
    return -1;
}

struct Script {
    uint8_t statuses[routeCount] = {};
    QByteArray link;
    QByteArray limitValue;
    QByteArray bodies[routeCount];

    HTTPResult answer(const URLRequest &request) const
    {
        const int route = routeOf(request.url.path());
        if (route < 0)
            return fuzz::httpAnswer(404, R"({"message":"Not Found"})");
        HTTPHeaderFields headers;
        if (!link.isEmpty())
            headers.append({"Link", link});
        const uint8_t pick = statuses[route];
        int status = 200;
        if (pick >= 230) {
            status = pick * 3 - 500; // 190 to 265: odd successes and failures
        } else if (pick >= 220) {
            status = 403;
            headers.append({"retry-after", limitValue});
        } else if (pick >= 210) {
            status = 403;
            headers.append({QByteArray("x-ratelimit-remaining"), QByteArray("0")});
            headers.append({"x-ratelimit-reset", limitValue});
        } else if (pick >= 200) {
            status = 429;
            headers.append({"x-ratelimit-reset", limitValue});
        } else if (pick >= 190) {
            status = 401;
        } else if (pick >= 180) {
            status = 404;
        } else if (pick >= 160) {
            status = 403;
        }
        return fuzz::httpAnswer(status, bodies[route], headers);
    }
};

bool isPageOf(const QUrl &url, const QString &kind, qint64 number)
{
    return url.scheme() == u"https" && url.host() == u"github.com"
           && url.path() == QStringLiteral("/acme/tools/") + kind + u'/' + QString::number(number);
}

void checkItems(const QList<GitHubActivity::Item> &items, const QString &kind)
{
    for (const GitHubActivity::Item &item : items) {
        FUZZ_CHECK(item.number >= 1 && isPageOf(item.url, kind, item.number));
        FUZZ_CHECK(graphemeCount(item.title) <= 300 && graphemeCount(item.author) <= 39);
        FUZZ_CHECK(item.reviewers.size() <= 20);
        if (kind == u"issues")
            FUZZ_CHECK(item.reviewers.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    auto script = std::make_shared<Script>();
    for (uint8_t &status : script->statuses)
        status = input.byte();
    script->link = input.part();
    script->limitValue = input.part();
    for (QByteArray &body : script->bodies)
        body = input.part();

    const auto http = std::make_shared<fuzz::ScriptedHttpClient>(
        [script](const URLRequest &request) { return script->answer(request); });
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    const GitHubAPI api(http, gitHubAPIBase(), [now] { return now; });
    const QString token = QStringLiteral("ghu_token");

    const auto repositories = http->await(api.repositories(token));
    if (repositories) {
        QSet<qint64> ids;
        std::optional<QDateTime> previous;
        bool undated = false;
        for (const GitHubRemoteRepository &repository : *repositories) {
            FUZZ_CHECK(!ids.contains(repository.id));
            ids.insert(repository.id);
            FUZZ_CHECK(graphemeCount(repository.summary) <= 300);
            if (!repository.updatedAt) {
                undated = true;
                continue;
            }
            FUZZ_CHECK(!undated && (!previous || *previous >= *repository.updatedAt));
            previous = repository.updatedAt;
        }
    } else {
        (void)repositories.error().describe();
    }

    const auto user = http->await(api.currentUser(token));
    if (!user)
        (void)user.error().describe();

    const GitHubRepository repository = *GitHubRepository::make(QStringLiteral("acme"), QStringLiteral("tools"));
    const auto activity = http->await(api.activity(repository, token));
    if (!activity) {
        (void)activity.error().describe();
        return 0;
    }
    if (const auto *pulls = std::get_if<QList<GitHubActivity::Item>>(&activity->pullRequests))
        checkItems(*pulls, QStringLiteral("pull"));
    if (const auto *issues = std::get_if<QList<GitHubActivity::Item>>(&activity->issues))
        checkItems(*issues, QStringLiteral("issues"));
    if (const auto *run = std::get_if<std::optional<GitHubActivity::WorkflowRun>>(&activity->latestRun); run && *run) {
        FUZZ_CHECK((*run)->id >= 1 && isPageOf((*run)->url, QStringLiteral("actions/runs"), (*run)->id));
        FUZZ_CHECK(graphemeCount((*run)->name) <= 100 && graphemeCount((*run)->title) <= 200);
        FUZZ_CHECK(!(*run)->branch || graphemeCount(*(*run)->branch) <= 100);
        FUZZ_CHECK(graphemeCount((*run)->outcome.text) <= 30);
    }
    FUZZ_CHECK(activity->loadedAt == now);
    return 0;
}
