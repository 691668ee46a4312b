#include "Quorvel/GitHub/GitHubRepositoriesSection.h"

#include "QuorvelCore/GitHub/GitHubAccounts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

GitHubRepositoriesSection::GitHubRepositoriesSection(GitHubAccounts &accounts, QWidget *parent)
    : QWidget(parent)
    , m_accounts(accounts)
    , m_list(new QLabel(this))
{
    m_list->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(&accounts, &GitHubAccounts::repositoriesChanged, this, &GitHubRepositoriesSection::rebuild);
    connect(&accounts, &GitHubAccounts::isLoadingRepositoriesChanged, this, &GitHubRepositoriesSection::rebuild);
    rebuild();
}

void GitHubRepositoriesSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_accounts.loadRepositoriesIfStale(300);
}

void GitHubRepositoriesSection::rebuild()
{
    QStringList names;
    for (const GitHubRemoteRepository &repository : m_accounts.repositories())
        names.append(repository.repository.fullName());
    if (!names.isEmpty())
        m_list->setText(names.join(QLatin1Char('\n')));
    else if (m_accounts.isLoadingRepositories() || !m_accounts.repositoriesLoadedAt())
        m_list->setText(QStringLiteral("Loading the repositories…"));
    else
        m_list->setText(QStringLiteral("No repositories are shared with Quorvel yet."));
}

} // namespace quorvel
