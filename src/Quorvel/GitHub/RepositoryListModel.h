#pragma once

#include "QuorvelCore/GitHub/GitHubAPI.h"

#include <QAbstractListModel>

namespace quorvel {

// The rows of the shared repositories list: repositories, and "@login" captions above
// each account's group when several accounts are signed in. GUI thread.
class RepositoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { isCaptionRole = Qt::UserRole + 1 };

    struct Entry {
        // Empty for a repository; the caption's text otherwise.
        QString caption;
        // The position in the repositories for a repository.
        qsizetype index = -1;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    void reset(QList<GitHubRemoteRepository> repositories, QList<Entry> entries);
    const QList<Entry> &entries() const { return m_entries; }
    // The repository of a row, null for a caption.
    const GitHubRemoteRepository *remote(int row) const;
    // The rows' sizes depend on the view's width: ask the view to measure them again.
    void relayout();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<GitHubRemoteRepository> m_repositories;
    QList<Entry> m_entries;
};

} // namespace quorvel
