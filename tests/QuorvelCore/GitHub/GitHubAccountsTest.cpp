/*
 * Drives the account store from sign-in to sign-out and checks what it holds in memory, what it
 * writes to the credential item and what it signals. A test sets what each login shares and may
 * see, builds a store with accounts(), signs in, then moves the clock to let tokens expire or
 * lists go stale. The fake numbers its tokens in sequence, so a name such as `ghu_octocat_2` and
 * the count of refreshes show how many renewals took place. Storage can be made to fail, and
 * answers can be held until release(), which lets a test put another action into the middle of a
 * request.
 */
#include "QuorvelCore/GitHub/GitHubAccounts.h"

#include "QuorvelCore/GitHub/Await.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "support/QStringPrinter.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::await;
using Response = quorvel::test::LoopbackHttpServer::Response;

namespace {

// Shown when the saved item cannot be read or understood while a store is being built.
const QString restoreText = QStringLiteral("Your saved GitHub sign-in couldn’t be read. Sign in again from Settings.");
// Ends with the message of MemoryStore::failure(), so the two texts have to change together.
const QString keyringText = QStringLiteral("The keyring couldn’t be used: The collection is locked.");

// `fullName` needs a slash between owner and name, and `pushedAt` is raw JSON with its own quotes
// or a bare `null`.
QByteArray repositoryJson(qint64 id, const QString &fullName, const char *pushedAt)
{
    const QStringList parts = fullName.split(u'/');
    // The name comes before the owner here, hence `parts[1]` ahead of `parts[0]`. The three texts
    // are filled in by one arg() call, so a percent sign in one of them is not taken for a
    // placeholder.
    return QStringLiteral(R"({"id":%1,"name":"%2","owner":{"login":"%3"},"private":true,"description":"d","pushed_at":%4})")
        .arg(id).arg(parts[1], parts[0], QString::fromUtf8(pushedAt)).toUtf8();
}

// `gitHub` is built from `standIn.server`, so the order of these members matters. Each test gets
// its own set, and with it an empty item and a token number that starts at 1.
class GitHubAccountsTest : public ::testing::Test {
protected:
    test::StandIn standIn;
    test::FakeGitHub gitHub{standIn.server};
    test::FixedClock clock;
    test::RecordingSleep sleep;
    // Shared with the stores under test, so a second store can be opened over the same item and a
    // test can look into it after a store is gone.
    std::shared_ptr<test::MemoryStore> memory = std::make_shared<test::MemoryStore>();
    // Per login: repository JSON objects listed on installation 1, split over two pages.
    QHash<QString, QList<QByteArray>> shared;
    // Per login: the repositories ("owner/name") whose activity it may see.
    QHash<QString, QStringList> visible;

    void SetUp() override
    {
        // The default routes, which tests wrap or replace. They run after the fake has matched the
        // token, so `login` is the account that is asking.
        gitHub.route = [this](const auto &request, const QString &login) {
            if (request.path == "/user/installations")
                return Response::json(R"({"installations":[{"id":1}]})");
            if (request.path == "/user/installations/1/repositories") {
                const QList<QByteArray> all = shared.value(login);
                // The first page holds one repository and the second page the rest: three are
                // split into one and two. With one or none there is no `Link` header, so the
                // client has to stop by itself.
                const bool second = request.query.contains("page=2");
                const QList<QByteArray> page = second ? all.mid(1) : all.mid(0, 1);
                Response response = Response::json("{\"repositories\":[" + page.toList().join(',') + "]}");
                if (!second && all.size() > 1)
                    response.headers.append({"Link", "<" + standIn.server.url("/user/installations/1/repositories?page=2").toEncoded() + ">; rel=\"next\""});
                return response;
            }
            const QList<QByteArray> path = request.path.split('/');
            // The leading slash gives an empty first part: `/repos/octocat/new/pulls` splits into
            // five, with the owner at index 2 and the name at index 3.
            if (path.size() >= 5 && path[1] == "repos") {
                // A repository the login may not see looks as if it did not exist. When no account
                // gets past this answer, the store reports `repositoryNotShared`.
                if (!visible.value(login).contains(QString::fromUtf8(path[2] + '/' + path[3])))
                    return Response::json(R"({"message":"Not Found"})", 404);
                // Workflow runs come inside an object, while the other activity routes answer with
                // a plain list.
                if (path[4] == "actions")
                    return Response::json(R"({"workflow_runs":[]})");
                return Response::json("[]");
            }
            Response missing;
            missing.status = 404;
            return missing;
        };
    }

    std::unique_ptr<GitHubAccounts> accounts(std::shared_ptr<CredentialStore> store = {}, bool configured = true)
    {
        return std::make_unique<GitHubAccounts>(
            configured ? std::optional<GitHubAppConfiguration>({QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")})
                       : std::nullopt,
            standIn.http, store ? store : memory, sleep.function(), clock.function(),
            GitHubHosts{standIn.base(), standIn.base()});
    }

    // The signal also comes after a failed or refused sign-in, so callers check problem() or
    // logins() themselves. A timeout leaves this helper only, and the test goes on.
    static void signIn(GitHubAccounts &store)
    {
        // Must exist before the sign-in starts, or an early end would be missed and the wait would
        // run into its timeout.
        QSignalSpy ended(&store, &GitHubAccounts::signInEnded);
        store.beginSignIn();
        ASSERT_TRUE(ended.wait(20'000));
    }
    // Waits for the end and nothing more: a listing that failed shows in problem(), not in the
    // future.
    static void load(GitHubAccounts &store) { EXPECT_TRUE(QTest::qWaitFor([f = store.loadRepositories()] { return f.isFinished(); }, 20'000)); }
    static QStringList names(const GitHubAccounts &store)
    {
        QStringList result;
        for (const auto &repository : store.repositories())
            result.append(repository.repository.fullName());
        return result;
    }
    // The access tokens the item holds, by login.
    QHash<QString, QString> storedTokens() const
    {
        QHash<QString, QString> tokens;
        // A missing item gives an empty map, just like an empty list. Tests that care about the
        // difference look at `memory->data`.
        const QJsonArray array = parseJsonArray(memory->data.value_or("[]")).value_or(QJsonArray());
        for (const auto &value : array)
            tokens.insert(value[QStringLiteral("login")].toString(), value[QStringLiteral("token")][QStringLiteral("accessToken")].toString());
        return tokens;
    }
    // The result of make() is used unchecked, so pass only names that it accepts.
    GitHubRepository repository(const char *owner, const char *name) const
    {
        return *GitHubRepository::make(QString::fromUtf8(owner), QString::fromUtf8(name));
    }
};

} // namespace

TEST_F(GitHubAccountsTest, MainRoadOverTheRealKeyring)
{
    // The random part gives each run an item of its own, so runs do not see each other's accounts
    // or leftovers.
    auto keyring = std::make_shared<KeychainCredentialStore>(
        QStringLiteral("io.github.quorvel.Test.") + QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("github-user"));
    shared[QStringLiteral("octocat")] = {repositoryJson(1, "octocat/old", "\"2024-01-01T00:00:00Z\""),
                                         repositoryJson(2, "octocat/new", "\"2026-05-01T00:00:00Z\"")};
    visible[QStringLiteral("octocat")] = {QStringLiteral("octocat/new")};

    auto store = accounts(keyring);
    QSignalSpy pending(store.get(), &GitHubAccounts::pendingSignInChanged);
    signIn(*store);
    EXPECT_EQ(store->logins(), QStringList{QStringLiteral("octocat")});
    EXPECT_EQ(pending.count(), 2); // set while waiting, cleared at the end
    EXPECT_FALSE(store->problem()) << store->problem()->toStdString();
    // No load was asked for: the sign-in fetches the list before it reports its end. Both pages
    // are joined, newest push first.
    EXPECT_EQ(names(*store), (QStringList{"octocat/new", "octocat/old"}));
    EXPECT_EQ(store->repositoriesLoadedAt(), *clock.now);

    const auto activity = *await(store->activity(repository("octocat", "new")));
    ASSERT_TRUE(activity) << activity.error().describe().toStdString();
    EXPECT_EQ(store->account(repository("octocat", "new")), QStringLiteral("octocat"));

    // A second store over the same item finds the account; close to expiry it renews first.
    auto restored = accounts(keyring);
    EXPECT_EQ(restored->logins(), QStringList{QStringLiteral("octocat")});
    // Leaves 200 seconds of the token's 28800, less than the 300 at which a token is still used as
    // it is.
    clock.advance(28800 - 200);
    ASSERT_TRUE(*await(restored->activity(repository("octocat", "new"))));
    EXPECT_EQ(gitHub.refreshes, 1);
    // The number 2 shows that the renewed token reached the real item and not just the memory of
    // this store.
    EXPECT_TRUE(keyring->load().value()->contains("ghu_octocat_2"));

    restored->signOut(QStringLiteral("octocat"));
    EXPECT_FALSE(restored->isSignedIn());
    // When the last account goes, the item is deleted and not kept as an empty list.
    EXPECT_FALSE(keyring->load().value());
    EXPECT_FALSE(restored->repositoriesLoadedAt());
}

TEST_F(GitHubAccountsTest, RestoreFromTheItem)
{
    // The order of fields does not matter, and a refresh token and an expiry may be missing. A
    // single object, the older form, counts as one account. An entry without a token makes the
    // item unreadable as a whole.
    const struct {
        std::optional<QByteArray> item;
        QStringList logins;
        bool problem;
    } cases[] = {
        {std::nullopt, {}, false},
        {QByteArray(R"([{"login":"a","token":{"accessToken":"x"}},{"token":{"accessToken":"y","expiresAt":799579800.5},"login":"b"}])"), {"a", "b"}, false},
        {QByteArray(R"({"login":"old","token":{"accessToken":"x","refreshToken":"r"}})"), {"old"}, false},
        {QByteArray(R"([{"login":"a"}])"), {}, true},
        {QByteArray("not json"), {}, true},
    };
    for (const auto &c : cases) {
        memory->data = c.item;
        auto store = accounts();
        EXPECT_EQ(store->logins(), c.logins);
        EXPECT_EQ(store->problem(), c.problem ? std::optional<QString>(restoreText) : std::nullopt);
        // Restoring does not write, not even when the item could not be understood.
        EXPECT_EQ(memory->data, c.item);
    }

    // The older form becomes a list at the next write.
    memory->data = R"({"login":"old","token":{"accessToken":"x"}})";
    // Makes the hand-written token valid, so requests for `old` are not answered with 401.
    gitHub.adopt(QStringLiteral("x"), QStringLiteral("old"));
    auto store = accounts();
    gitHub.nextLogin = QStringLiteral("new");
    signIn(*store);
    // An older item that was still a single object would leave this map without its two entries,
    // so the count also checks the new form.
    EXPECT_EQ(storedTokens().keys().size(), 2);
    EXPECT_EQ(store->logins(), (QStringList{"old", "new"}));

    // Without a configuration nothing is read and sign-in is off.
    auto unconfigured = accounts({}, false);
    EXPECT_FALSE(unconfigured->isConfigured());
    EXPECT_FALSE(unconfigured->isSignedIn());
    unconfigured->beginSignIn();
    EXPECT_FALSE(unconfigured->isSigningIn());
}

TEST_F(GitHubAccountsTest, AnUnreadableItemIsReadAgainBeforeItIsWritten)
{
    memory->data = R"([{"login":"first","token":{"accessToken":"x"}}])";
    gitHub.adopt(QStringLiteral("x"), QStringLiteral("first"));
    // Set before the store is built, so the read during construction is the one that fails.
    memory->failLoad = true;
    auto store = accounts();
    EXPECT_EQ(store->problem(), restoreText);

    // Still unreadable: the sign-in fails with the keyring's words and writes nothing.
    signIn(*store);
    EXPECT_EQ(store->problem(), keyringText);
    // `failSave` is off, so a save attempted here would have been counted. Writing now would
    // replace accounts that the store has not been able to see.
    EXPECT_EQ(memory->saves, 0);
    // Nor does a sign-out, which would otherwise delete the item it cannot read.
    store->signOut(QStringLiteral("first"));
    EXPECT_TRUE(memory->data);

    // Readable again: the accounts in it are kept beside the new one.
    memory->failLoad = false;
    // This sign-in reads the item first, finds `first`, and adds octocat behind it.
    signIn(*store);
    EXPECT_EQ(store->logins(), (QStringList{"first", "octocat"}));
    EXPECT_EQ(storedTokens().keys().size(), 2);
}

TEST_F(GitHubAccountsTest, SignInOutcomes)
{
    auto store = accounts();
    signIn(*store);
    // The same login again: its token is replaced, its place kept, and the user told.
    gitHub.nextLogin = QStringLiteral("hubot");
    signIn(*store);
    gitHub.nextLogin = QStringLiteral("octocat");
    signIn(*store);
    EXPECT_EQ(store->logins(), (QStringList{"octocat", "hubot"}));
    // The text names the sign-in host, which is the loopback address in these tests.
    EXPECT_EQ(store->problem(), QStringLiteral("@octocat is already signed in. To add a different account, switch to it on 127.0.0.1 first, "
                                               "then click Add Account again."));
    // The third token issued: octocat got 1, hubot 2, and the repeated sign-in 3.
    EXPECT_EQ(storedTokens().value(QStringLiteral("octocat")), QStringLiteral("ghu_octocat_3"));

    // Answers the next token request in place of an approval and is then used up.
    gitHub.pendingAnswers = {R"({"error":"access_denied"})"};
    signIn(*store);
    EXPECT_EQ(store->problem(), QStringLiteral("Sign-in was cancelled on GitHub. Sign in again from Quorvel Settings."));
    EXPECT_FALSE(store->pendingSignIn());

    // Cancelled while waiting for approval: no problem text.
    auto slow = std::make_unique<GitHubAccounts>(std::optional<GitHubAppConfiguration>({QStringLiteral("id"), QStringLiteral("quorvel")}),
                                                 standIn.http, memory, monotonicSleep(), clock.function(),
                                                 GitHubHosts{standIn.base(), standIn.base()});
    QSignalSpy ended(slow.get(), &GitHubAccounts::signInEnded);
    slow->beginSignIn();
    // This store uses monotonicSleep() and not the recording one, so the wait between two polls
    // lasts long enough for the cancel to land in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->pendingSignIn().has_value(); }, 5000));
    slow->beginSignIn(); // ignored while one runs
    slow->cancelSignIn();
    // A cancelled sign-in reports its end as well, so whoever waits for the signal is not left
    // hanging.
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(slow->problem());
    EXPECT_FALSE(slow->pendingSignIn());
}

TEST_F(GitHubAccountsTest, RenewalRules)
{
    auto store = accounts();
    signIn(*store);
    visible[QStringLiteral("octocat")] = {QStringLiteral("octocat/tools")};
    const GitHubRepository tools = repository("octocat", "tools");

    // 300 s ahead is not renewed; 299 s is.
    clock.advance(28800 - 300);
    ASSERT_TRUE(*await(store->activity(tools)));
    EXPECT_EQ(gitHub.refreshes, 0);
    clock.advance(1);
    ASSERT_TRUE(*await(store->activity(tools)));
    EXPECT_EQ(gitHub.refreshes, 1);

    // GitHub refuses a token that looked fine: renewed once and retried.
    gitHub.retire(storedTokens().value(QStringLiteral("octocat")));
    ASSERT_TRUE(*await(store->activity(tools)));
    EXPECT_EQ(gitHub.refreshes, 2);

    // Two calls at once that both need a renewal share one: one refresh token is spent.
    clock.advance(28800);
    // Both calls start before the event loop runs again, so neither can see a token renewed by the
    // other. If each spent the refresh token, the second would be refused and the account signed
    // out.
    auto first = store->activity(tools);
    auto second = store->activity(tools);
    EXPECT_TRUE(*await(first));
    EXPECT_TRUE(*await(second));
    EXPECT_EQ(gitHub.refreshes, 3);
    EXPECT_TRUE(store->isSignedIn());

    // GitHub refuses the current refresh token: the account is signed out.
    clock.advance(28800);
    // The store still holds a refresh token that looks good, so it learns of the loss only by
    // trying to renew.
    gitHub.forgetRefreshTokens();
    EXPECT_EQ(await(store->activity(tools))->error(), GitHubError(GitHubAuthError::of(GitHubAuthError::Kind::refreshRejected)));
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(memory->data);
}

TEST_F(GitHubAccountsTest, ARenewedTokenSurvivesAFailedKeyringWrite)
{
    auto store = accounts();
    signIn(*store);
    visible[QStringLiteral("octocat")] = {QStringLiteral("octocat/tools")};
    memory->failSave = true;
    clock.advance(28800);
    // The call succeeds although the new token could not be saved. The failure shows in problem()
    // alone.
    ASSERT_TRUE(*await(store->activity(repository("octocat", "tools"))));
    EXPECT_EQ(store->problem(), keyringText);
    // The renewed token is in use although the old one is still in the item.
    EXPECT_EQ(storedTokens().value(QStringLiteral("octocat")), QStringLiteral("ghu_octocat_1"));
    // Going back to the saved token would mean an expired one and a refresh token already spent.
    // The count of 1 shows that the copy in memory is used.
    ASSERT_TRUE(*await(store->activity(repository("octocat", "tools"))));
    EXPECT_EQ(gitHub.refreshes, 1);
    EXPECT_TRUE(store->isSignedIn());

    // The next save writes it.
    memory->failSave = false;
    gitHub.nextLogin = QStringLiteral("hubot");
    signIn(*store);
    // A save writes all accounts, so hubot's sign-in also brings octocat's token up to date.
    EXPECT_EQ(storedTokens().value(QStringLiteral("octocat")), QStringLiteral("ghu_octocat_2"));
}

TEST_F(GitHubAccountsTest, RefusalsAndSignOuts)
{
    // Neither access token was made known to the fake, so both get 401. octocat has nothing to
    // renew with, and hubot's refresh token is unknown too.
    memory->data = R"([{"login":"octocat","token":{"accessToken":"unknown"}},{"login":"hubot","token":{"accessToken":"alsounknown","refreshToken":"bad"}}])";
    auto store = accounts();
    visible[QStringLiteral("octocat")] = {QStringLiteral("acme/tools")};
    // No refresh token: the account is signed out and the next one tried (GitHub's
    // bad_refresh_token signs hubot out too); then nobody is left.
    const auto result = *await(store->activity(repository("acme", "tools")));
    // The error is that of the last account tried, not of octocat, which failed first.
    EXPECT_EQ(result.error(), GitHubError(GitHubAuthError::of(GitHubAuthError::Kind::refreshRejected)));
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(memory->data);
    EXPECT_EQ(store->problem(), QStringLiteral("@hubot: Your GitHub sign-in has expired. Sign in again from Quorvel Settings."));
    // With no account left the answer is `unauthorized`, which differs from the rejected renewal
    // above.
    EXPECT_EQ((*await(store->activity(repository("acme", "tools")))).error(),
              GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::unauthorized)));
}

TEST_F(GitHubAccountsTest, RepositoriesOfAllAccounts)
{
    // `acme/shared` has the same id in both lists, so it has to appear once in the merged list.
    shared[QStringLiteral("octocat")] = {repositoryJson(1, "acme/shared", "\"2026-01-01T00:00:00Z\""),
                                         repositoryJson(2, "octocat/own", "null")};
    shared[QStringLiteral("hubot")] = {repositoryJson(1, "acme/shared", "\"2026-01-01T00:00:00Z\""),
                                       repositoryJson(3, "hubot/own", "\"2025-01-01T00:00:00Z\"")};
    auto store = accounts();
    // Whoever hears of a new list can already ask who listed each of its repositories.
    QStringList heardAccounts;
    // Connected before the first sign-in, so it also hears changes made while hubot is still
    // unknown; those may add `none`. Only the last entry is checked.
    QObject::connect(&*store, &GitHubAccounts::repositoriesChanged, [&] {
        heardAccounts.append(store->account(repository("hubot", "own")).value_or(QStringLiteral("none")));
    });
    signIn(*store);
    gitHub.nextLogin = QStringLiteral("hubot");
    signIn(*store);
    EXPECT_EQ(names(*store), (QStringList{"acme/shared", "hubot/own", "octocat/own"}));
    ASSERT_FALSE(heardAccounts.isEmpty());
    EXPECT_EQ(heardAccounts.last(), QStringLiteral("hubot"));
    // Both accounts list it, and the one signed in first is named.
    EXPECT_EQ(store->account(repository("acme", "shared")), QStringLiteral("octocat"));

    // The owner's namesake is tried first: a case-insensitive match of "Hubot".
    visible[QStringLiteral("hubot")] = {QStringLiteral("Hubot/x")};
    // `Hubot/x` is in neither listing, so the store has only the owner's name to go by when it
    // picks an account.
    ASSERT_TRUE(*await(store->activity(repository("Hubot", "x"))));
    EXPECT_EQ(store->account(repository("Hubot", "x")), QStringLiteral("hubot"));
    EXPECT_EQ((*await(store->activity(repository("nobody", "sees")))).error(),
              GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::repositoryNotShared)));

    // One listing fails: its repositories stay, its text is prefixed; the stale check waits 600 s.
    const auto route = gitHub.route;
    // Fails one path for one login and passes everything else to the saved route, which is put
    // back further down.
    gitHub.route = [route](const auto &request, const QString &login) {
        if (login == u"hubot" && request.path == "/user/installations")
            return Response::json("{}", 500);
        return route(request, login);
    };
    clock.advance(599);
    load(*store);
    EXPECT_EQ(names(*store), (QStringList{"acme/shared", "hubot/own", "octocat/own"}));
    EXPECT_EQ(store->problem(), QStringLiteral("@hubot: GitHub returned an error (HTTP 500). Try again in a moment."));
    const int before = int(standIn.server.requests().size());
    // The load above failed for hubot but still counts as the latest one: the list is 599 seconds
    // old here and 600 after the next step. Were its age counted from the sign-in, it would be
    // 1198 and this call would already send requests.
    clock.advance(599);
    EXPECT_TRUE(QTest::qWaitFor([f = store->loadRepositoriesIfStale(600)] { return f.isFinished(); }));
    EXPECT_EQ(standIn.server.requests().size(), before);
    clock.advance(1);
    EXPECT_TRUE(QTest::qWaitFor([f = store->loadRepositoriesIfStale(600)] { return f.isFinished(); }));
    EXPECT_GT(standIn.server.requests().size(), before);

    // Signed out during a load: what it listed does not come back.
    gitHub.route = route;
    standIn.server.on("/user/installations", [](const auto &) {
        Response response = Response::json(R"({"installations":[]})");
        // The delay keeps the request open, so the sign-out below falls into the middle of the
        // load.
        response.delayMs = 200;
        return response;
    });
    auto loading = store->loadRepositories();
    store->signOut(QStringLiteral("hubot"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loading.isFinished(); }, 5000));
    // The load began while hubot was still signed in. Its outcome must not bring back the account
    // or its repositories.
    EXPECT_FALSE(store->logins().contains(QStringLiteral("hubot")));
    EXPECT_FALSE(names(*store).contains(QStringLiteral("hubot/own")));
}

TEST_F(GitHubAccountsTest, NoTokenInAnyLogMessage)
{
    // Static because Qt takes a plain function as its message handler, which a lambda with
    // captures cannot become. It outlives the test and is therefore cleared first.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        messages.append(text);
    });
    auto store = accounts();
    signIn(*store);
    visible[QStringLiteral("octocat")] = {QStringLiteral("octocat/tools")};
    // Makes the renewal below end in a failed save, so the messages of the sign-in, the renewal
    // and the storage error are all gathered.
    memory->failSave = true;
    clock.advance(28800);
    (void)*await(store->activity(repository("octocat", "tools")));
    // The handler is set for the whole process, so it has to be put back before other tests run.
    qInstallMessageHandler(previous);
    for (const QString &message : messages) {
        EXPECT_FALSE(message.contains(QStringLiteral("ghu_"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("ghr_"))) << message.toStdString();
    }
    // The keyring text does not contain `gh`, so this short search covers both token prefixes. It
    // relies on the failed save having set a problem.
    EXPECT_FALSE(store->problem()->contains(QStringLiteral("gh")));
}

TEST_F(GitHubAccountsTest, ARefusedCallRetriesWithTheTokenAnotherCallRenewed)
{
    auto store = accounts();
    signIn(*store);
    visible[QStringLiteral("octocat")] = {QStringLiteral("octocat/tools")};
    // Taken before any renewal, since the handler below has to recognise exactly this token.
    const QString first = storedTokens().value(QStringLiteral("octocat"));
    // GitHub refuses the old token, but only once another call has renewed it.
    const auto route = gitHub.route;
    gitHub.route = [route, first](const auto &request, const QString &login) {
        // Holds back a 401 for requests that carry the old token. The same path with the renewed
        // token is answered at once.
        if (request.path == "/repos/octocat/tools/pulls" && request.header("Authorization") == "Bearer " + first.toUtf8()) {
            Response refused = Response::json(R"({"message":"Bad credentials"})", 401);
            refused.held = true;
            return refused;
        }
        return route(request, login);
    };
    auto early = store->activity(repository("octocat", "tools"));
    // Waits until the early call has reached the server with the old token. If the clock moved
    // sooner, that call might renew by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.server.heldCount() == 1; }, 5000));

    clock.advance(28800);
    ASSERT_TRUE(*await(store->activity(repository("octocat", "tools"))));
    EXPECT_EQ(gitHub.refreshes, 1);

    // The early call now gets its 401 for a token that the store has since replaced.
    standIn.server.release();
    const auto result = *await(early);
    EXPECT_TRUE(result) << result.error().describe().toStdString();
    // The newer token served the retry: no second refresh, nobody signed out.
    EXPECT_EQ(gitHub.refreshes, 1);
    EXPECT_TRUE(store->isSignedIn());
    // The other call finished before the release, so the last request on this path is the early
    // call's retry.
    EXPECT_EQ(standIn.server.requestsTo("/repos/octocat/tools/pulls").last().header("Authorization"),
              "Bearer " + storedTokens().value(QStringLiteral("octocat")).toUtf8());
}

TEST_F(GitHubAccountsTest, ARenewalWhoseLoginWasSignedOutStoresNothing)
{
    auto store = accounts();
    signIn(*store);
    gitHub.nextLogin = QStringLiteral("hubot");
    signIn(*store);
    visible[QStringLiteral("octocat")] = {QStringLiteral("octocat/tools")};

    clock.advance(28800);
    gitHub.holdTokenAnswers = true;
    auto renewing = store->activity(repository("octocat", "tools"));
    // The fake has already swapped the tokens and only the answer is held, so the sign-out falls
    // between the renewal and its arrival.
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.server.heldCount() == 1; }, 5000));
    store->signOut(QStringLiteral("octocat"));
    // Read after the sign-out, which writes the shortened list itself. From here on the number
    // must stand still.
    const int saves = memory->saves;

    // Switched off before the release, so later token answers are not held as well.
    gitHub.holdTokenAnswers = false;
    standIn.server.release();
    const auto result = *await(renewing);
    ASSERT_FALSE(result);
    // GitHub accepted the renewal, so the error is `unauthorized` and not `refreshRejected`: the
    // account it was for is gone.
    EXPECT_EQ(result.error(), GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::unauthorized)));
    EXPECT_EQ(store->logins(), QStringList{QStringLiteral("hubot")});
    EXPECT_EQ(storedTokens().keys(), QStringList{QStringLiteral("hubot")});
    EXPECT_EQ(memory->saves, saves);
}

TEST_F(GitHubAccountsTest, AStoreThatGoesDuringARenewalCallsNobodyBack)
{
    auto store = accounts();
    signIn(*store);
    clock.advance(28800);
    gitHub.holdTokenAnswers = true;
    // The token has run out, so the load first asks for a new one and stops at the held answer.
    const QFuture<void> loading = store->loadRepositories();
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.server.heldCount() == 1; }, 5000));

    // Whoever observes the store hears nothing from it while it is being destroyed.
    int calls = 0;
    // These signals share one signature, so one loop over member pointers can connect them all.
    for (const auto signal : {&GitHubAccounts::loginsChanged, &GitHubAccounts::repositoriesChanged,
                              &GitHubAccounts::repositoriesLoadedAtChanged, &GitHubAccounts::isLoadingRepositoriesChanged,
                              &GitHubAccounts::problemChanged})
        QObject::connect(store.get(), signal, [&calls] { ++calls; });
    // Destroys the store while its load still waits for the token. The count below includes
    // signals sent from the destructor.
    store.reset();
    EXPECT_EQ(calls, 0);
    // The waiting load ends, as cancelled.
    EXPECT_TRUE(loading.isFinished());
    EXPECT_TRUE(loading.isCanceled());
    // Released only now, so the renewal stayed open for the whole time the store was being
    // destroyed.
    standIn.server.release();
}
