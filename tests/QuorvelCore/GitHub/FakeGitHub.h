/*
 * Plays GitHub's sign-in and REST endpoints on a loopback server and keeps credentials in memory,
 * so a test can steer sign-ins, renewals and storage failures. A sign-in or renewal request ends
 * in issue(), which records a new pair of tokens; later requests are matched to a login by their
 * access token and, outside `/user`, passed to the test's `route`. The two token tables are the
 * shared state: a renewal swaps entries in both, and a test can add or drop entries to make a
 * token valid or refused. The public fields may be changed between requests and take effect at the
 * next one.
 */
#pragma once

#include "QuorvelCore/GitHub/CredentialStore.h"
#include "support/LoopbackHttpServer.h"

#include <QHash>
#include <QSet>
#include <QUrlQuery>

namespace quorvel::test {

// A CredentialStore in memory whose calls fail on demand.
struct MemoryStore : CredentialStore {
    // No value means that no item exists, which is what remove() leaves behind. Tests also set and
    // read it directly, past the failure switches.
    std::optional<QByteArray> data;
    bool failLoad = false;
    bool failSave = false;
    bool failRemove = false;
    // Counts successful saves only, as a failing one returns before the increment.
    int saves = 0;

    static KeychainError failure() { return {7, QStringLiteral("The collection is locked.")}; }

    Expected<std::optional<QByteArray>, KeychainError> load() override
    {
        // A failed read is an error, while a missing item is a success without a value. Callers
        // have to tell the two apart.
        if (failLoad)
            return unexpected(failure());
        return data;
    }
    Expected<void, KeychainError> save(const QByteArray &bytes) override
    {
        if (failSave)
            return unexpected(failure());
        ++saves;
        data = bytes;
        return {};
    }
    Expected<void, KeychainError> remove() override
    {
        if (failRemove)
            return unexpected(failure());
        data.reset();
        return {};
    }
};

// GitHub's device flow, rotating refresh tokens and REST routes, played by the loopback
// stand-in: a used refresh token and the access token it replaced stop working.
class FakeGitHub {
public:
    // Keeps a reference to the server, and the handlers capture this object. It must therefore
    // stay at its address for as long as the server may answer requests.
    explicit FakeGitHub(LoopbackHttpServer &server) : m_server(server)
    {
        server.on("/login/device/code", [](const auto &) {
            return LoopbackHttpServer::Response::json(
                R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":"https://github.com/login/device","expires_in":900,"interval":5})");
        });
        server.on("/login/oauth/access_token", [this](const auto &request) {
            LoopbackHttpServer::Response response = token(request);
            // The token was already issued on the line above, so `refreshes` and the token tables
            // show the renewal while the client still waits for the held answer.
            response.held = holdTokenAnswers;
            return response;
        });
        server.on("/user", [this](const auto &request) {
            const QString login = loginOf(request);
            if (login.isEmpty())
                return unauthorized();
            return LoopbackHttpServer::Response::json("{\"login\":\"" + login.toUtf8() + "\"}");
        });
        server.otherwise([this](const auto &request) {
            // An unknown or missing token ends here with 401, so `route` runs with a login that is
            // not empty.
            if (loginOf(request).isEmpty())
                return unauthorized();
            if (route)
                return route(request, loginOf(request));
            LoopbackHttpServer::Response response;
            response.status = 404;
            return response;
        });
    }

    // Who the next approved sign-in is, and what the token endpoint says meanwhile.
    QString nextLogin = QStringLiteral("octocat");
    // Each entry answers one token request that is not a renewal, first in, first out. Once the
    // list is empty, the next such request signs `nextLogin` in.
    QList<QByteArray> pendingAnswers;
    // Lifetime in seconds given to each new access token; 28800 is eight hours.
    qint64 expiresIn = 28800;
    // Token-endpoint answers wait for the server's release() (a renewal in flight).
    bool holdTokenAnswers = false;
    // Any other REST route, for a known account.
    std::function<LoopbackHttpServer::Response(const LoopbackHttpServer::Request &, const QString &login)> route;

    // Counts renewal requests, refused ones included, because the increment comes before the token
    // is looked up.
    int refreshes = 0;

    // Drops the first seven characters, the length of `Bearer `, and looks the rest up. Without
    // the header or with an unknown token the result is an empty string, which the handlers take
    // as not signed in.
    QString loginOf(const LoopbackHttpServer::Request &request) const
    {
        const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
        return m_accessTokens.value(QString::fromUtf8(authorization.mid(7)));
    }
    // The refresh token issued with it stays valid, so a client refused after this can still
    // renew.
    void retire(const QString &accessToken) { m_accessTokens.remove(accessToken); }
    // GitHub no longer accepts any refresh token given out so far.
    void forgetRefreshTokens() { m_refreshTokens.clear(); }
    // Makes an access token written by hand valid for a login.
    void adopt(const QString &accessToken, const QString &login) { m_accessTokens.insert(accessToken, login); }
    bool knowsAccessToken(const QString &token) const { return m_accessTokens.contains(token); }

private:
    static LoopbackHttpServer::Response unauthorized()
    {
        return LoopbackHttpServer::Response::json(R"({"message":"Bad credentials"})", 401);
    }

    // The serial number runs across all logins: a first sign-in as octocat gives `ghu_octocat_1`,
    // a following one as hubot gives `ghu_hubot_2`. For a new sign-in `previousAccess` is empty
    // and nothing is removed, so older tokens of the same login keep working.
    LoopbackHttpServer::Response issue(const QString &login, const QString &previousAccess)
    {
        ++m_serial;
        const QString access = QStringLiteral("ghu_%1_%2").arg(login).arg(m_serial);
        const QString refresh = QStringLiteral("ghr_%1_%2").arg(login).arg(m_serial);
        m_accessTokens.remove(previousAccess);
        m_accessTokens.insert(access, login);
        m_refreshTokens.insert(refresh, {login, access});
        return LoopbackHttpServer::Response::json(
            QStringLiteral(R"({"access_token":"%1","expires_in":%2,"refresh_token":"%3","refresh_token_expires_in":15897600,"token_type":"bearer","scope":""})")
                .arg(access).arg(expiresIn).arg(refresh).toUtf8());
    }

    LoopbackHttpServer::Response token(const LoopbackHttpServer::Request &request)
    {
        const QUrlQuery form(QString::fromUtf8(request.body));
        if (form.queryItemValue(QStringLiteral("grant_type")) == u"refresh_token") {
            ++refreshes;
            const QString refresh = form.queryItemValue(QStringLiteral("refresh_token"));
            if (!m_refreshTokens.contains(refresh))
                return LoopbackHttpServer::Response::json(R"({"error":"bad_refresh_token","error_description":"The refresh token passed is incorrect or expired."})");
            // take() removes the entry, so a second use of the same refresh token gets
            // `bad_refresh_token`. That is how two renewals that should have been one come to
            // light.
            const auto [login, access] = m_refreshTokens.take(refresh);
            return issue(login, access);
        }
        if (!pendingAnswers.isEmpty())
            return LoopbackHttpServer::Response::json(pendingAnswers.takeFirst());
        return issue(nextLogin, {});
    }

    LoopbackHttpServer &m_server;
    int m_serial = 0;
    // Access token to login.
    QHash<QString, QString> m_accessTokens;
    // Refresh token to its login and the access token issued with it, which the next renewal has
    // to invalidate.
    QHash<QString, QPair<QString, QString>> m_refreshTokens;
};

} // namespace quorvel::test
