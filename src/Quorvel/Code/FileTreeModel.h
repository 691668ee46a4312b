#pragma once

#include "QuorvelCore/Files/ProjectFiles.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace quorvel {

class AppState;

// The Code tab's file tree: the root folder's entries, given by the tab, and below each
// folder the entries read when it is first expanded. A folder is listed at most once in
// the life of its row, off the GUI thread on the state's workers; a listing that fails
// shows one row under the folder that says why, so that an unreadable folder does not
// pass for an empty one. File and link rows can be selected, folder and note rows cannot.
// GUI thread.
class FileTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // The entry's path.
        pathRole = Qt::UserRole + 1,
        // Its ProjectFileNode::Kind as an int.
        kindRole,
        // Whether the file has unsaved edits (never for folders).
        hasDraftRole,
        // Whether the row is the note of a folder that could not be listed.
        problemRole,
    };

    explicit FileTreeModel(AppState &state, QObject *parent = nullptr);
    ~FileTreeModel() override;

    // Replaces every row with the root folder's entries; rows below start unread.
    void setRootChildren(const QList<ProjectFileNode> &nodes);

    // The row of an entry by path; invalid when it is not in the tree (yet).
    QModelIndex indexOfPath(const QString &path) const;
    const ProjectFileNode *node(const QModelIndex &index) const;
    // Whether the folder's entries have arrived (an unread or failed listing counts as
    // listed once it has ended).
    bool isListed(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A folder's listing has ended and its rows (if any) were inserted.
    void folderListed(const QModelIndex &folder);

private:
    struct Item;

    Item *item(const QModelIndex &index) const;
    QModelIndex indexOf(const Item *item) const;
    void adopt(Item *parent, const QList<ProjectFileNode> &nodes);
    void listed(const QString &path, const Expected<QList<ProjectFileNode>, QString> &nodes);
    void draftsChanged();

    AppState &m_state;
    std::unique_ptr<Item> m_root;
    // Every row by its path, for results that come back and for the draft markers.
    QHash<QString, Item *> m_byPath;
    // The paths that have drafts now, so that only rows whose marker changes repaint.
    QSet<QString> m_drafted;
};

} // namespace quorvel
