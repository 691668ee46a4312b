#pragma once

#include "QuorvelCore/GitHub/GitHubAsync.h"
#include "QuorvelCore/GitHub/HTTPClient.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class QJsonObject;

// Signing in to GitHub as a user of the application's GitHub App with the OAuth device flow
// (RFC 8628), and renewing the user access token with its refresh token. Values only: every
// operation stands alone and may run on any thread.
namespace quorvel {

class JsonReader;

// https://github.com and https://api.github.com: the bases the application talks to. Tests
// pass a loopback stand-in instead.
QUrl gitHubWebBase();
QUrl gitHubAPIBase();

// The application's GitHub App.
struct GitHubAppConfiguration {
    // 20 ASCII letters and digits (older ids hold a dot: "Iv1.…"); the only credential sent.
    QString clientID;
    // The App's name in web addresses: "quorvel".
    QString slug;

    // The page where the user installs the App and chooses its repositories.
    QUrl installURL(const QUrl &webBase = gitHubWebBase()) const;

    friend bool operator==(const GitHubAppConfiguration &, const GitHubAppConfiguration &) = default;
};

// What a device-code request returned: the code the user enters and how to poll.
struct DeviceCodeGrant {
    QString deviceCode;
    QString userCode;
    // The page where the user enters the code, parsed for opening, and its address as GitHub
    // wrote it, for showing: QUrl lower-cases the host and undoes escapes.
    QUrl verificationURL;
    QString verificationAddress;
    std::chrono::milliseconds expiresIn{900'000};
    std::chrono::milliseconds interval{5'000};

    friend bool operator==(const DeviceCodeGrant &, const DeviceCodeGrant &) = default;
};

struct GitHubToken {
    QString accessToken;
    std::optional<QString> refreshToken;
    // Absent: the access token does not expire.
    std::optional<QDateTime> expiresAt;
    // Absent: no limit is known.
    std::optional<QDateTime> refreshTokenExpiresAt;

    // expiresAt lies less than 300 s after now (an expired token needs it too).
    bool needsRefresh(const QDateTime &now) const;
    // There is a refresh token and it does not expire by now.
    bool canRefresh(const QDateTime &now) const;

    // "GitHubToken(expiresAt: 2026-05-04 09:30:00 +0000)" or "GitHubToken(expiresAt: never)":
    // never either token, so a token logged or printed reveals nothing.
    QString description() const;

    // The stored form: {"accessToken": …, "refreshToken"?: …, "expiresAt"?: seconds since
    // 2001-01-01 UTC, "refreshTokenExpiresAt"?: …}; absent values are left out.
    QJsonObject toJson() const;
    // Reads that form; a missing accessToken or a wrong type fails the reader.
    static std::optional<GitHubToken> fromJson(JsonReader &reader);

    friend bool operator==(const GitHubToken &, const GitHubToken &) = default;
};

class GitHubAuthenticator {
public:
    struct Pending {
        friend bool operator==(const Pending &, const Pending &) = default;
    };
    struct SlowDown {
        std::optional<std::chrono::milliseconds> newInterval;
        friend bool operator==(const SlowDown &, const SlowDown &) = default;
    };
    struct Authorized {
        GitHubToken token;
        friend bool operator==(const Authorized &, const Authorized &) = default;
    };
    // The outcome of one poll.
    using PollResult = std::variant<Pending, SlowDown, Authorized>;

    // `webBase` is GitHub's web host over https; the clock gives "now" for token expiry.
    GitHubAuthenticator(GitHubAppConfiguration configuration, std::shared_ptr<const HTTPClient> http,
                        QUrl webBase = gitHubWebBase(), GitHubClock clock = systemClock());

    const GitHubAppConfiguration &configuration() const { return m_configuration; }

    QUrl deviceCodeURL() const;
    QUrl tokenURL() const;
    QUrl defaultVerificationURL() const;

    QFuture<GitHubResult<DeviceCodeGrant>> requestDeviceCode(const CancellationToken &cancellation = {}) const;
    // Sleeps, polls, and again, until GitHub answers with a token or an error, or the time
    // slept reaches the grant's expiry (codeExpired). Cancellation arrives through the sleep
    // or the HTTP client.
    QFuture<GitHubResult<GitHubToken>> waitForApproval(const DeviceCodeGrant &grant, GitHubSleep sleep,
                                                       const CancellationToken &cancellation = {}) const;
    QFuture<GitHubResult<PollResult>> poll(const DeviceCodeGrant &grant, const CancellationToken &cancellation = {}) const;
    // A new token from the token's refresh token; refreshRejected when it has none or GitHub
    // refuses it.
    QFuture<GitHubResult<GitHubToken>> refresh(const GitHubToken &token, const CancellationToken &cancellation = {}) const;

    // The address, used as sent, when it is a valid URL with the base's scheme (https), on
    // GitHub's web host exactly (the host as written, lower-cased: no subdomain, no escapes)
    // and the base's port; otherwise nothing. Takes the text, since QUrl repairs hosts.
    static std::optional<QUrl> gitHubPage(const QString &address, const QUrl &webBase = gitHubWebBase());

private:
    struct OAuthResponse;

    QFuture<GitHubResult<OAuthResponse>> post(const QUrl &url, const QList<QPair<QString, QString>> &fields,
                                              const CancellationToken &cancellation) const;
    QFuture<GitHubResult<GitHubToken>> waitStep(const DeviceCodeGrant &grant, std::chrono::milliseconds interval,
                                                std::chrono::milliseconds waited, const GitHubSleep &sleep,
                                                const CancellationToken &cancellation) const;

    GitHubAppConfiguration m_configuration;
    std::shared_ptr<const HTTPClient> m_http;
    QUrl m_webBase;
    GitHubClock m_clock;
};

} // namespace quorvel
