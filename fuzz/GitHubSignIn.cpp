// GitHub's device-flow and token answers, with any status. Every request ends with a failure
// or a result that keeps its promises: a grant polled at least a second apart whose
// verification page is on github.com over https; a token with an access token, which stores
// as JSON that reads back as an equal token (so a signed-in account survives a restart).
//   input: <device-code status> <token status> device-code answer \0 poll answer \0
//          refresh answer
#include "support/FuzzTarget.h"
#include "support/ScriptedHttpClient.h"

#include "QuorvelCore/GitHub/GitHubAuth.h"
#include "QuorvelShared/Foundation/StrictJson.h"

using namespace quorvel;

namespace {

int statusOf(uint8_t pick)
{
    return pick < 200 ? 200 : pick * 2 - 100;
}

void checkToken(const GitHubToken &token)
{
    FUZZ_CHECK(!token.accessToken.isEmpty());
    FUZZ_CHECK(!token.expiresAt || token.expiresAt->isValid());
    (void)token.description();
    const std::optional<QJsonObject> stored = parseJsonObject(compactJsonText(token.toJson()));
    FUZZ_CHECK(stored.has_value());
    JsonReader reader(*stored);
    const std::optional<GitHubToken> read = GitHubToken::fromJson(reader);
    FUZZ_CHECK(reader.ok() && read.has_value());
    FUZZ_CHECK(*read == token);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const int codeStatus = statusOf(input.byte());
    const int tokenStatus = statusOf(input.byte());
    const QByteArray codeAnswer = input.part();
    const QByteArray pollAnswer = input.part();
    const QByteArray refreshAnswer = input.part();

    const auto http = std::make_shared<fuzz::ScriptedHttpClient>([=](const URLRequest &request) {
        if (request.url.path() == u"/login/device/code")
            return fuzz::httpAnswer(codeStatus, codeAnswer);
        const bool refreshes = request.httpBody.contains("grant_type=refresh_token");
        return fuzz::httpAnswer(tokenStatus, refreshes ? refreshAnswer : pollAnswer);
    });
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    const GitHubAuthenticator authenticator({QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}, http,
                                            gitHubWebBase(), [now] { return now; });

    DeviceCodeGrant grant;
    if (const auto requested = http->await(authenticator.requestDeviceCode())) {
        grant = *requested;
        FUZZ_CHECK(grant.interval >= std::chrono::seconds(1));
        const QUrl &page = grant.verificationURL;
        FUZZ_CHECK(page.isValid() && page.scheme() == u"https" && page.host() == u"github.com");
        FUZZ_CHECK(page.port() == -1 || page.port() == 443);
        FUZZ_CHECK(QUrl(grant.verificationAddress, QUrl::StrictMode) == page);
    } else {
        (void)requested.error().describe();
    }

    if (const auto polled = http->await(authenticator.poll(grant))) {
        if (const auto *authorized = std::get_if<GitHubAuthenticator::Authorized>(&*polled))
            checkToken(authorized->token);
    } else {
        (void)polled.error().describe();
    }

    GitHubToken token;
    token.accessToken = QStringLiteral("ghu_old");
    token.refreshToken = QStringLiteral("ghr_old");
    if (const auto renewed = http->await(authenticator.refresh(token)))
        checkToken(*renewed);
    else
        (void)renewed.error().describe();
    return 0;
}
