/*
 * Signs GitHub accounts in and out, mirrors their tokens between memory and the credential store,
 * and merges what the accounts can see into one repository list. Listings and activity requests go
 * through withValidToken, which looks up, renews or retries the token; loadStep and activityStep
 * walk the accounts one at a time on top of it. setCredentials derives the login list from the
 * credentials, while the two maps from repository to login are pruned by signOut. Continuations
 * run later, when an account may be gone or its token replaced, so they look the credentials or
 * logins up again before changing shared state.
 */
#include "QuorvelCore/GitHub/GitHubAccounts.h"

#include "QuorvelShared/Foundation/FutureContinuation.h"
#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace quorvel {

namespace {

// Shown both when the store cannot be read and when what it holds cannot be decoded; restore
// treats the two cases differently afterwards.
const QString restoreProblem = QStringLiteral("Your saved GitHub sign-in couldn’t be read. Sign in again from Settings.");

GitHubError unauthorized()
{
    return GitHubAPIError::of(GitHubAPIError::Kind::unauthorized);
}

GitHubError refreshRejected()
{
    return GitHubAuthError::of(GitHubAuthError::Kind::refreshRejected);
}

// The new value is in place before the signal goes out, because a directly connected slot runs
// inside the emit and reads the member through its getter. An equal value neither assigns nor
// signals.
template<typename T>
void setIfChanged(T &member, T value, GitHubAccounts *owner, void (GitHubAccounts::*signal)())
{
    if (member == value)
        return;
    member = std::move(value);
    emit(owner->*signal)();
}

// The sort is stable, so repositories with the same push time, and those without one, keep the
// order in which they were listed.
void sortNewestPushFirst(QList<GitHubRemoteRepository> &repositories)
{
    std::stable_sort(repositories.begin(), repositories.end(), [](const auto &a, const auto &b) {
        // An undated entry never goes before another, not even another undated one, which keeps
        // the ordering valid for the sort. Pushes of none, 10:00 and 12:00 come out as 12:00,
        // 10:00, none.
        if (!a.updatedAt)
            return false;
        return !b.updatedAt || *a.updatedAt > *b.updatedAt;
    });
}

} // namespace

// Members are initialised in the order the class declares them, so m_api takes its copies of the
// clock and the API address before the later members move them away. The body must therefore use
// m_clock and m_hosts, not the parameters.
GitHubAccounts::GitHubAccounts(std::optional<GitHubAppConfiguration> configuration, std::shared_ptr<const HTTPClient> http,
                               std::shared_ptr<CredentialStore> store, GitHubSleep sleep, GitHubClock clock, GitHubHosts hosts,
                               QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_api(http, hosts.api, clock)
    , m_store(std::move(store))
    , m_sleep(std::move(sleep))
    , m_clock(std::move(clock))
    , m_hosts(std::move(hosts))
{
    if (m_configuration)
        m_authenticator.emplace(*m_configuration, http, m_hosts.web, m_clock);
    // Nobody can be connected yet, so the signals raised in here reach no one; an observer has to
    // read the properties once after construction.
    restore();
}

GitHubAccounts::~GitHubAccounts()
{
    m_signInCancellation.cancel();
    m_lifetime.cancel();
    // Callers waiting for a renewal see their futures cancelled when the promises go. A
    // result handed to them here would run their continuations (a load's next step, its
    // merge and its signals) inside this destructor.
    const auto waiting = std::exchange(m_renewals, {});
}

std::optional<QUrl> GitHubAccounts::installURL() const
{
    if (!m_configuration)
        return std::nullopt;
    return m_configuration->installURL(m_hosts.web);
}

// An account that has fetched the activity has shown that it can see the repository, so it comes
// before the one that merely listed it.
std::optional<QString> GitHubAccounts::account(const GitHubRepository &repository) const
{
    if (const auto it = m_activityAccounts.constFind(repository); it != m_activityAccounts.constEnd())
        return *it;
    if (const auto it = m_listedBy.constFind(repository); it != m_listedBy.constEnd())
        return *it;
    return std::nullopt;
}

QString GitHubAccounts::describe(const GitHubError &error)
{
    return error.describe();
}

// The login is left out only when it is the sole account. With ada and bob signed in, a failure of
// ada's starts with "@ada: "; so does one that has just signed ada out, since the list then no
// longer holds that login.
QString GitHubAccounts::describe(const GitHubError &error, const QString &login) const
{
    if (m_logins.size() == 1 && m_logins.first() == login)
        return describe(error);
    return u'@' + login + QStringLiteral(": ") + describe(error);
}

// The keyring item.

QByteArray GitHubAccounts::encoded(const QList<StoredCredentials> &credentials)
{
    // The array keeps the order of the accounts, which matters after a restart: loadStep credits a
    // repository that several accounts share to the earliest of them.
    QJsonArray array;
    for (const StoredCredentials &entry : credentials) {
        QJsonObject object;
        object.insert(QStringLiteral("login"), entry.login);
        object.insert(QStringLiteral("token"), entry.token.toJson());
        array.append(object);
    }
    return compactJsonText(array);
}

std::optional<QList<GitHubAccounts::StoredCredentials>> GitHubAccounts::decoded(const QByteArray &data)
{
    // Reads one account, the same way for an element of the list and for the older single object.
    // The token is parsed only if the reader is still ok after both required fields.
    const auto read = [](JsonReader &reader) -> std::optional<StoredCredentials> {
        const QString login = reader.requiredString(QStringLiteral("login"));
        JsonReader tokenReader = reader.requiredObject(QStringLiteral("token"));
        const std::optional<GitHubToken> token = reader.ok() ? GitHubToken::fromJson(tokenReader) : std::nullopt;
        if (!token || !reader.ok())
            return std::nullopt;
        return StoredCredentials{*token, login};
    };
    if (const std::optional<QJsonArray> array = parseJsonArray(data)) {
        JsonReader reader;
        QList<StoredCredentials> list;
        for (JsonReader &element : reader.topLevelObjects(*array)) {
            if (std::optional<StoredCredentials> entry = read(element))
                list.append(*entry);
        }
        // The reader's state decides for the list as a whole: if it is not ok, the entries
        // gathered so far are dropped and the item counts as undecodable.
        if (reader.ok())
            return list;
        return std::nullopt;
    }
    // The older form: one account on its own.
    if (const std::optional<QJsonObject> object = parseJsonObject(data)) {
        // The result is a list of one, so callers need not know which form was stored; the next
        // write stores the array form.
        JsonReader reader(*object);
        if (std::optional<StoredCredentials> entry = read(reader))
            return QList<StoredCredentials>{*entry};
    }
    return std::nullopt;
}

void GitHubAccounts::restore()
{
    if (!m_configuration)
        return;
    const auto loaded = m_store->load();
    if (!loaded) {
        // Makes save and signOut read the item again before they write or remove it, so accounts
        // it may hold are not lost to a passing read failure.
        m_unread = true;
        setProblem(restoreProblem);
        return;
    }
    // The read worked and there is no item: nobody has signed in, which is no problem to report.
    if (!*loaded)
        return;
    const std::optional<QList<StoredCredentials>> list = decoded(**loaded);
    // Here the read itself worked, so m_unread stays false and the next save replaces the
    // undecodable item.
    if (!list) {
        setProblem(restoreProblem);
        return;
    }
    setCredentials(*list);
}

// Must succeed before the item is written or removed, and before m_credentials is copied for that
// purpose, because it may change m_credentials.
GitHubResult<std::monostate> GitHubAccounts::readAgainIfUnread()
{
    if (!m_unread)
        return std::monostate();
    const auto loaded = m_store->load();
    if (!loaded)
        return unexpected(GitHubError(loaded.error()));
    // Cleared only after a successful read; after a failure the flag stays and the next save or
    // sign-out tries again.
    m_unread = false;
    if (*loaded) {
        // Take in the accounts the item holds; an item in neither form is replaced.
        if (const std::optional<QList<StoredCredentials>> stored = decoded(**loaded)) {
            QList<StoredCredentials> merged = *stored;
            // What is in memory wins over the stored entry of the same login, and unknown logins
            // go to the end: stored a, b with b, c in memory gives a, b, c, with b's token taken
            // from memory.
            for (const StoredCredentials &entry : std::as_const(m_credentials)) {
                const auto same = std::find_if(merged.begin(), merged.end(),
                                               [&](const StoredCredentials &other) { return other.login == entry.login; });
                if (same == merged.end())
                    merged.append(entry);
                else
                    *same = entry;
            }
            setCredentials(merged);
        }
    }
    return std::monostate();
}

// Replaces the whole item and leaves memory alone. The caller chooses the order: save changes
// memory only after a successful write, signOut before it.
GitHubResult<std::monostate> GitHubAccounts::write(const QList<StoredCredentials> &credentials)
{
    const auto saved = m_store->save(encoded(credentials));
    if (!saved)
        return unexpected(GitHubError(saved.error()));
    return std::monostate();
}

GitHubResult<std::monostate> GitHubAccounts::save(const StoredCredentials &credentials)
{
    if (auto reread = readAgainIfUnread(); !reread)
        return reread;
    // Works on a copy so that a failed write leaves m_credentials and the login list as they were.
    // An account that signs in again keeps its place and only gets a new token.
    QList<StoredCredentials> copy = m_credentials;
    const auto same = std::find_if(copy.begin(), copy.end(), [&](const auto &entry) { return entry.login == credentials.login; });
    if (same != copy.end())
        *same = credentials;
    else
        copy.append(credentials);
    if (auto written = write(copy); !written)
        return written;
    setCredentials(copy);
    return std::monostate();
}

// Hands out a copy, which goes out of date when a renewal, a sign-in or a sign-out happens. Code
// that has waited for a reply must call this again.
std::optional<GitHubAccounts::StoredCredentials> GitHubAccounts::credentials(const QString &login) const
{
    for (const StoredCredentials &entry : m_credentials) {
        if (entry.login == login)
            return entry;
    }
    return std::nullopt;
}

// The only place where m_logins changes, which keeps it in the same order as m_credentials. A
// renewal changes a token but no login, so it raises no loginsChanged.
void GitHubAccounts::setCredentials(QList<StoredCredentials> credentials)
{
    m_credentials = std::move(credentials);
    QStringList logins;
    for (const StoredCredentials &entry : std::as_const(m_credentials))
        logins.append(entry.login);
    setIfChanged(m_logins, logins, this, &GitHubAccounts::loginsChanged);
}

// There is one problem at a time: a new one replaces the last, and nullopt clears it.
void GitHubAccounts::setProblem(std::optional<QString> problem)
{
    setIfChanged(m_problem, std::move(problem), this, &GitHubAccounts::problemChanged);
}

void GitHubAccounts::setPendingSignIn(std::optional<DeviceCodeGrant> grant)
{
    setIfChanged(m_pendingSignIn, std::move(grant), this, &GitHubAccounts::pendingSignInChanged);
}

// Sign-in and sign-out.

void GitHubAccounts::beginSignIn()
{
    if (!m_authenticator || m_signingIn)
        return;
    m_signingIn = true;
    // Each sign-in gets a token of its own, so cancelSignIn can end it without cancelling
    // m_lifetime, which listings, activity requests and renewals use.
    m_signInCancellation = m_lifetime.child();
    signIn();
}

void GitHubAccounts::cancelSignIn()
{
    // Only asks for the end: m_signingIn stays true until the cancelled request reports back and
    // signIn's closing step runs, and beginSignIn does nothing until then. Once the account is
    // saved, the repository load that follows uses m_lifetime and is not stopped by this.
    if (m_signingIn)
        m_signInCancellation.cancel();
}

void GitHubAccounts::signIn()
{
    const CancellationToken cancellation = m_signInCancellation;
    // Every way out of the sign-in goes through here. A cancellation is not shown as a problem.
    // m_signingIn is lowered before signInEnded, so a slot of that signal can begin another
    // sign-in at once.
    const auto ended = [this](std::optional<GitHubError> error) {
        if (error && !error->isCancellation())
            setProblem(describe(*error));
        setPendingSignIn(std::nullopt);
        m_signingIn = false;
        emit signInEnded();
    };
    setProblem(std::nullopt);
    const GitHubAuthenticator authenticator = *m_authenticator;
    continueOn(this, authenticator.requestDeviceCode(cancellation),
        [this, authenticator, cancellation, ended](GitHubResult<DeviceCodeGrant> grant) {
            if (!grant)
                return ended(grant.error());
            // Published before the wait starts, because the user needs the code from the grant to
            // approve the sign-in; the closing step takes it away again.
            setPendingSignIn(*grant);
            // The approved token does not come with a login, so the account is asked for with that
            // token, and only the pair of both is worth storing. A failure in either step arrives
            // below as one error.
            auto login = andThen(authenticator.waitForApproval(*grant, m_sleep, cancellation),
                                 [api = m_api, cancellation](GitHubToken token) {
                                     return api.currentUser(token.accessToken, cancellation)
                                         .then([token](GitHubResult<GitHubUser> user) -> GitHubResult<StoredCredentials> {
                                             if (!user)
                                                 return unexpected(user.error());
                                             return StoredCredentials{token, user->login};
                                         });
                                 });
            continueOn(this, login, [this, ended](GitHubResult<StoredCredentials> signedIn) {
                if (!signedIn)
                    return ended(signedIn.error());
                // Has to be read before save, which adds the login to m_logins and would make this
                // true for every account.
                const bool already = m_logins.contains(signedIn->login);
                if (auto saved = save(*signedIn); !saved)
                    return ended(saved.error());
                continueOn(this, loadRepositories(), [this, ended, already, login = signedIn->login] {
                    // Set after the load, because the load's last step sets or clears the problem
                    // itself and would wipe this message.
                    if (already) {
                        setProblem(u'@' + login + QStringLiteral(" is already signed in. To add a different account, switch to it on ")
                                   + m_hosts.web.host() + QStringLiteral(" first, then click Add Account again."));
                    }
                    ended(std::nullopt);
                });
            });
        });
}

void GitHubAccounts::signOut(const QString &login)
{
    // Before the item may be written over, know what it holds.
    if (auto reread = readAgainIfUnread(); !reread) {
        // With the item still unreadable the sign-out stops here, before memory or the store is
        // changed.
        setProblem(describe(reread.error()));
        return;
    }
    QList<StoredCredentials> remaining = m_credentials;
    remaining.removeIf([&](const StoredCredentials &entry) { return entry.login == login; });
    // Memory changes first, so a renewal or load still in flight finds the login gone and does not
    // bring it back. If the store fails further down, the account stays signed out here and the
    // failure is shown.
    setCredentials(remaining);
    m_listedBy.removeIf([&](const auto &entry) { return entry.value() == login; });
    m_activityAccounts.removeIf([&](const auto &entry) { return entry.value() == login; });
    QList<GitHubRemoteRepository> kept = m_repositories;
    // Relies on m_listedBy having been pruned just above. It names one login per repository, so
    // one that a remaining account shares too also disappears until the next load credits it to
    // that account.
    kept.removeIf([this](const GitHubRemoteRepository &repository) { return !m_listedBy.contains(repository.repository); });
    setIfChanged(m_repositories, kept, this, &GitHubAccounts::repositoriesChanged);
    GitHubResult<std::monostate> stored = std::monostate();
    if (remaining.isEmpty()) {
        // Without a load time loadRepositoriesIfStale cannot take the emptied list for fresh, so
        // the next sign-in can load at once.
        setIfChanged(m_repositoriesLoadedAt, std::optional<QDateTime>(), this, &GitHubAccounts::repositoriesLoadedAtChanged);
        if (const auto removed = m_store->remove(); !removed)
            stored = unexpected(GitHubError(removed.error()));
    } else {
        stored = write(remaining);
    }
    if (!stored)
        setProblem(describe(stored.error()));
}

// Tokens.

template<typename T>
QFuture<GitHubResult<T>> GitHubAccounts::withValidToken(const QString &login,
                                                        std::function<QFuture<GitHubResult<T>>(const QString &)> operation)
{
    // Runs the operation with the login's token and deals with expiry and refusal around it. The
    // operation can run twice, so it has to be repeatable and must take its token from the
    // argument.
    const std::optional<StoredCredentials> current = credentials(login);
    if (!current)
        return failedResult<T>(unauthorized());
    // After a refusal: once more, with the login's newer token when another call renewed it
    // meanwhile, else with a renewed one; a second refusal goes to the caller as it is.
    const auto runOnce = [this, login, operation](const QString &token) {
        return continueOn(this, operation(token), [this, login, operation, token](GitHubResult<T> result) -> QFuture<GitHubResult<T>> {
            // Only an unauthorized answer is worth another try; success and every other failure,
            // such as a rate limit, go straight to the caller.
            if (result || !result.error().is(GitHubAPIError::Kind::unauthorized))
                return readyResult(std::move(result));
            const std::optional<StoredCredentials> now = credentials(login);
            // If the request went out with token A and the account holds B by now, another call
            // has renewed it: B is tried without spending a second renewal. If it still holds A,
            // the code goes on to renew.
            if (now && now->token.accessToken != token)
                return operation(now->token.accessToken);
            if (!now || !now->token.canRefresh(m_clock())) {
                signOut(login);
                return failedResult<T>(refreshRejected());
            }
            return andThen(renew(login), [operation](StoredCredentials renewed) { return operation(renewed.token.accessToken); });
        }).unwrap();
    };
    // A token known to be due is renewed before the first request, which saves a refusal. The
    // renewed token still goes through runOnce and so keeps its one retry.
    if (current->token.needsRefresh(m_clock()))
        return andThen(renew(login), [runOnce](StoredCredentials renewed) { return runOnce(renewed.token.accessToken); });
    return runOnce(current->token.accessToken);
}

QFuture<GitHubAccounts::Renewal> GitHubAccounts::renew(const QString &login)
{
    auto promise = std::make_shared<QPromise<Renewal>>();
    promise->start();
    QFuture<Renewal> future = promise->future();
    // An entry in m_renewals means that a renewal is running, so this is read before operator[]
    // creates one. Of three calls for the same login, the first starts the renewal and the other
    // two only join the list.
    const bool running = m_renewals.contains(login);
    m_renewals[login].append(promise);
    // Comes after the promise is queued, because startRenewal can finish on the spot, for instance
    // when the token cannot be renewed, and would then miss this caller.
    if (!running)
        startRenewal(login);
    return future;
}

// Each path has to end in finishRenewal. Otherwise the login's entry would stay in m_renewals, and
// later calls would queue behind a renewal that no longer runs.
void GitHubAccounts::startRenewal(const QString &login)
{
    const std::optional<StoredCredentials> current = credentials(login);
    if (!current)
        return finishRenewal(login, unexpected(unauthorized()));
    if (!m_authenticator || !current->token.canRefresh(m_clock())) {
        signOut(login);
        return finishRenewal(login, unexpected(refreshRejected()));
    }
    // Remembers which refresh token was sent, so that a rejection can be told apart from one that
    // concerns a token already replaced.
    const std::optional<QString> spent = current->token.refreshToken;
    continueOn(this, m_authenticator->refresh(current->token, m_lifetime), [this, login, spent](GitHubResult<GitHubToken> token) {
        const std::optional<StoredCredentials> now = credentials(login);
        if (!now) {
            // Signed out meanwhile: nothing is stored again.
            return finishRenewal(login, unexpected(unauthorized()));
        }
        if (!token) {
            // A failure other than a rejection, such as a lost connection, says nothing about the
            // refresh token: the callers get the error and the account stays signed in.
            if (!token.error().is(GitHubAuthError::Kind::refreshRejected))
                return finishRenewal(login, unexpected(token.error()));
            if (now->token.refreshToken != spent) {
                // A sign-in replaced the token meanwhile: that one is good.
                return finishRenewal(login, *now);
            }
            signOut(login);
            return finishRenewal(login, unexpected(refreshRejected()));
        }
        const StoredCredentials renewed{*token, login};
        if (auto saved = save(renewed); !saved) {
            // GitHub has retired the old tokens: keep the new one in memory and write it with
            // the next save.
            QList<StoredCredentials> updated = m_credentials;
            for (StoredCredentials &entry : updated) {
                if (entry.login == login)
                    entry = renewed;
            }
            setCredentials(updated);
            setProblem(describe(saved.error()));
        }
        finishRenewal(login, renewed);
    });
}

void GitHubAccounts::finishRenewal(const QString &login, const Renewal &result)
{
    // Takes the entry out before any promise is resolved. A continuation may ask for the same
    // login again and must then start a new renewal, not join a list that is being worked off.
    const auto waiters = m_renewals.take(login);
    for (const auto &promise : waiters) {
        promise->addResult(result);
        promise->finish();
    }
}

// Repositories.

QFuture<void> GitHubAccounts::loadRepositories()
{
    // A second call during a load gets a finished future, not that of the running load, so its
    // caller cannot tell from it when the list is complete.
    if (m_logins.isEmpty() || m_isLoadingRepositories)
        return QtFuture::makeReadyFuture();
    setIfChanged(m_isLoadingRepositories, true, this, &GitHubAccounts::isLoadingRepositoriesChanged);
    // The load walks a copy of the logins, so a sign-in or sign-out in the meantime does not shift
    // its index.
    return loadStep(m_logins, 0, std::make_shared<QList<QPair<QString, QList<GitHubRemoteRepository>>>>(),
                    std::make_shared<QStringList>());
}

QFuture<void> GitHubAccounts::loadStep(const QStringList &logins, qsizetype index,
                                       std::shared_ptr<QList<QPair<QString, QList<GitHubRemoteRepository>>>> recorded,
                                       std::shared_ptr<QStringList> problems)
{
    // Handles one account, then calls itself with the next index once the answer is in; the two
    // shared lists carry the results along. Past the last account it falls through to the merge,
    // so observers see one finished list and no partial ones.
    if (index < logins.size()) {
        const QString login = logins[index];
        using Repositories = QList<GitHubRemoteRepository>;
        const auto listing = withValidToken<Repositories>(login, [api = m_api, lifetime = m_lifetime](const QString &token) {
            return api.repositories(token, lifetime);
        });
        return continueOn(this, listing, [this, logins, index, recorded, problems, login](GitHubResult<Repositories> listed) {
                if (listed) {
                    recorded->append({login, *listed});
                } else {
                    problems->append(describe(listed.error(), login));
                    // An account that failed but is still signed in keeps the repositories it
                    // listed before, so a passing failure does not empty its part of the list.
                    // withValidToken may have just signed it out, and then nothing is kept.
                    if (m_logins.contains(login)) {
                        Repositories kept;
                        for (const GitHubRemoteRepository &repository : std::as_const(m_repositories)) {
                            if (m_listedBy.value(repository.repository) == login)
                                kept.append(repository);
                        }
                        recorded->append({login, kept});
                    }
                }
                return loadStep(logins, index + 1, recorded, problems);
            })
            .unwrap();
    }
    QList<GitHubRemoteRepository> merged;
    QHash<GitHubRepository, QString> listedBy;
    QSet<qint64> seen;
    for (const auto &[login, repositories] : std::as_const(*recorded)) {
        // An account signed out during the load brings nothing back.
        if (!m_logins.contains(login))
            continue;
        for (const GitHubRemoteRepository &repository : repositories) {
            // The id decides, and the earlier account wins: if ada lists 1 and 2 and bob lists 2
            // and 3, the result is 1, 2, 3 with 2 credited to ada.
            if (seen.contains(repository.id))
                continue;
            seen.insert(repository.id);
            merged.append(repository);
            listedBy.insert(repository.repository, login);
        }
    }
    sortNewestPushFirst(merged);
    // Who listed each repository is known before anyone hears of the new list.
    m_listedBy = listedBy;
    setIfChanged(m_repositories, merged, this, &GitHubAccounts::repositoriesChanged);
    // Stamped even when accounts failed, so loadRepositoriesIfStale waits out the full age before
    // it asks GitHub again.
    setIfChanged(m_repositoriesLoadedAt, std::optional<QDateTime>(m_clock()), this, &GitHubAccounts::repositoriesLoadedAtChanged);
    // One line for each account that failed. A load without failures also clears a problem left
    // from before.
    setProblem(problems->isEmpty() ? std::nullopt : std::optional<QString>(problems->join(u'\n')));
    // Lowered last, so whoever waits for the end of loading finds the list, its time and the
    // problem settled. A slot of the signals above that asks for a load is still turned away.
    setIfChanged(m_isLoadingRepositories, false, this, &GitHubAccounts::isLoadingRepositoriesChanged);
    return QtFuture::makeReadyFuture();
}

QFuture<void> GitHubAccounts::loadRepositoriesIfStale(double maxAgeSeconds)
{
    // The age is compared in milliseconds: with a limit of 300 seconds, a list loaded 299,999 ms
    // ago is kept and one of 300,000 ms is loaded again. A list that was never loaded counts as
    // stale.
    if (m_repositoriesLoadedAt && m_repositoriesLoadedAt->msecsTo(m_clock()) < qint64(maxAgeSeconds * 1000))
        return QtFuture::makeReadyFuture();
    return loadRepositories();
}

// Activity.

QStringList GitHubAccounts::accountsToTry(const GitHubRepository &repository) const
{
    // Gathers candidates in order of preference, repeats included, and sorts out the repeats at
    // the end. With ada, bob and cy signed in, bob having listed the repository and Cy owning it,
    // the candidates bob, cy, ada, bob, cy become bob, cy, ada.
    QStringList candidates;
    if (const auto it = m_activityAccounts.constFind(repository); it != m_activityAccounts.constEnd())
        candidates.append(*it);
    if (const auto it = m_listedBy.constFind(repository); it != m_listedBy.constEnd())
        candidates.append(*it);
    const auto owner = std::find_if(m_logins.begin(), m_logins.end(), [&](const QString &login) {
        // GitHub logins ignore case. The match is added in the spelling of m_logins, because the
        // filter below compares exactly.
        return login.compare(repository.owner(), Qt::CaseInsensitive) == 0;
    });
    if (owner != m_logins.end())
        candidates.append(*owner);
    candidates.append(m_logins);
    QStringList kept;
    for (const QString &candidate : std::as_const(candidates)) {
        if (m_logins.contains(candidate) && !kept.contains(candidate))
            kept.append(candidate);
    }
    return kept;
}

QFuture<GitHubResult<GitHubActivity>> GitHubAccounts::activity(const GitHubRepository &repository)
{
    // The error passed in is what comes back if there is no account to try; after that, each
    // failed attempt replaces it.
    return activityStep(repository, accountsToTry(repository), 0, unauthorized());
}

QFuture<GitHubResult<GitHubActivity>> GitHubAccounts::activityStep(const GitHubRepository &repository, QStringList logins,
                                                                   qsizetype index, GitHubError lastError)
{
    if (index >= logins.size())
        return failedResult<GitHubActivity>(lastError);
    const QString login = logins[index];
    const auto fetched = withValidToken<GitHubActivity>(login, [api = m_api, repository, lifetime = m_lifetime](const QString &token) {
        return api.activity(repository, token, lifetime);
    });
    return continueOn(this, fetched, [this, repository, logins, index, login](GitHubResult<GitHubActivity> result) {
            if (result) {
                // accountsToTry puts this login first from now on, so the next request for the
                // repository skips the accounts that could not see it.
                m_activityAccounts.insert(repository, login);
                return readyResult(std::move(result));
            }
            const GitHubError error = result.error();
            // This account cannot see the repository, but another one may, so the search goes on
            // without showing a problem.
            if (error.is(GitHubAPIError::Kind::repositoryNotShared))
                return activityStep(repository, logins, index + 1, error);
            if (error.is(GitHubAuthError::Kind::refreshRejected)) {
                // Shown even if a later account succeeds, because the user has to sign this one in
                // again. The walk uses its own copy of the logins, so the shorter m_logins does
                // not disturb the index.
                setProblem(describe(error, login));
                return activityStep(repository, logins, index + 1, error);
            }
            // Any other failure ends the search and goes to the caller: a rate limit or a lost
            // connection does not mean that a different account is needed.
            return readyResult(std::move(result));
        })
        .unwrap();
}

} // namespace quorvel
