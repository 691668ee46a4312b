/*
 * Keeps a page in step with the GitHub sign-in: the accounts section stays, while the repositories
 * section comes and goes below it. When AppState reports a change, follow() moves the signal
 * connection to the current accounts object and updates the page; later sign-ins and sign-outs go
 * straight to showRepositories().
 */
#include "Quorvel/Settings/GitHubSettings.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/GitHubRepositoriesSection.h"
#include "Quorvel/GitHub/GitHubSignInView.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"

#include <QVBoxLayout>

namespace quorvel {

GitHubSettings::GitHubSettings(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("gitHubSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    auto *accounts = new SettingsSection(new SettingsHeader(QStringLiteral("Accounts")));
    accounts->addWide(new GitHubSignInView(state));
    layout->addWidget(accounts);
    layout->addStretch();
    connect(&state, &AppState::gitHubChanged, this, &GitHubSettings::follow);
    follow();
}

GitHubSettings::~GitHubSettings() = default;

SettingsSection *GitHubSettings::repositories() const
{
    return m_repositories;
}

void GitHubSettings::follow()
{
    // Without this, following the same object again would connect it twice.
    if (m_accounts)
        m_accounts->disconnect(this);
    m_accounts = m_state.gitHub();
    if (m_accounts)
        connect(m_accounts, &GitHubAccounts::loginsChanged, this, &GitHubSettings::showRepositories);
    showRepositories();
}

void GitHubSettings::showRepositories()
{
    const bool signedIn = m_accounts && m_accounts->isSignedIn();
    if (!signedIn) {
        // The QPointer becomes null with the delete, so the next sign-in builds a new section.
        delete m_repositories;
        return;
    }
    if (m_repositories)
        return;
    auto *repositories = new GitHubRepositoriesSection(m_state, *m_accounts);
    m_repositories = new SettingsSection(repositories->headerRow());
    m_repositories->addWide(repositories);
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Inserts above the closing stretch: with accounts and stretch, count() is 2 and the index 1.
    column->insertWidget(column->count() - 1, m_repositories);
}

} // namespace quorvel
