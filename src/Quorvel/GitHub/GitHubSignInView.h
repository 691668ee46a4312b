#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class GitHubAccounts;

// GitHub sign-in on the Settings window's GitHub page: the signed-in accounts with a way to
// sign each out, the device code while a sign-in waits for the user, and the accounts'
// problem when there is one. Follows the state's GitHub accounts, which come a moment
// after start-up.
class GitHubSignInView : public QWidget {
    Q_OBJECT
public:
    explicit GitHubSignInView(AppState &state, QWidget *parent = nullptr);

    QPushButton *signInButton() const { return m_signIn; }

private:
    void rebuild();
    void follow(GitHubAccounts *accounts);

    AppState &m_state;
    QPointer<GitHubAccounts> m_accounts;
    QVBoxLayout *m_rows;
    QPushButton *m_signIn;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
