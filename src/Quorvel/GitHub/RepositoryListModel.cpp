/*
 * Flattens repositories and captions into one column of rows: each entry points into the
 * repository list by position or, with a negative index, carries a caption's text. Both lists are
 * replaced inside one model reset, because an entry's index means nothing against another
 * repository list. Views read texts through roles, while a caller that needs the whole repository
 * gets a pointer that holds only until the next reset.
 */
#include "Quorvel/GitHub/RepositoryListModel.h"

namespace quorvel {

void RepositoryListModel::reset(QList<GitHubRemoteRepository> repositories, QList<Entry> entries)
{
    beginResetModel();
    m_repositories = std::move(repositories);
    m_entries = std::move(entries);
    endResetModel();
}

const GitHubRemoteRepository *RepositoryListModel::remote(int row) const
{
    if (row < 0 || row >= m_entries.size() || m_entries[row].index < 0)
        return nullptr;
    return &m_repositories[m_entries[row].index];
}

void RepositoryListModel::relayout()
{
    // No row moves, so no persistent index needs updating; the pair of signals alone makes a view
    // lay its rows out again.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int RepositoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant RepositoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries[index.row()];
    if (role == isCaptionRole)
        return entry.index < 0;
    if (entry.index < 0)
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(entry.caption) : QVariant();
    const GitHubRemoteRepository &shown = m_repositories[entry.index];
    switch (role) {
    case Qt::DisplayRole:
        return shown.repository.fullName();
    case Qt::AccessibleTextRole:
        return shown.isPrivate ? shown.repository.fullName() + QStringLiteral(", Private repository")
                               : shown.repository.fullName();
    case Qt::AccessibleDescriptionRole:
        return shown.summary;
    default:
        return {};
    }
}

Qt::ItemFlags RepositoryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A caption can't be selected, so a selection lands on repositories alone.
    return m_entries[index.row()].index < 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace quorvel
