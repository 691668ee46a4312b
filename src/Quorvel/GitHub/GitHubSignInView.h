#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class GitHubAccounts;
struct DeviceCodeGrant;

// The accounts block of the Settings window's GitHub page: the signed-in GitHub accounts,
// each with a way to sign it out; the device code while a sign-in waits for the user; a way
// to sign in or add another account; the pages where the user chooses what the GitHub App
// sees and takes its access back; and the accounts' problem when there is one. Everything
// shown follows the state's GitHub accounts (which come a moment after start-up); pages
// open through the state's launcher, and a page that won't open becomes the state's alert.
// GUI thread.
class GitHubSignInView : public QWidget {
    Q_OBJECT
public:
    explicit GitHubSignInView(AppState &state, QWidget *parent = nullptr);

    // The page on GitHub where the user takes back the access granted to the app.
    static QUrl authorizationsURL(const QUrl &webBase);
    // What the block says in a build without a GitHub App to sign in with.
    static QString notSetUpText();

    // The controls, for tests and for the page that holds the block.
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *addAccountButton() const { return m_addAccount; }
    QPushButton *copyCodeButton() const { return m_copyCode; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *chooseRepositoriesButton() const { return m_chooseRepositories; }
    QPushButton *revokeButton() const { return m_revoke; }
    // The "Sign Out" buttons, one per account in the accounts' order.
    QList<QPushButton *> signOutButtons() const;
    // Applies a pending change of the accounts now.
    void flush();
    // What "Copy Code and Open GitHub" does with the grant of the sign-in under way: the
    // code replaces what the clipboard held, then the device page opens; when it won't,
    // the state's alert says so and the code stays on the clipboard.
    void copyCodeAndOpen(const DeviceCodeGrant &grant);

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow(GitHubAccounts *accounts);
    void rebuild();
    void rebuildAccountRows(const QStringList &logins);
    void paintSymbols();

    AppState &m_state;
    QPointer<GitHubAccounts> m_accounts;
    CoalescedUpdate *m_update;

    QLabel *m_reading;
    QLabel *m_notSetUp;
    QWidget *m_accountRows;
    QVBoxLayout *m_accountLayout;
    QStringList m_shownLogins;
    QWidget *m_signedOut;
    QPushButton *m_signIn;
    QWidget *m_addAccountRow;
    QPushButton *m_addAccount;
    QWidget *m_approval;
    QLabel *m_code;
    QPushButton *m_copyCode;
    QPushButton *m_cancel;
    QWidget *m_chooseRow;
    QPushButton *m_chooseRepositories;
    QPushButton *m_revoke;
    QWidget *m_problemRow;
    QLabel *m_problemSymbol;
    QLabel *m_problem;
};

} // namespace quorvel
