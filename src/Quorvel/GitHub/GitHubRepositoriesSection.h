#pragma once

#include <QWidget>

class QLabel;

namespace quorvel {

class GitHubAccounts;

// The repositories the signed-in accounts share with the GitHub App, by name.
class GitHubRepositoriesSection : public QWidget {
    Q_OBJECT
public:
    explicit GitHubRepositoriesSection(GitHubAccounts &accounts, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    GitHubAccounts &m_accounts;
    QLabel *m_list;
};

} // namespace quorvel
