/*
 * Signs a user in through GitHub's OAuth device flow and renews the token it gets. A device code
 * is requested first; then sleeping and polling alternate until GitHub grants a token, reports a
 * final error or the code's lifetime is used up. All requests pass through one POST step that
 * turns transport, status and decoding failures into error values, and OAuth errors inside a
 * readable answer are sorted out by the caller. Asynchronous steps carry copies of the
 * authenticator, so they don't depend on the original object. The token judges its own expiry and
 * converts itself to and from JSON.
 */
#include "QuorvelCore/GitHub/GitHubAuth.h"

#include "QuorvelShared/Foundation/ReferenceDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UrlParts.h"

#include <QJsonObject>

#include <algorithm>

namespace quorvel {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Seconds as GitHub sends them, bounded so that no value overflows a duration or a date.
qint64 boundedSeconds(qint64 value)
{
    // The limit of 10^12 s becomes 10^15 ms in durationOf, well below the qint64 maximum of about
    // 9.2 × 10^18. Negative values stay negative, so an expiry can lie in the past.
    return std::clamp<qint64>(value, -1'000'000'000'000, 1'000'000'000'000);
}

milliseconds durationOf(qint64 secondsValue)
{
    return milliseconds(boundedSeconds(secondsValue) * 1000);
}

QUrl onBase(const QUrl &base, const QString &path)
{
    // Replaces the base's whole path and keeps its scheme, host and port.
    QUrl url = base;
    url.setPath(path);
    return url;
}

} // namespace

// Every answer of the two addresses: ten optional keys; null reads as absent, a wrong type
// fails the whole answer.
struct GitHubAuthenticator::OAuthResponse {
    std::optional<QString> deviceCode;
    std::optional<QString> userCode;
    std::optional<QString> verificationURI;
    std::optional<qint64> expiresIn;
    std::optional<qint64> interval;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<qint64> refreshTokenExpiresIn;
    // Comes in an answer with a 2xx status, so callers look at it before they use the other
    // fields.
    std::optional<QString> error;
    std::optional<QString> errorDescription;
    // When the answer was decoded: "now" for the token's expiry dates.
    QDateTime decodedAt;

    // Checks types only; which keys must be there depends on the request, so the callers check
    // that. decodedAt stays unset here: post() sets it, and token() needs it to work out the
    // expiry dates.
    static std::optional<OAuthResponse> decode(const QByteArray &body)
    {
        const std::optional<QJsonObject> object = parseJsonObject(body);
        if (!object)
            return std::nullopt;
        JsonReader reader(*object);
        OAuthResponse response;
        response.deviceCode = reader.optionalString(QStringLiteral("device_code"));
        response.userCode = reader.optionalString(QStringLiteral("user_code"));
        response.verificationURI = reader.optionalString(QStringLiteral("verification_uri"));
        response.expiresIn = reader.optionalInt64(QStringLiteral("expires_in"));
        response.interval = reader.optionalInt64(QStringLiteral("interval"));
        response.accessToken = reader.optionalString(QStringLiteral("access_token"));
        response.refreshToken = reader.optionalString(QStringLiteral("refresh_token"));
        response.refreshTokenExpiresIn = reader.optionalInt64(QStringLiteral("refresh_token_expires_in"));
        response.error = reader.optionalString(QStringLiteral("error"));
        response.errorDescription = reader.optionalString(QStringLiteral("error_description"));
        if (!reader.ok())
            return std::nullopt;
        return response;
    }

    // An empty access token counts as missing. Call it after `error` has been ruled out, or
    // GitHub's own reason is lost behind the message about the missing token.
    GitHubResult<GitHubToken> token() const
    {
        if (!accessToken || accessToken->isEmpty())
            return unexpected(GitHubAuthError::server(QStringLiteral("The access token was missing from GitHub’s response.")));
        GitHubToken token;
        token.accessToken = *accessToken;
        token.refreshToken = refreshToken;
        // Turns a lifetime into a point in time: decoded at 12:00:00 with 28800 seconds gives
        // 20:00:00. Without a lifetime the date stays empty, and needsRefresh() then never asks
        // for a refresh.
        if (expiresIn)
            token.expiresAt = decodedAt.addSecs(boundedSeconds(*expiresIn));
        if (refreshTokenExpiresIn)
            token.refreshTokenExpiresAt = decodedAt.addSecs(boundedSeconds(*refreshTokenExpiresIn));
        return token;
    }
};

namespace {

// Maps the codes that end a flow. "authorization_pending", "slow_down" and "bad_refresh_token"
// must be handled by the caller first, as they would end up here as plain server errors. An
// unknown code shows GitHub's description, or the code itself if there is none, cut to 200
// graphemes.
GitHubAuthError authError(const QString &code, const std::optional<QString> &description)
{
    using Kind = GitHubAuthError::Kind;
    if (code == u"expired_token")
        return GitHubAuthError::of(Kind::codeExpired);
    if (code == u"access_denied")
        return GitHubAuthError::of(Kind::denied);
    if (code == u"device_flow_disabled")
        return GitHubAuthError::of(Kind::deviceFlowDisabled);
    if (code == u"incorrect_client_credentials" || code == u"unsupported_grant_type")
        return GitHubAuthError::of(Kind::misconfigured);
    return GitHubAuthError::server(graphemePrefix(description.value_or(code), 200));
}

} // namespace

QUrl gitHubWebBase()
{
    return QUrl(QStringLiteral("https://github.com"));
}

QUrl gitHubAPIBase()
{
    return QUrl(QStringLiteral("https://api.github.com"));
}

QUrl GitHubAppConfiguration::installURL(const QUrl &webBase) const
{
    return onBase(webBase, QStringLiteral("/apps/") + slug + QStringLiteral("/installations/new"));
}

bool GitHubToken::needsRefresh(const QDateTime &now) const
{
    // True from less than five minutes before the expiry, and after it, when the difference is
    // negative. Exactly 300,000 ms left is not yet due.
    return expiresAt && now.msecsTo(*expiresAt) < 300'000;
}

bool GitHubToken::canRefresh(const QDateTime &now) const
{
    // A refresh token without a known expiry counts as usable; one that expires exactly now does
    // not.
    return refreshToken && (!refreshTokenExpiresAt || *refreshTokenExpiresAt > now);
}

QString GitHubToken::description() const
{
    // Gives the expiry alone, in UTC. Neither token's text may be added, since a description
    // easily ends up in logs.
    const QString expiry = expiresAt
        ? expiresAt->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
        : QStringLiteral("never");
    return QStringLiteral("GitHubToken(expiresAt: ") + expiry + u')';
}

// Absent values get no key at all, which fromJson() reads back as absent. The key names must match
// there, or stored tokens no longer load.
QJsonObject GitHubToken::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("accessToken"), accessToken);
    if (refreshToken)
        object.insert(QStringLiteral("refreshToken"), *refreshToken);
    if (expiresAt)
        object.insert(QStringLiteral("expiresAt"), referenceSeconds(*expiresAt));
    if (refreshTokenExpiresAt)
        object.insert(QStringLiteral("refreshTokenExpiresAt"), referenceSeconds(*refreshTokenExpiresAt));
    return object;
}

std::optional<GitHubToken> GitHubToken::fromJson(JsonReader &reader)
{
    GitHubToken token;
    token.accessToken = reader.requiredString(QStringLiteral("accessToken"));
    token.refreshToken = reader.optionalString(QStringLiteral("refreshToken"));
    // An absent date is fine, but a number that can't be turned into a date is recorded as a
    // failure, so the token is rejected as a whole instead of losing its expiry and seeming to
    // last forever.
    const auto date = [&reader](const QString &key) -> std::optional<QDateTime> {
        const std::optional<double> seconds = reader.optionalDouble(key);
        if (!seconds)
            return std::nullopt;
        std::optional<QDateTime> date = dateFromReferenceSeconds(*seconds);
        if (!date)
            reader.fail(key, QStringLiteral("not a date"));
        return date;
    };
    token.expiresAt = date(QStringLiteral("expiresAt"));
    token.refreshTokenExpiresAt = date(QStringLiteral("refreshTokenExpiresAt"));
    // Has to follow both date() calls, as they can still add failures to the reader.
    if (!reader.ok())
        return std::nullopt;
    return token;
}

GitHubAuthenticator::GitHubAuthenticator(GitHubAppConfiguration configuration, std::shared_ptr<const HTTPClient> http,
                                         QUrl webBase, GitHubClock clock)
    : m_configuration(std::move(configuration))
    , m_http(std::move(http))
    , m_webBase(std::move(webBase))
    , m_clock(std::move(clock))
{
}

QUrl GitHubAuthenticator::deviceCodeURL() const
{
    return onBase(m_webBase, QStringLiteral("/login/device/code"));
}

QUrl GitHubAuthenticator::tokenURL() const
{
    return onBase(m_webBase, QStringLiteral("/login/oauth/access_token"));
}

QUrl GitHubAuthenticator::defaultVerificationURL() const
{
    return onBase(m_webBase, QStringLiteral("/login/device"));
}

// Accepts an address only when scheme, host and port are those of `webBase`; path and query are
// free. Anything else gives nothing, and requestDeviceCode() then keeps its default page.
std::optional<QUrl> GitHubAuthenticator::gitHubPage(const QString &address, const QUrl &webBase)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The comparison uses the parts of the text as received, because that text is also what the
    // grant hands on as its address.
    const std::optional<UrlParts> parts = splitUrl(address);
    if (!parts || parts->scheme != webBase.scheme() || !parts->hasAuthority)
        return std::nullopt;
    if (parts->host.toLower() != webBase.host(QUrl::FullyEncoded).toLower())
        return std::nullopt;
    // An unstated port counts as the scheme's default, so for an https base without a port ":443"
    // matches and ":8443" doesn't. If no default is known, -1 stands in on both sides.
    const std::optional<int> basePort = webBase.port() >= 0 ? std::optional<int>(webBase.port()) : defaultPort(webBase.scheme());
    if (parts->port.value_or(defaultPort(parts->scheme).value_or(-1)) != basePort.value_or(-1))
        return std::nullopt;
    return url;
}

// The shared request step. It reports whether a readable answer came, not whether GitHub agreed:
// an OAuth error is still a success here.
QFuture<GitHubResult<GitHubAuthenticator::OAuthResponse>>
GitHubAuthenticator::post(const QUrl &url, const QList<QPair<QString, QString>> &fields,
                          const CancellationToken &cancellation) const
{
    // Launch::Async decodes on a thread-pool thread instead of the one that ended the request.
    // Continuations chained with andThen() may therefore run there too. The clock is copied, as
    // the authenticator may be gone by then.
    return m_http->send(URLRequest::formPost(url, fields), cancellation)
        .then(QtFuture::Launch::Async, [clock = m_clock](HTTPResult result) -> GitHubResult<OAuthResponse> {
            if (!result)
                return unexpected(GitHubError(result.error()));
            const int status = result->response.statusCode;
            if (status < 200 || status > 299)
                return unexpected(GitHubAuthError::server(QStringLiteral("HTTP ") + QString::number(status)));
            std::optional<OAuthResponse> response = OAuthResponse::decode(result->body);
            if (!response)
                return unexpected(GitHubAuthError::server(QStringLiteral("GitHub’s response couldn’t be read.")));
            // Lifetimes count from the moment the answer was read, by the injected clock.
            response->decodedAt = clock();
            return *response;
        });
}

QFuture<GitHubResult<DeviceCodeGrant>> GitHubAuthenticator::requestDeviceCode(const CancellationToken &cancellation) const
{
    return andThen(post(deviceCodeURL(), {{QStringLiteral("client_id"), m_configuration.clientID}}, cancellation),
                   [self = *this](const OAuthResponse &response) {
                       // Called on the spot, so its early returns all meet in one result and
                       // capturing by reference is fine.
                       GitHubResult<DeviceCodeGrant> result = [&]() -> GitHubResult<DeviceCodeGrant> {
                           if (response.error)
                               return unexpected(authError(*response.error, response.errorDescription));
                           if (!response.deviceCode || !response.userCode)
                               return unexpected(GitHubAuthError::server(
                                   QStringLiteral("The sign-in code was missing from GitHub’s response.")));
                           DeviceCodeGrant grant;
                           grant.deviceCode = *response.deviceCode;
                           grant.userCode = *response.userCode;
                           // The default page is set first and gives way only to an address that
                           // gitHubPage() accepts, so a user is never sent to another host.
                           grant.verificationURL = self.defaultVerificationURL();
                           grant.verificationAddress = grant.verificationURL.toString();
                           if (response.verificationURI) {
                               if (const std::optional<QUrl> page = gitHubPage(*response.verificationURI, self.m_webBase)) {
                                   grant.verificationURL = *page;
                                   // Keeps GitHub's spelling of the address rather than QUrl's
                                   // rendering of it.
                                   grant.verificationAddress = *response.verificationURI;
                               }
                           }
                           // Without the key the grant keeps its initial lifetime. Zero or less is
                           // let through and makes waitStep() report an expired code before its
                           // first sleep.
                           if (response.expiresIn)
                               grant.expiresIn = durationOf(*response.expiresIn);
                           // At least one second, so an interval of 0 can't turn the polling into
                           // a loop without pause.
                           if (response.interval)
                               grant.interval = std::max(durationOf(*response.interval), milliseconds(seconds(1)));
                           return grant;
                       }();
                       return readyResult(std::move(result));
                   });
}

// Asks once. "Not yet" and "slower" are returned as values although GitHub sends them as errors: a
// failure would pass straight through andThen() and end the wait.
QFuture<GitHubResult<GitHubAuthenticator::PollResult>>
GitHubAuthenticator::poll(const DeviceCodeGrant &grant, const CancellationToken &cancellation) const
{
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("device_code"), grant.deviceCode},
        {QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")},
    };
    return andThen(post(tokenURL(), fields, cancellation), [](const OAuthResponse &response) {
        GitHubResult<PollResult> result = [&]() -> GitHubResult<PollResult> {
            if (response.error == u"authorization_pending")
                return PollResult(Pending());
            if (response.error == u"slow_down") {
                SlowDown slowDown;
                // Passed on as received; waitStep() applies the lower limit.
                if (response.interval)
                    slowDown.newInterval = durationOf(*response.interval);
                return PollResult(slowDown);
            }
            if (response.error)
                return unexpected(authError(*response.error, response.errorDescription));
            // An answer with neither an error nor a token fails here.
            GitHubResult<GitHubToken> token = response.token();
            if (!token)
                return unexpected(token.error());
            return PollResult(Authorized{*token});
        }();
        return readyResult(std::move(result));
    });
}

QFuture<GitHubResult<GitHubToken>> GitHubAuthenticator::waitForApproval(const DeviceCodeGrant &grant, GitHubSleep sleep,
                                                                        const CancellationToken &cancellation) const
{
    // Nothing has been waited yet, and the first step sleeps before it polls, so GitHub's interval
    // is kept from the start.
    return waitStep(grant, grant.interval, milliseconds(0), sleep, cancellation);
}

// One round of sleep and poll, which calls itself for the next from a continuation, so no thread
// is blocked in between. `waited` adds up the sleeping intervals and leaves out the time the
// requests take.
QFuture<GitHubResult<GitHubToken>> GitHubAuthenticator::waitStep(const DeviceCodeGrant &grant, milliseconds interval,
                                                                 milliseconds waited, const GitHubSleep &sleep,
                                                                 const CancellationToken &cancellation) const
{
    // Checked before each sleep: with a lifetime of 900 s and an interval of 5 s there are 180
    // polls, the last after 900 s of sleep, and then the code counts as expired.
    if (waited >= grant.expiresIn)
        return failedResult<GitHubToken>(GitHubAuthError::of(GitHubAuthError::Kind::codeExpired));
    return andThen(sleep(interval, cancellation), [self = *this, grant, interval, waited, sleep, cancellation](std::monostate) {
        const milliseconds slept = waited + interval;
        return andThen(self.poll(grant, cancellation), [self, grant, interval, slept, sleep, cancellation](const PollResult &result) {
            if (const auto *authorized = std::get_if<Authorized>(&result))
                return readyResult<GitHubToken>(authorized->token);
            // A pending answer keeps the current interval. A slower one lasts for all later
            // rounds: from 5 s, two slow-downs without a new interval lead to 10 s and then 15 s.
            milliseconds next = interval;
            if (const auto *slowDown = std::get_if<SlowDown>(&result)) {
                // GitHub's interval, never below one second: 0 or less would poll without pause.
                next = slowDown->newInterval ? std::max(*slowDown->newInterval, milliseconds(seconds(1)))
                                             : interval + seconds(5);
            }
            return self.waitStep(grant, next, slept, sleep, cancellation);
        });
    });
}

QFuture<GitHubResult<GitHubToken>> GitHubAuthenticator::refresh(const GitHubToken &token,
                                                                const CancellationToken &cancellation) const
{
    // Without a refresh token the result is the same as when GitHub rejects one, and no request is
    // sent.
    if (!token.refreshToken)
        return failedResult<GitHubToken>(GitHubAuthError::of(GitHubAuthError::Kind::refreshRejected));
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), *token.refreshToken},
    };
    return andThen(post(tokenURL(), fields, cancellation), [](const OAuthResponse &response) {
        // Tested before the general case, where authError() would report it as a server error and
        // the caller couldn't tell that a new sign-in is needed.
        if (response.error == u"bad_refresh_token")
            return failedResult<GitHubToken>(GitHubAuthError::of(GitHubAuthError::Kind::refreshRejected));
        if (response.error)
            return failedResult<GitHubToken>(authError(*response.error, response.errorDescription));
        // The new token is built from this answer alone: if it holds no refresh token, the old one
        // is not carried over.
        return readyResult(response.token());
    });
}

} // namespace quorvel
