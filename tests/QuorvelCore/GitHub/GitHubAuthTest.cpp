/*
 * Tests the GitHub device sign-in from the first code request through polling to token renewal,
 * along with the token's own expiry rules and stored form. The fixture answers the two login paths
 * from a loopback server, so a test can read back what was sent and how often. Polling takes its
 * sleep as a parameter: most tests pass one that records the requested durations, which makes
 * minutes of waiting instant and lets the exact schedule be compared. The cancellation test uses
 * the real monotonic sleep instead. Server replies become either typed error kinds or a server
 * message, and the same error code can map differently while polling and while refreshing.
 */
#include "QuorvelCore/GitHub/GitHubAuth.h"

#include "QuorvelCore/GitHub/Await.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "support/QStringPrinter.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace std::chrono_literals;
using quorvel::test::await;
using Response = quorvel::test::LoopbackHttpServer::Response;
using Kind = GitHubAuthError::Kind;

namespace {

class GitHubAuthTest : public ::testing::Test {
protected:
    test::StandIn standIn;
    test::FixedClock clock;
    test::RecordingSleep sleep;
    // Built from standIn and clock, which therefore have to be declared above it.
    GitHubAuthenticator authenticator{{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")},
                                      standIn.http, standIn.base(), clock.function()};

    void answerDeviceCode(const QByteArray &json, int status = 200)
    {
        standIn.server.on("/login/device/code", [json, status](const auto &) { return Response::json(json, status); });
    }
    // Token answers in turn; the last one repeats.
    void answerTokens(QList<QByteArray> answers)
    {
        // The handler keeps the list through a shared pointer, so the answers used up in one
        // request stay used up for the next. With answers A and B, successive requests get A, B, B
        // and so on. The list must hold at least one entry, because first() needs one.
        auto shared = std::make_shared<QList<QByteArray>>(std::move(answers));
        standIn.server.on("/login/oauth/access_token", [shared](const auto &) {
            const QByteArray next = shared->size() > 1 ? shared->takeFirst() : shared->first();
            return Response::json(next);
        });
    }
    // Counts polls and refreshes alike, as both post to this path. The count runs over the whole
    // test and is not reset by new answers.
    int tokenRequests() const { return int(standIn.server.requestsTo("/login/oauth/access_token").size()); }

    GitHubResult<DeviceCodeGrant> deviceCode() { return *await(authenticator.requestDeviceCode()); }
    // Passes the recording sleep, so the schedule can be read from sleep.seconds() afterwards.
    GitHubResult<GitHubToken> wait(const DeviceCodeGrant &grant)
    {
        return *await(authenticator.waitForApproval(grant, sleep.function()));
    }
    // Both times are in milliseconds, lifetime first and interval second. Swapping them would
    // still compile.
    static DeviceCodeGrant grant(std::chrono::milliseconds expiresIn, std::chrono::milliseconds interval)
    {
        return {QStringLiteral("dc"), QStringLiteral("WDJB-MJHT"), QUrl(), QString(), expiresIn, interval};
    }
};

} // namespace

TEST_F(GitHubAuthTest, DeviceCodeGrantFromGitHubsAnswer)
{
    const QString page = standIn.base().toString() + QStringLiteral("login/device?x=1");
    // %64 and %7e stand for "d" and "~". The escapes check that verificationAddress keeps the text
    // exactly as sent, which a round trip through QUrl might not.
    const QString escaped = standIn.base().toString() + QStringLiteral("login/%64evice?x=%7e");
    // Missing or null times fall back to 900 s and 5 s, and an interval of 0 or -4 is raised to 1
    // s. Empty codes are accepted as long as the fields exist. A page on another host, or text
    // that is no address, does not fail the request but gives way to the default page.
    const struct {
        QByteArray json;
        qint64 expiresIn;
        qint64 interval;
        QString verification;
    } cases[] = {
        {R"({"device_code":"dc","user_code":"WDJB-MJHT"})", 900, 5, QString()},
        {R"({"device_code":"dc","user_code":"U","expires_in":899,"interval":0})", 899, 1, QString()},
        {R"({"device_code":"dc","user_code":"U","interval":-4,"expires_in":null})", 900, 1, QString()},
        {R"({"device_code":"","user_code":"","interval":3})", 900, 3, QString()},
        {R"({"device_code":"dc","user_code":"U","verification_uri":")" + page.toUtf8() + "\"}", 900, 5, page},
        {R"({"device_code":"dc","user_code":"U","verification_uri":")" + escaped.toUtf8() + "\"}", 900, 5, escaped},
        {R"({"device_code":"dc","user_code":"U","verification_uri":"https://evil.example/login/device"})", 900, 5, QString()},
        {R"({"device_code":"dc","user_code":"U","verification_uri":"not an address"})", 900, 5, QString()},
    };
    for (const auto &c : cases) {
        answerDeviceCode(c.json);
        const auto result = deviceCode();
        ASSERT_TRUE(result) << c.json.toStdString();
        EXPECT_EQ(result->expiresIn, std::chrono::seconds(c.expiresIn)) << c.json.toStdString();
        EXPECT_EQ(result->interval, std::chrono::seconds(c.interval)) << c.json.toStdString();
        // An empty verification in the table stands for the default page, not for an empty URL.
        EXPECT_EQ(result->verificationURL,
                  c.verification.isEmpty() ? authenticator.defaultVerificationURL() : QUrl(c.verification))
            << c.json.toStdString();
        EXPECT_EQ(result->verificationAddress,
                  c.verification.isEmpty() ? authenticator.defaultVerificationURL().toString() : c.verification)
            << c.json.toStdString();
    }
    EXPECT_EQ(standIn.server.requests().last().body, "client_id=Iv1.0123456789abcdef");
}

TEST_F(GitHubAuthTest, DeviceCodeFailures)
{
    const QString garbled = QStringLiteral("GitHub’s response couldn’t be read.");
    // The order of checks matters here. An error field wins even when both codes are present, and
    // an empty error string still counts as one. A 500 fails despite a usable body. Numbers are
    // not coerced: "900" as a string and 5.5 both make the answer unreadable, while a missing
    // user_code has its own message. authorization_pending has no special meaning at this stage.
    const struct {
        QByteArray json;
        int status;
        GitHubAuthError expected;
    } cases[] = {
        {R"({"error":"device_flow_disabled","device_code":"dc","user_code":"U"})", 200, GitHubAuthError::of(Kind::deviceFlowDisabled)},
        {R"({"error":"incorrect_client_credentials"})", 200, GitHubAuthError::of(Kind::misconfigured)},
        {R"({"error":""})", 200, GitHubAuthError::server(QString())},
        {R"({"error":"authorization_pending"})", 200, GitHubAuthError::server(QStringLiteral("authorization_pending"))},
        {R"({"device_code":"dc"})", 200, GitHubAuthError::server(QStringLiteral("The sign-in code was missing from GitHub’s response."))},
        {R"({"device_code":"dc","user_code":"U"})", 500, GitHubAuthError::server(QStringLiteral("HTTP 500"))},
        {"<html>not json</html>", 200, GitHubAuthError::server(garbled)},
        {R"({"device_code":"dc","user_code":"U","expires_in":"900"})", 200, GitHubAuthError::server(garbled)},
        {R"({"device_code":"dc","user_code":"U","interval":5.5})", 200, GitHubAuthError::server(garbled)},
        {R"(["device_code"])", 200, GitHubAuthError::server(garbled)},
    };
    for (const auto &c : cases) {
        answerDeviceCode(c.json, c.status);
        const auto result = deviceCode();
        ASSERT_FALSE(result) << c.json.toStdString();
        // The result's error can be of several types, so the cast is checked before it is
        // dereferenced below.
        ASSERT_TRUE(result.error().as<GitHubAuthError>()) << c.json.toStdString();
        EXPECT_EQ(*result.error().as<GitHubAuthError>(), c.expected) << c.json.toStdString();
    }
}

TEST_F(GitHubAuthTest, VerificationPageOnlyOnGitHubsWebHost)
{
    // The scheme must be https and the host exactly github.com, in any letter case, with port 443
    // allowed when written out. Subdomains and names that merely begin with github.com are
    // refused. So is git%68ub.com, although %68 decodes to "h": an escaped host is not accepted as
    // the plain one.
    const struct {
        const char *url;
        bool accepted;
    } cases[] = {
        {"https://github.com/login/device", true},
        {"https://GitHub.COM/login/device", true},
        {"https://github.com:443/login/device", true},
        {"http://github.com/login/device", false},
        {"https://gist.github.com/login/device", false},
        {"https://github.com.evil.example/", false},
        {"https://github.com:8443/login/device", false},
        {"https://git%68ub.com/login/device", false},
        {"https://evil.example/github.com", false},
    };
    for (const auto &c : cases) {
        const auto page = GitHubAuthenticator::gitHubPage(QString::fromUtf8(c.url));
        EXPECT_EQ(page.has_value(), c.accepted) << c.url;
        if (page) {
            EXPECT_EQ(*page, QUrl(QString::fromUtf8(c.url))) << c.url;
        }
    }
}

TEST_F(GitHubAuthTest, WaitingSleepsThenPollsUntilApproval)
{
    // One answer per poll, and each poll comes after a sleep. The interval starts at 5, stays 5
    // after the pending answer, grows to 10 and 15, is replaced by 12, then drops to 1 before the
    // token arrives.
    answerTokens({R"({"error":"authorization_pending"})", R"({"error":"slow_down"})", R"({"error":"slow_down"})",
                  R"({"error":"slow_down","interval":12})", R"({"error":"slow_down","interval":0})",
                  R"({"access_token":"ghu_new","refresh_token":"ghr_new","expires_in":28800,"refresh_token_expires_in":15897600})"});
    const auto token = wait(grant(900s, 5s));
    ASSERT_TRUE(token);
    // slow_down without an interval adds 5 s each time; one of 0 s is raised to 1 s.
    EXPECT_EQ(sleep.seconds(), (std::vector<long>{5, 5, 10, 15, 12, 1}));
    EXPECT_EQ(token->accessToken, QStringLiteral("ghu_new"));
    EXPECT_EQ(token->refreshToken, QStringLiteral("ghr_new"));
    // Expiry times are absolute, counted from the injected clock: now plus 28800 s for the access
    // token, and its own span for the refresh token.
    EXPECT_EQ(token->expiresAt, clock.now->addSecs(28800));
    EXPECT_EQ(token->refreshTokenExpiresAt, clock.now->addSecs(15897600));
    const auto poll = standIn.server.requestsTo("/login/oauth/access_token").first();
    // The body is compared as raw text, so both the order of the fields and the escaping of ":" as
    // %3A are fixed by this check.
    EXPECT_EQ(poll.body, "client_id=Iv1.0123456789abcdef&device_code=dc&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
}

TEST_F(GitHubAuthTest, WaitingEndsWhenTheCodeExpiresOrGitHubSaysSo)
{
    answerTokens({R"({"error":"authorization_pending"})"});
    // A lifetime of 10 s at a 5 s interval allows two sleeps and two polls, the second one right
    // at the limit. Nothing in the fixture links the sleep to the clock, so the elapsed time has
    // to be the sum of the waits.
    auto result = wait(grant(10s, 5s));
    EXPECT_EQ(result.error(), GitHubError(GitHubAuthError::of(Kind::codeExpired)));
    EXPECT_EQ(sleep.seconds(), (std::vector<long>{5, 5}));
    EXPECT_EQ(tokenRequests(), 2);

    // No time at all: no sleep and no request.
    sleep.durations->clear();
    EXPECT_EQ(wait(grant(0s, 5s)).error(), GitHubError(GitHubAuthError::of(Kind::codeExpired)));
    EXPECT_TRUE(sleep.durations->empty());
    EXPECT_EQ(tokenRequests(), 2);

    // These answers end the wait at once. bad_refresh_token is passed on as a plain server message
    // here, whereas a refresh turns it into refreshRejected. An empty access token is treated as a
    // missing one.
    const struct {
        QByteArray json;
        GitHubAuthError expected;
    } cases[] = {
        {R"({"error":"access_denied"})", GitHubAuthError::of(Kind::denied)},
        {R"({"error":"expired_token"})", GitHubAuthError::of(Kind::codeExpired)},
        {R"({"error":"bad_refresh_token"})", GitHubAuthError::server(QStringLiteral("bad_refresh_token"))},
        {R"({"access_token":""})", GitHubAuthError::server(QStringLiteral("The access token was missing from GitHub’s response."))},
    };
    for (const auto &c : cases) {
        answerTokens({c.json});
        EXPECT_EQ(wait(grant(900s, 5s)).error(), GitHubError(c.expected)) << c.json.toStdString();
    }
}

TEST_F(GitHubAuthTest, ACancelledSleepEndsTheWait)
{
    answerTokens({R"({"error":"authorization_pending"})"});
    CancellationToken cancellation;
    // Called directly, because wait() offers neither the real sleep nor a cancellation token.
    QFuture<GitHubResult<GitHubToken>> waiting =
        authenticator.waitForApproval(grant(900s, 60s), monotonicSleep(), cancellation);
    // Runs the event loop for a moment so that the wait can settle into its 60 s sleep before it
    // is cancelled.
    QTest::qWait(50);
    cancellation.cancel();
    const auto result = await(waiting, 5000);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->error().isCancellation());
    // The sleep comes before the first poll, so a wait cancelled during it has sent nothing.
    EXPECT_EQ(tokenRequests(), 0);

    // The real sleep waits about as long as asked.
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(*await(monotonicSleep()(100ms, {})));
    // Leaves 5 ms of slack below the 100 ms asked for, since a timer may fire slightly early.
    EXPECT_GE(elapsed.elapsed(), 95);

    // A wait beyond a timer's 32-bit range (an interval GitHub named) neither ends early nor
    // never: 2^32 ms + 300 ms is still going after a second, and ends when cancelled.
    CancellationToken long_;
    // The length is chosen to expose truncation: cut to 32 bits it would be 300 ms and end within
    // the one-second wait below. The qint64 cast is needed because shifting a 32-bit int by 32 is
    // undefined.
    const auto beyond = monotonicSleep()(std::chrono::milliseconds((qint64(1) << 32) + 300), long_);
    QTest::qWait(1000);
    EXPECT_FALSE(beyond.isFinished());
    long_.cancel();
    EXPECT_TRUE(await(beyond, 5000)->error().isCancellation());
}

TEST_F(GitHubAuthTest, Refresh)
{
    // Has a refresh token but no expiry for it, which does not stop a refresh from being tried.
    const GitHubToken old{QStringLiteral("ghu_old"), QStringLiteral("ghr_old"), std::nullopt, std::nullopt};

    // Without a refresh token nothing is sent.
    GitHubToken bare = old;
    bare.refreshToken.reset();
    EXPECT_EQ(await(authenticator.refresh(bare))->error(), GitHubError(GitHubAuthError::of(Kind::refreshRejected)));
    EXPECT_EQ(tokenRequests(), 0);

    answerTokens({R"({"access_token":"ghu_2","expires_in":600})"});
    const auto renewed = *await(authenticator.refresh(old));
    ASSERT_TRUE(renewed);
    // The answer names no new refresh token, and the old one is not carried over: the renewed
    // token has none and so cannot be refreshed again.
    EXPECT_EQ(*renewed, (GitHubToken{QStringLiteral("ghu_2"), std::nullopt, clock.now->addSecs(600), std::nullopt}));
    EXPECT_EQ(standIn.server.requests().last().body,
              "client_id=Iv1.0123456789abcdef&grant_type=refresh_token&refresh_token=ghr_old");

    // 250 visible characters, each an "e" plus a combining accent, so 500 UTF-16 units. A limit of
    // 200 counted in units would leave just 100 characters, which tells the two ways of counting
    // apart.
    const QString long250 = QString(250, u'e').replace(u'e', QStringLiteral("e\u0301"));
    // Refreshing has its own mapping. unsupported_grant_type counts as misconfigured, and
    // slow_down is an ordinary server message because nothing is being polled. When a description
    // is present it replaces the error code as the message, limited to 200 graphemes.
    const struct {
        QByteArray json;
        GitHubAuthError expected;
    } cases[] = {
        {R"({"error":"bad_refresh_token"})", GitHubAuthError::of(Kind::refreshRejected)},
        {R"({"error":"incorrect_client_credentials"})", GitHubAuthError::of(Kind::misconfigured)},
        {R"({"error":"unsupported_grant_type"})", GitHubAuthError::of(Kind::misconfigured)},
        {R"({"error":"slow_down"})", GitHubAuthError::server(QStringLiteral("slow_down"))},
        {R"({"error":"x","error_description":")" + long250.toUtf8() + "\"}",
         GitHubAuthError::server(graphemePrefix(long250, 200))},
    };
    for (const auto &c : cases) {
        answerTokens({c.json});
        EXPECT_EQ(await(authenticator.refresh(old))->error(), GitHubError(c.expected)) << c.json.toStdString();
    }
    // Checks the expected value itself, as the loop compares against the same graphemePrefix
    // helper.
    EXPECT_EQ(graphemeCount(GitHubAuthError::server(graphemePrefix(long250, 200)).message), 200);
}

TEST(GitHubToken, RenewalRules)
{
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    // Builds a token that expires the given number of seconds from now, or has no expiry when
    // given nullopt.
    const auto expiring = [&](std::optional<qint64> seconds) {
        GitHubToken token{QStringLiteral("a"), std::nullopt, std::nullopt, std::nullopt};
        if (seconds)
            token.expiresAt = now.addSecs(*seconds);
        return token.needsRefresh(now);
    };
    // The limit is strict: with 299 s left the token is due, with exactly 300 s it is not. An
    // expired token is due as well, and one without an expiry is not.
    EXPECT_TRUE(expiring(299));
    EXPECT_FALSE(expiring(300));
    EXPECT_TRUE(expiring(-10));
    EXPECT_FALSE(expiring(std::nullopt));

    // The refresh token expires exactly now and already counts as expired; one second more makes
    // it usable. Without an expiry it stays usable, but without the refresh token itself nothing
    // can be renewed.
    GitHubToken token{QStringLiteral("a"), QStringLiteral("r"), std::nullopt, now};
    EXPECT_FALSE(token.canRefresh(now));
    token.refreshTokenExpiresAt = now.addSecs(1);
    EXPECT_TRUE(token.canRefresh(now));
    token.refreshTokenExpiresAt.reset();
    EXPECT_TRUE(token.canRefresh(now));
    token.refreshToken.reset();
    EXPECT_FALSE(token.canRefresh(now));
}

TEST(GitHubToken, DescriptionAndStoredForm)
{
    GitHubToken token{QStringLiteral("ghu_secret"), QStringLiteral("ghr_secret"),
                      QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC), std::nullopt};
    // The description shows the expiry and leaves out both token values, so that printing a token
    // does not reveal them.
    EXPECT_EQ(token.description(), QStringLiteral("GitHubToken(expiresAt: 2026-05-04 09:30:00 +0000)"));
    EXPECT_FALSE(token.description().contains(QStringLiteral("secret")));
    EXPECT_EQ((GitHubToken{QStringLiteral("a"), {}, {}, {}}).description(), QStringLiteral("GitHubToken(expiresAt: never)"));

    // expiresAt is stored as seconds since 2001-01-01 UTC, not since 1970: 1777887000 - 978307200
    // = 799579800. The unset refresh expiry is left out instead of being written as null. Changing
    // either would alter the stored form.
    EXPECT_EQ(compactJsonText(token.toJson()),
              R"({"accessToken":"ghu_secret","expiresAt":799579800,"refreshToken":"ghr_secret"})");
    JsonReader reader(token.toJson());
    EXPECT_EQ(GitHubToken::fromJson(reader), token);

    // Fractional seconds are accepted, and null for an optional field reads as absent. accessToken
    // must be present and not null, and a date written as text is refused.
    const struct {
        QByteArray json;
        bool ok;
    } cases[] = {
        {R"({"accessToken":"a","expiresAt":799579800.25,"refreshTokenExpiresAt":null})", true},
        {R"({"refreshToken":"r"})", false},
        {R"({"accessToken":"a","expiresAt":"2026-05-04T09:30:00Z"})", false},
        {R"({"accessToken":null})", false},
    };
    for (const auto &c : cases) {
        // The parse result is dereferenced unchecked, so each row has to be a valid JSON object
        // even when the token in it is expected to fail.
        JsonReader caseReader(*parseJsonObject(c.json));
        EXPECT_EQ(GitHubToken::fromJson(caseReader).has_value(), c.ok) << c.json.toStdString();
    }
}

TEST(GitHubAppConfiguration, InstallPageOnTheWebHost)
{
    // The second value ends up in the install address; the first, the client id, does not appear
    // there.
    const GitHubAppConfiguration configuration{QStringLiteral("Iv1.x"), QStringLiteral("quorvel")};
    EXPECT_EQ(configuration.installURL(), QUrl(QStringLiteral("https://github.com/apps/quorvel/installations/new")));
}
