#pragma once

#include "QuorvelCore/GitHub/GitHubAsync.h"
#include "QuorvelCore/GitHub/GitHubAuth.h"
#include "QuorvelCore/GitHub/HTTPClient.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// GitHub's REST API: authenticated GETs with rate-limit and error handling and paging, the
// token's account, every repository shared with the GitHub App, and a repository's activity.
// An immutable value: calls share nothing, may run at once and on any thread; answers are
// decoded on the thread pool.
namespace quorvel {

struct GitHubUser {
    QString login;
    friend bool operator==(const GitHubUser &, const GitHubUser &) = default;
};

// A repository shared with the GitHub App, as GitHub lists it.
struct GitHubRemoteRepository {
    qint64 id = 0;
    GitHubRepository repository;
    bool isPrivate = false;
    // The description cut to 300 characters; empty without one.
    QString summary;
    // The last push.
    std::optional<QDateTime> updatedAt;

    friend bool operator==(const GitHubRemoteRepository &, const GitHubRemoteRepository &) = default;
};

class GitHubAPI {
public:
    static constexpr int activityPageSize = 30;

    template<typename T>
    struct Page {
        T value;
        std::optional<QUrl> next;
    };

    // `apiBase` is GitHub's API host over https; the clock gives "now" for a retry-after.
    explicit GitHubAPI(std::shared_ptr<const HTTPClient> http, QUrl apiBase = gitHubAPIBase(),
                       GitHubClock clock = systemClock());

    // One authenticated GET: 429, or 403 with no requests remaining or a retry-after, is
    // rateLimited; 401 unauthorized; any other status outside 2xx http(status); a body that
    // `decode` (bytes → optional T) refuses unreadableResponse. Transfer failures pass
    // unchanged. The next page comes from the Link header.
    template<typename T, typename Decode>
    QFuture<GitHubResult<Page<T>>> get(const QUrl &url, const QString &token, Decode decode,
                                       const CancellationToken &cancellation = {}) const
    {
        return send(url, token, cancellation)
            .then(QtFuture::Launch::Async,
                  [decode, clock = m_clock, base = m_apiBase](HTTPResult result) -> GitHubResult<Page<T>> {
                      GitHubResult<Answer> answer = judged(result, clock());
                      if (!answer)
                          return unexpected(answer.error());
                      std::optional<T> value = decode(answer->body);
                      if (!value)
                          return unexpected(GitHubAPIError::of(GitHubAPIError::Kind::unreadableResponse));
                      return Page<T>{std::move(*value), nextPage(answer->link, base)};
                  });
    }

    QFuture<GitHubResult<GitHubUser>> currentUser(const QString &token, const CancellationToken &cancellation = {}) const;
    // Every installation of the App (100 a page, at most 10 pages), then each installation's
    // repositories the same way, one request at a time; the first listing of an id wins;
    // newest push first, repositories without one last.
    QFuture<GitHubResult<QList<GitHubRemoteRepository>>> repositories(const QString &token,
                                                                      const CancellationToken &cancellation = {}) const;
    // The open pull requests with their reviewers, the open issues and the latest Actions
    // run, with a part that GitHub refuses (403) marked as needing that permission.
    QFuture<GitHubResult<GitHubActivity>> activity(const GitHubRepository &repository, const QString &token,
                                                   const CancellationToken &cancellation = {}) const;

    // The first Link entry marked exactly rel="next" whose <address> is on the API base
    // (same scheme, the host as written, same port); nothing otherwise.
    static std::optional<QUrl> nextPage(const std::optional<QString> &link, const QUrl &apiBase = gitHubAPIBase());

    // https://<api host>/repos/owner/name/<path>?<pairs sorted by name>&per_page=<size>
    QUrl endpoint(const GitHubRepository &repository, const QString &path,
                  QList<QPair<QString, QString>> pairs, int pageSize) const;

    const QUrl &apiBase() const { return m_apiBase; }

private:
    struct Answer {
        QByteArray body;
        std::optional<QString> link;
    };

    QFuture<HTTPResult> send(const QUrl &url, const QString &token, const CancellationToken &cancellation) const;
    static GitHubResult<Answer> judged(const HTTPResult &result, const QDateTime &now);

    std::shared_ptr<const HTTPClient> m_http;
    QUrl m_apiBase;
    GitHubClock m_clock;
};

} // namespace quorvel
