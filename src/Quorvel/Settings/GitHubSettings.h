#pragma once

#include <QPointer>
#include <QWidget>

namespace quorvel {

class AppState;
class GitHubAccounts;
class SettingsSection;

// The GitHub page: the "Accounts" section with the sign-in, and, while an account is signed
// in, the repositories the accounts share.
class GitHubSettings : public QWidget {
    Q_OBJECT
public:
    explicit GitHubSettings(AppState &state, QWidget *parent = nullptr);
    ~GitHubSettings() override;

    // Absent while nobody is signed in.
    SettingsSection *repositories() const;

private:
    void follow();
    void showRepositories();

    AppState &m_state;
    QPointer<GitHubAccounts> m_accounts;
    QPointer<SettingsSection> m_repositories;
};

} // namespace quorvel
