/*
 * Asks the GitHub REST API for the signed-in user and for the repositories that the user's app
 * installations reach, and builds addresses below a single repository. repositories() walks the
 * pages of installations first, then the repository pages of one installation after another,
 * gathering everything in one shared Listing that it sorts at the end. Each step is chained to the
 * one before with andThen(), so the Listing is filled in a fixed order. judged() turns a
 * response's status and headers into an answer or an error, and nextPage() picks the address that
 * continues a list.
 */
#include "QuorvelCore/GitHub/GitHubAPI.h"

#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UrlParts.h"

#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int listPageSize = 100;
// Counted separately for each walk: with 100 entries a page, at most 1000 installations, and at
// most 1000 repositories for each installation.
constexpr int maximumPages = 10;

struct RepositoryEntry {
    qint64 id = 0;
    QString name;
    QString ownerLogin;
    bool isPrivate = false;
    std::optional<QString> description;
    std::optional<QDateTime> pushedAt;
};

std::optional<QList<qint64>> decodeInstallations(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    QList<qint64> ids;
    for (JsonReader &installation : reader.requiredObjectArray(QStringLiteral("installations")))
        ids.append(installation.requiredInt64(QStringLiteral("id")));
    // Asked once, after the whole array is read: a failure drops the page's entire list, not just
    // one entry.
    if (!reader.ok())
        return std::nullopt;
    return ids;
}

std::optional<QList<RepositoryEntry>> decodeRepositories(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    QList<RepositoryEntry> entries;
    for (JsonReader &repository : reader.requiredObjectArray(QStringLiteral("repositories"))) {
        RepositoryEntry entry;
        entry.id = repository.requiredInt64(QStringLiteral("id"));
        entry.name = repository.requiredString(QStringLiteral("name"));
        entry.ownerLogin = repository.requiredObject(QStringLiteral("owner")).requiredString(QStringLiteral("login"));
        entry.isPrivate = repository.requiredBool(QStringLiteral("private"));
        entry.description = repository.optionalString(QStringLiteral("description"));
        entry.pushedAt = repository.optionalDate(QStringLiteral("pushed_at"));
        entries.append(entry);
    }
    if (!reader.ok())
        return std::nullopt;
    return entries;
}

std::optional<GitHubUser> decodeUser(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    GitHubUser user{reader.requiredString(QStringLiteral("login"))};
    if (!reader.ok())
        return std::nullopt;
    return user;
}

// What one call of repositories() gathers, one page at a time.
struct Listing {
    QList<qint64> installations;
    QList<GitHubRemoteRepository> repositories;
    QSet<qint64> taken;

    // Keeps the first entry for each id, since two installations can reach the same repository. An
    // entry whose owner and name make no valid GitHubRepository is passed over without failing the
    // list, and its id is not marked as taken.
    void take(const QList<RepositoryEntry> &entries)
    {
        for (const RepositoryEntry &entry : entries) {
            const std::optional<GitHubRepository> repository = GitHubRepository::make(entry.ownerLogin, entry.name);
            if (!repository || taken.contains(entry.id))
                continue;
            taken.insert(entry.id);
            // A missing description becomes an empty string; a longer one is cut at 300 graphemes,
            // so no visible character is split.
            repositories.append({entry.id, *repository, entry.isPrivate,
                                 entry.description ? graphemePrefix(*entry.description, 300) : QString(), entry.pushedAt});
        }
    }
};

// Fetches `url` and the pages its answers link to, at most `maximumPages` in all, one after
// another, handing each page's value to `take`.
template<typename T, typename Decode, typename Take>
QFuture<GitHubResult<std::monostate>> walkPages(const GitHubAPI &api, const QUrl &url, const QString &token,
                                               Decode decode, Take take, int page, const CancellationToken &cancellation)
{
    // The continuation runs after this function has returned, so it holds copies of all it needs.
    // Copies of `take` still fill the same Listing, because the callers' lambdas capture it as a
    // shared pointer.
    return andThen(api.get<T>(url, token, decode, cancellation),
                   [api, token, decode, take, page, cancellation](GitHubAPI::Page<T> result) mutable {
                       take(result.value);
                       // Pages count from 1 and the value is taken before this test, so page 10 is
                       // still kept; its link is not followed and the walk ends as a success.
                       if (!result.next || page >= maximumPages)
                           return readyResult<std::monostate>(std::monostate());
                       return walkPages<T>(api, *result.next, token, decode, take, page + 1, cancellation);
                   });
}

// Handles the installation at `index` and then calls itself for the next. With three installations
// it runs for 0, 1 and 2, and the call with 3 ends the chain; with none, the first call does.
QFuture<GitHubResult<std::monostate>> listInstallationRepositories(const GitHubAPI &api, const QString &token,
                                                                  const std::shared_ptr<Listing> &listing, qsizetype index,
                                                                  const CancellationToken &cancellation)
{
    if (index >= listing->installations.size())
        return readyResult<std::monostate>(std::monostate());
    QUrl url = api.apiBase();
    url.setPath(QStringLiteral("/user/installations/") + QString::number(listing->installations[index]) + QStringLiteral("/repositories"));
    url.setQuery(QStringLiteral("per_page=%1").arg(listPageSize));
    return andThen(walkPages<QList<RepositoryEntry>>(api, url, token, decodeRepositories,
                                                     [listing](const QList<RepositoryEntry> &entries) { listing->take(entries); },
                                                     1, cancellation),
                   [api, token, listing, index, cancellation](std::monostate) {
                       return listInstallationRepositories(api, token, listing, index + 1, cancellation);
                   });
}

// "https" and the API host compared as written, and the same port.
bool isOnBase(const UrlParts &parts, const QUrl &base)
{
    // The next page is requested with the same token, so an address on another host or scheme must
    // not pass.
    if (parts.scheme != base.scheme() || !parts.hasAuthority || parts.host != base.host(QUrl::FullyEncoded))
        return false;
    // A port left out stands for the scheme's default, so an https address with ":443" matches a
    // base without a port.
    const int basePort = base.port(defaultPort(base.scheme()).value_or(-1));
    return parts.port.value_or(defaultPort(parts.scheme).value_or(-1)) == basePort;
}

} // namespace

GitHubAPI::GitHubAPI(std::shared_ptr<const HTTPClient> http, QUrl apiBase, GitHubClock clock)
    : m_http(std::move(http)), m_apiBase(std::move(apiBase)), m_clock(std::move(clock))
{
}

QFuture<HTTPResult> GitHubAPI::send(const QUrl &url, const QString &token, const CancellationToken &cancellation) const
{
    URLRequest request;
    request.url = url;
    request.timeoutInterval = std::chrono::seconds(30);
    request.headerFields = {
        {"Authorization", "Bearer " + token.toUtf8()},
        {"Accept", "application/vnd.github+json"},
        {"X-GitHub-Api-Version", "2022-11-28"},
        {"User-Agent", "Quorvel"},
    };
    return m_http->send(request, cancellation);
}

// The order of the tests matters: a 403 can mean either rate limit or a plain refusal, so both
// limits are tried before it falls through to the general status error. `now` is needed only to
// turn a waiting time into a date.
GitHubResult<GitHubAPI::Answer> GitHubAPI::judged(const HTTPResult &result, const QDateTime &now)
{
    if (!result)
        return unexpected(GitHubError(result.error()));
    const HTTPResponse &response = result->response;
    const int status = response.statusCode;
    // The header holds seconds since 1970, so "1700000000" becomes 1700000000000 milliseconds.
    // Without a readable number the error carries no reset time.
    const auto resetFromHeader = [&]() -> std::optional<QDateTime> {
        const std::optional<QByteArray> reset = response.value("x-ratelimit-reset");
        const std::optional<double> seconds = reset ? decimalNumber(QByteArrayView(*reset)) : std::nullopt;
        if (!seconds)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000), Qt::UTC);
    };
    if (status == 429 || (status == 403 && response.value("x-ratelimit-remaining") == QByteArray("0")))
        return unexpected(GitHubAPIError::rateLimited(resetFromHeader()));
    if (status == 403) {
        // The secondary rate limit: a 403 whose retry-after names whole seconds.
        const std::optional<QByteArray> retryAfter = response.value("retry-after");
        // The header may also hold an HTTP date; that does not start with a digit, so such a 403
        // ends as a plain status error.
        if (retryAfter && !retryAfter->isEmpty() && retryAfter->at(0) >= '0' && retryAfter->at(0) <= '9') {
            // "60" gives a reset one minute after `now`. The cap of a billion seconds, about 31
            // years, keeps a huge value from pushing the date out of range.
            if (const std::optional<qint64> seconds = decimalInteger(QString::fromLatin1(*retryAfter)))
                return unexpected(GitHubAPIError::rateLimited(now.addSecs(std::min<qint64>(*seconds, 1'000'000'000))));
        }
    }
    if (status == 401)
        return unexpected(GitHubAPIError::of(GitHubAPIError::Kind::unauthorized));
    // Redirects count as failures here too, since anything outside 200 to 299 has no body to
    // decode.
    if (status < 200 || status > 299)
        return unexpected(GitHubAPIError::http(status));
    Answer answer{result->body, std::nullopt};
    if (const std::optional<QByteArray> link = response.value("link"))
        answer.link = QString::fromUtf8(*link);
    return answer;
}

// Reads a Link header: from <A>; rel="next", <B>; rel="last" it returns A. An entry that fails a
// test is passed over rather than reported, and without a fitting one the result is empty, which
// ends the walk.
std::optional<QUrl> GitHubAPI::nextPage(const std::optional<QString> &link, const QUrl &apiBase)
{
    if (!link)
        return std::nullopt;
    for (const QString &entry : link->split(u',', Qt::SkipEmptyParts)) {
        QStringList segments;
        for (const QString &segment : entry.split(u';', Qt::SkipEmptyParts))
            segments.append(trimmed(segment));
        if (segments.size() < 2 || !segments.mid(1).contains(QStringLiteral("rel=\"next\"")))
            continue;
        const QString &first = segments.first();
        if (!first.startsWith(u'<') || !first.endsWith(u'>') || first.size() < 2)
            continue;
        const QString address = first.mid(1, first.size() - 2);
        const QUrl url(address, QUrl::StrictMode);
        // Split from the raw text because QUrl normalizes what it parses, for instance by
        // lower-casing the host, while isOnBase() compares the address as written.
        const std::optional<UrlParts> parts = splitUrl(address);
        if (!url.isValid() || !parts || !isOnBase(*parts, apiBase))
            continue;
        return url;
    }
    return std::nullopt;
}

QFuture<GitHubResult<GitHubUser>> GitHubAPI::currentUser(const QString &token, const CancellationToken &cancellation) const
{
    QUrl url = m_apiBase;
    url.setPath(QStringLiteral("/user"));
    return andThen(get<GitHubUser>(url, token, decodeUser, cancellation),
                   [](Page<GitHubUser> page) { return readyResult(GitHubResult<GitHubUser>(page.value)); });
}

QFuture<GitHubResult<QList<GitHubRemoteRepository>>> GitHubAPI::repositories(const QString &token,
                                                                             const CancellationToken &cancellation) const
{
    auto listing = std::make_shared<Listing>();
    QUrl url = m_apiBase;
    url.setPath(QStringLiteral("/user/installations"));
    url.setQuery(QStringLiteral("per_page=%1").arg(listPageSize));
    auto installations = walkPages<QList<qint64>>(*this, url, token, decodeInstallations,
                                                  [listing](const QList<qint64> &ids) { listing->installations.append(ids); },
                                                  1, cancellation);
    // Runs only after the installation walk, because the list of ids must be complete before index
    // 0 is read. The API object is copied so that the chain does not depend on the caller's.
    auto all = andThen(installations, [self = *this, token, listing, cancellation](std::monostate) {
        return listInstallationRepositories(self, token, listing, 0, cancellation);
    });
    return andThen(all, [listing](std::monostate) {
        QList<GitHubRemoteRepository> repositories = std::move(listing->repositories);
        // Newest first, undated ones last: none, March, May becomes May, March, none. Two undated
        // entries compare as equal, as a valid ordering requires, and the stable sort keeps them
        // in the order gathered.
        std::stable_sort(repositories.begin(), repositories.end(), [](const auto &a, const auto &b) {
            if (!a.updatedAt)
                return false;
            return !b.updatedAt || *a.updatedAt > *b.updatedAt;
        });
        return readyResult(GitHubResult<QList<GitHubRemoteRepository>>(std::move(repositories)));
    });
}

QUrl GitHubAPI::endpoint(const GitHubRepository &repository, const QString &path,
                         QList<QPair<QString, QString>> pairs, int pageSize) const
{
    // Sorting makes the address independent of the order the caller gave, while repeated names
    // keep theirs. The page size is added afterwards and so stays last: state=open and branch=main
    // with size 50 give branch=main&state=open&per_page=50.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });
    pairs.append({QStringLiteral("per_page"), QString::number(pageSize)});
    QUrl url = m_apiBase;
    url.setPath(QStringLiteral("/repos/") + repository.owner() + u'/' + repository.name() + u'/' + path);
    QUrlQuery query;
    query.setQueryItems(pairs);
    url.setQuery(query);
    return url;
}

} // namespace quorvel
