/*
 * Checks the GitHub REST client: which next-page links it follows, how it turns statuses and
 * headers into errors, how those errors read, and how it gathers repositories over installations
 * and pages. The network tests register handlers on a loopback server, call `api`, wait with
 * await() and compare the result, in places also the requests that the server recorded. Helpers in
 * the fixture build the JSON pages and the `Link` headers that lead from one page to the next. A
 * test may register a path several times, and its later steps count on the newest handler being
 * the one that answers.
 */
#include "QuorvelCore/GitHub/GitHubAPI.h"

#include "QuorvelCore/GitHub/Await.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/Text/Formatting.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::await;
using Response = quorvel::test::LoopbackHttpServer::Response;
using APIKind = GitHubAPIError::Kind;

namespace {

// Members are built in the order of their declaration, so `standIn` and `clock` must stay above
// `api`, which is constructed from both.
class GitHubAPITest : public ::testing::Test {
protected:
    test::StandIn standIn;
    // Stands still unless moved, so an expected time such as now plus 60 seconds can be worked out
    // before the request is made.
    test::FixedClock clock;
    GitHubAPI api{standIn.http, standIn.base(), clock.function()};

    QByteArray link(const QString &pathAndQuery) const
    {
        return "<" + standIn.server.url(pathAndQuery).toEncoded() + ">; rel=\"next\"";
    }
    // `pushedAt` goes in as raw JSON: a date needs its own quotes, and `null` stands bare. `extra`
    // lands just before the closing brace, so text in it has to begin with a comma.
    static QByteArray repository(qint64 id, const QByteArray &owner, const QByteArray &name, const QByteArray &pushedAt,
                                 const QByteArray &extra = {})
    {
        return "{\"id\":" + QByteArray::number(id) + ",\"name\":\"" + name + "\",\"full_name\":\"" + owner + "/" + name
            + "\",\"owner\":{\"login\":\"" + owner + "\",\"id\":1,\"type\":\"User\"},\"private\":false,"
            + "\"description\":null,\"pushed_at\":" + pushedAt + extra + "}";
    }
    static Response page(const QByteArray &key, const QList<QByteArray> &elements, const QByteArray &linkHeader = {})
    {
        // `total_count` covers this page alone. In a listing of two pages it is smaller than the
        // real total, so a client that stopped at that count would miss the second page.
        Response response = Response::json("{\"total_count\":" + QByteArray::number(elements.size()) + ",\"" + key + "\":["
                                           + elements.toList().join(',') + "]}");
        if (!linkHeader.isEmpty())
            response.headers.append({"Link", linkHeader});
        return response;
    }
    QStringList names(const QList<GitHubRemoteRepository> &repositories) const
    {
        QStringList result;
        for (const auto &repository : repositories)
            result.append(repository.repository.fullName());
        return result;
    }
};

} // namespace

TEST(GitHubAPINextPage, OnlyAQuotedNextLinkOnTheAPIHost)
{
    // A null `expected` means that no page may be returned. Links are tried in order and unusable
    // ones passed over, as the row with a foreign host before `/y` shows. The host is compared as
    // written: the upper-case and the percent-encoded spelling are refused, although a URL parser
    // would turn both into the same host. Port 443 passes and 8443 does not. The relation must be
    // quoted and in lower case; a tab may stand around it, a line break may not.
    const struct {
        const char *header;
        const char *expected;
    } cases[] = {
        {R"(<https://api.github.com/user/installations?page=5>; rel="last", <https://api.github.com/user/installations?page=2>; rel="next")",
         "https://api.github.com/user/installations?page=2"},
        {R"(<http://api.github.com/x>; rel="next")", nullptr},
        {R"(<https://evil.example/x>; rel="next", <https://api.github.com/y>; rel="next")", "https://api.github.com/y"},
        {R"(<https://API.GITHUB.COM/x>; rel="next")", nullptr},
        {R"(<https://%61pi.github.com/x>; rel="next")", nullptr},
        {R"(<https://api.github.com:8443/x>; rel="next")", nullptr},
        {R"(<https://api.github.com:443/x>; rel="next")", "https://api.github.com:443/x"},
        {R"(<https://api.github.com/x>; rel=next)", nullptr},
        {R"(<https://api.github.com/x>; REL="NEXT")", nullptr},
        {R"(https://api.github.com/x; rel="next")", nullptr},
        {"<https://api.github.com/x>;\trel=\"next\"\t", "https://api.github.com/x"},
        {"<https://api.github.com/x>;\nrel=\"next\"", nullptr},
        {R"(<https://api.github.com/x>)", nullptr},
        {R"(<https://api.github.com/a b>; rel="next")", nullptr},
        {"", nullptr},
        {",,,", nullptr},
    };
    for (const auto &c : cases) {
        const auto next = GitHubAPI::nextPage(QString::fromUtf8(c.header));
        EXPECT_EQ(next.has_value(), c.expected != nullptr) << c.header;
        // A mismatch was already reported by the line above; the check keeps the test from reading
        // an absent URL or a null text.
        if (next && c.expected) {
            EXPECT_EQ(next->toString(), QString::fromUtf8(c.expected)) << c.header;
        }
    }
    EXPECT_FALSE(GitHubAPI::nextPage(std::nullopt));
}

TEST_F(GitHubAPITest, StatusesAndRateLimits)
{
    // 1714815000 is 4 May 2024, 09:30 UTC, the time the rows with a numeric reset header must
    // yield.
    const QDateTime reset = QDateTime::fromSecsSinceEpoch(1714815000, Qt::UTC);
    // 429 counts as a rate limit by itself. 403 does so only when no requests remain or when
    // `retry-after` is a whole number; otherwise it stays a plain HTTP error. 401 stays
    // unauthorized even with nothing remaining. A reset time that is not a decimal number, such as
    // `soon` or `0x10`, loses the time but keeps the rate limit. A success without a usable body,
    // 204 included, is unreadable.
    const struct {
        int status;
        test::LoopbackHttpServer::Headers headers;
        QByteArray body;
        // No value means that the call has to succeed.
        std::optional<GitHubAPIError> error;
    } cases[] = {
        {200, {}, R"({"login":"octocat","id":1})", std::nullopt},
        {429, {}, {}, GitHubAPIError::rateLimited(std::nullopt)},
        {429, {{"x-ratelimit-reset", "1714815000"}}, {}, GitHubAPIError::rateLimited(reset)},
        {403, {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", "1714815000"}}, {}, GitHubAPIError::rateLimited(reset)},
        {403, {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "soon"}}, {}, GitHubAPIError::rateLimited(std::nullopt)},
        {403, {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "0x10"}}, {}, GitHubAPIError::rateLimited(std::nullopt)},
        {403, {{"x-ratelimit-remaining", "12"}}, {}, GitHubAPIError::http(403)},
        {403, {}, {}, GitHubAPIError::http(403)},
        // GitHub's secondary limit: retry-after in whole seconds, requests still remaining.
        {403, {{"x-ratelimit-remaining", "4000"}, {"retry-after", "60"}}, {}, GitHubAPIError::rateLimited(clock.now->addSecs(60))},
        {403, {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}}, {}, GitHubAPIError::http(403)},
        {401, {{"x-ratelimit-remaining", "0"}}, {}, GitHubAPIError::of(APIKind::unauthorized)},
        {404, {}, R"({"message":"Not Found"})", GitHubAPIError::http(404)},
        {500, {}, {}, GitHubAPIError::http(500)},
        {204, {}, {}, GitHubAPIError::of(APIKind::unreadableResponse)},
        {200, {}, {}, GitHubAPIError::of(APIKind::unreadableResponse)},
        {200, {}, R"({"login":7})", GitHubAPIError::of(APIKind::unreadableResponse)},
    };
    for (const auto &c : cases) {
        // Replaces the handler of the previous row, so each row gets its own answer on the same
        // path.
        standIn.server.on("/user", [&c](const auto &) {
            Response response;
            response.status = c.status;
            response.headers = c.headers;
            response.body = c.body;
            return response;
        });
        // await() wraps the call's own result in an optional. The star removes that layer, and
        // `user` still holds either an account or an error.
        const auto user = *await(api.currentUser(QStringLiteral("ghu_token")));
        if (c.error) {
            ASSERT_FALSE(user) << c.status;
            EXPECT_EQ(user.error(), GitHubError(*c.error)) << c.status << " " << c.headers.value(0).first.toStdString();
        } else {
            ASSERT_TRUE(user) << user.error().describe().toStdString();
            EXPECT_EQ(user->login, QStringLiteral("octocat"));
        }
    }
    // One request stands for the rest, since the rows differ in the answer and not in what is
    // sent.
    const auto request = standIn.server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer ghu_token"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(request.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    EXPECT_EQ(request.header("User-Agent"), QByteArray("Quorvel"));
}

TEST_F(GitHubAPITest, ErrorTexts)
{
    const QDateTime reset(QDate(2026, 5, 4), QTime(15, 7), Qt::UTC);
    EXPECT_EQ(GitHubError(GitHubAPIError::rateLimited(std::nullopt)).describe(),
              QStringLiteral("GitHub is limiting requests right now. Try again in a few minutes."));
    // The expected text uses the same shortTime() as a building block, so the wording is checked
    // without fixing a time format or zone.
    EXPECT_EQ(GitHubAPIError::rateLimited(reset).recoverySuggestion(), QStringLiteral("Try again after ") + shortTime(reset) + u'.');
    EXPECT_EQ(GitHubError(GitHubAPIError::http(502)).describe(),
              QStringLiteral("GitHub returned an error (HTTP 502). Try again in a moment."));
    EXPECT_EQ(GitHubError(GitHubAPIError::of(APIKind::repositoryNotShared)).describe(),
              QStringLiteral("Quorvel can’t see this repository on GitHub. Choose it in Settings › GitHub › Choose "
                             "Repositories…, or check that the linked name is right."));
    // The text of the network error is put in brackets as it is, with its own full stop inside.
    EXPECT_EQ(GitHubError(URLError::timedOutError()).describe(),
              QStringLiteral("GitHub couldn’t be reached (The request timed out.). Check your internet connection and try again."));
}

TEST_F(GitHubAPITest, RepositoriesOfEveryInstallationOverPages)
{
    standIn.server.on("/user/installations", [this](const auto &request) {
        // The first request carries `per_page=100`, which contains `page=1` but not `page=2`, so
        // this search tells the pages apart. A page size such as 20 would break it.
        if (request.query.contains("page=2"))
            return page("installations", {R"({"id":22,"app_id":1})"});
        return page("installations", {R"({"id":11,"app_id":1})"}, link("/user/installations?per_page=100&page=2"));
    });
    standIn.server.on("/user/installations/11/repositories", [this](const auto &request) {
        if (request.query.contains("page=2"))
            return page("repositories", {repository(3, "acme", "undated", "null"), repository(4, "-bad", "x", "null")});
        // The first page puts a link to another host ahead of the real one, so paging works only
        // if the foreign link is passed over and the search goes on.
        return page("repositories",
                    {repository(1, "acme", "old", "\"2024-01-01T00:00:00Z\""),
                     repository(2, "acme", "new", "\"2026-05-01T10:00:00+02:00\"")},
                    R"(<https://elsewhere.example/x>; rel="next", )" + link("/user/installations/11/repositories?page=2"));
    });
    standIn.server.on("/user/installations/22/repositories", [](const auto &) {
        // Id 2 comes again with another name and a later push. If the later listing won, the first
        // name would be `acme/renamed-later`, dated 3 May.
        return page("repositories", {repository(2, "acme", "renamed-later", "\"2026-05-03T00:00:00Z\""),
                                     repository(5, "acme", "undated-too", "null"),
                                     repository(6, "acme", "described", "\"2025-01-01T00:00:00Z\"", "")});
    });

    const auto listed = *await(api.repositories(QStringLiteral("t")));
    ASSERT_TRUE(listed) << listed.error().describe().toStdString();
    // Newest push first; the first listing of id 2 wins; undated ones last in listing order;
    // a rejected owner is left out.
    EXPECT_EQ(names(*listed), (QStringList{"acme/new", "acme/described", "acme/old", "acme/undated", "acme/undated-too"}));
    // 10:00 at an offset of two hours is 08:00 UTC, so the offset has to be applied and not
    // dropped.
    EXPECT_EQ(listed->first().updatedAt, QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(listed->first().summary, QString());
    QByteArrayList targets;
    for (const auto &request : standIn.server.requests())
        targets.append(request.target);
    // All installation pages are read before the first repository page, and the requests follow
    // one another in order. A next link is used as given: page 2 of installation 11 has no
    // `per_page` because its link had none.
    EXPECT_EQ(targets, (QByteArrayList{"/user/installations?per_page=100", "/user/installations?per_page=100&page=2",
                                       "/user/installations/11/repositories?per_page=100",
                                       "/user/installations/11/repositories?page=2",
                                       "/user/installations/22/repositories?per_page=100"}));
}

TEST_F(GitHubAPITest, RepositoryListingLimitsAndFailures)
{
    // Every installation page names a next page: the 11th is never asked for.
    standIn.server.on("/user/installations", [this](const auto &) {
        // The pages hold no installations, so the requests counted below come from paging alone.
        return page("installations", {}, link("/user/installations?more"));
    });
    // Reaching the page limit is no error: the call succeeds with what it has gathered.
    ASSERT_TRUE(*await(api.repositories(QStringLiteral("t"))));
    EXPECT_EQ(standIn.server.requestsTo("/user/installations").size(), 10);

    // A description of 1,000 characters keeps 300; one entry without "private" fails it all.
    standIn.server.on("/user/installations", [](const auto &) { return page("installations", {R"({"id":1})"}); });
    standIn.server.on("/user/installations/1/repositories", [](const auto &) {
        QByteArray entry = repository(9, "acme", "long", "null");
        entry.replace("\"description\":null", "\"description\":\"" + QByteArray(1000, 'd') + "\"");
        return page("repositories", {entry});
    });
    const auto cut = *await(api.repositories(QStringLiteral("t")));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->first().summary, QString(300, u'd'));

    // A rejected owner costs only its own entry, but a missing field or a date with fractions of a
    // second makes the whole response unreadable.
    for (const QByteArray &bad : {repository(9, "acme", "x", "null").replace("\"private\":false,", ""),
                                  repository(9, "acme", "x", "\"2026-05-01T10:00:00.5Z\"")}) {
        standIn.server.on("/user/installations/1/repositories", [bad](const auto &) { return page("repositories", {bad}); });
        EXPECT_EQ(await(api.repositories(QStringLiteral("t")))->error(),
                  GitHubError(GitHubAPIError::of(APIKind::unreadableResponse)));
    }

    // A failure on a later page fails the whole call.
    standIn.server.on("/user/installations/1/repositories", [this](const auto &request) {
        if (request.query.contains("page=2")) {
            Response response;
            response.status = 502;
            return response;
        }
        return page("repositories", {repository(9, "acme", "x", "null")}, link("/user/installations/1/repositories?page=2"));
    });
    // The repository from the first page is not handed out as a partial list.
    EXPECT_EQ(await(api.repositories(QStringLiteral("t")))->error(), GitHubError(GitHubAPIError::http(502)));
}
