#pragma once

#include "QuorvelCore/GitHub/CredentialStore.h"
#include "QuorvelCore/GitHub/GitHubAPI.h"
#include "QuorvelCore/GitHub/GitHubAsync.h"
#include "QuorvelCore/GitHub/GitHubAuth.h"

#include <QHash>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvel {

// Where GitHub is: https://github.com and https://api.github.com; tests pass a stand-in.
struct GitHubHosts {
    QUrl web = gitHubWebBase();
    QUrl api = gitHubAPIBase();
};

// The application's one store of GitHub accounts, on the GUI thread for the life of the
// process. It runs the device-flow sign-in, keeps every account's token in one keyring item
// (a JSON list), lists the repositories all accounts shared with the GitHub App, fetches a
// repository's activity with the account best placed to see it, renews tokens (one renewal
// per login at a time) and signs out an account whose token can no longer be renewed.
// Observed properties signal only on a real change. Network work runs off the GUI thread;
// its results are applied here. Keyring calls block briefly (see KeychainCredentialStore).
class GitHubAccounts : public QObject {
    Q_OBJECT
public:
    // Without a configuration this build has no GitHub App: no sign-in, nothing read.
    // Runs restore() before returning.
    GitHubAccounts(std::optional<GitHubAppConfiguration> configuration, std::shared_ptr<const HTTPClient> http,
                   std::shared_ptr<CredentialStore> store, GitHubSleep sleep = monotonicSleep(),
                   GitHubClock clock = systemClock(), GitHubHosts hosts = GitHubHosts(), QObject *parent = nullptr);
    ~GitHubAccounts() override;

    // Observed.
    const QStringList &logins() const { return m_logins; }
    const std::optional<DeviceCodeGrant> &pendingSignIn() const { return m_pendingSignIn; }
    const QList<GitHubRemoteRepository> &repositories() const { return m_repositories; }
    const std::optional<QDateTime> &repositoriesLoadedAt() const { return m_repositoriesLoadedAt; }
    bool isLoadingRepositories() const { return m_isLoadingRepositories; }
    const std::optional<QString> &problem() const { return m_problem; }

    const std::optional<GitHubAppConfiguration> &configuration() const { return m_configuration; }
    bool isConfigured() const { return m_configuration.has_value(); }
    bool isSignedIn() const { return !m_logins.isEmpty(); }
    // The App's installation page, where the user chooses its repositories.
    std::optional<QUrl> installURL() const;
    // GitHub's web site as this object reaches it, the base of every page opened for it.
    const QUrl &webBase() const { return m_hosts.web; }
    // The account that last fetched the repository's activity, else the one that listed it.
    std::optional<QString> account(const GitHubRepository &repository) const;
    bool isSigningIn() const { return m_signingIn; }

    void beginSignIn();
    void cancelSignIn();
    void signOut(const QString &login);
    // Finish when the load has finished (at once when nobody is signed in or a load runs).
    QFuture<void> loadRepositories();
    QFuture<void> loadRepositoriesIfStale(double maxAgeSeconds);
    // Tries the accounts in turn: the one that saw it last, the one that listed it, the one
    // named like its owner, then every other; unauthorized when nobody is signed in.
    QFuture<GitHubResult<GitHubActivity>> activity(const GitHubRepository &repository);

    // The one text a GitHub failure is shown with.
    static QString describe(const GitHubError &error);

signals:
    void loginsChanged();
    void pendingSignInChanged();
    void repositoriesChanged();
    void repositoriesLoadedAtChanged();
    void isLoadingRepositoriesChanged();
    void problemChanged();
    // The sign-in task ended, however it ended.
    void signInEnded();

private:
    struct StoredCredentials {
        GitHubToken token;
        QString login;
    };
    using Renewal = GitHubResult<StoredCredentials>;

    void restore();
    void signIn();
    GitHubResult<std::monostate> save(const StoredCredentials &credentials);
    GitHubResult<std::monostate> write(const QList<StoredCredentials> &credentials);
    GitHubResult<std::monostate> readAgainIfUnread();
    template<typename T>
    QFuture<GitHubResult<T>> withValidToken(const QString &login,
                                            std::function<QFuture<GitHubResult<T>>(const QString &token)> operation);
    QFuture<Renewal> renew(const QString &login);
    void startRenewal(const QString &login);
    void finishRenewal(const QString &login, const Renewal &result);
    QFuture<void> loadStep(const QStringList &logins, qsizetype index,
                           std::shared_ptr<QList<QPair<QString, QList<GitHubRemoteRepository>>>> recorded,
                           std::shared_ptr<QStringList> problems);
    QFuture<GitHubResult<GitHubActivity>> activityStep(const GitHubRepository &repository, QStringList logins,
                                                       qsizetype index, GitHubError lastError);
    QStringList accountsToTry(const GitHubRepository &repository) const;
    QString describe(const GitHubError &error, const QString &login) const;
    std::optional<StoredCredentials> credentials(const QString &login) const;
    void setCredentials(QList<StoredCredentials> credentials);
    void setProblem(std::optional<QString> problem);
    void setPendingSignIn(std::optional<DeviceCodeGrant> grant);

    static QByteArray encoded(const QList<StoredCredentials> &credentials);
    static std::optional<QList<StoredCredentials>> decoded(const QByteArray &data);

    std::optional<GitHubAppConfiguration> m_configuration;
    std::optional<GitHubAuthenticator> m_authenticator;
    GitHubAPI m_api;
    std::shared_ptr<CredentialStore> m_store;
    GitHubSleep m_sleep;
    GitHubClock m_clock;
    GitHubHosts m_hosts;

    QStringList m_logins;
    std::optional<DeviceCodeGrant> m_pendingSignIn;
    QList<GitHubRemoteRepository> m_repositories;
    std::optional<QDateTime> m_repositoriesLoadedAt;
    bool m_isLoadingRepositories = false;
    std::optional<QString> m_problem;

    QList<StoredCredentials> m_credentials;
    // The launch read failed: the item may hold accounts we do not know; read it again
    // before writing over it.
    bool m_unread = false;
    bool m_signingIn = false;
    CancellationToken m_signInCancellation;
    // Ends every request in flight when the store goes.
    CancellationToken m_lifetime;
    QHash<GitHubRepository, QString> m_listedBy;
    QHash<GitHubRepository, QString> m_activityAccounts;
    // Callers waiting for the renewal of a login's token: one renewal runs per login.
    QHash<QString, QList<std::shared_ptr<QPromise<Renewal>>>> m_renewals;
};

} // namespace quorvel
