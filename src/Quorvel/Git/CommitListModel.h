#pragma once

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitGraph.h"
#include "QuorvelShared/Git/GitSnapshot.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>

namespace quorvel {

// The rows of a commit history: the working copy's changes while there are any, one row
// per commit, and the row that asks for more commits once the list is as long as it was
// allowed to be. Each entry carries its row of the commit graph. GUI thread.
class CommitListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { uncommitted, commit, more };
    enum Role {
        KindRole = Qt::UserRole + 1,
        // The entry's identity: the commit's hash, "uncommitted", or nothing for the more row.
        IdRole,
    };

    // The identity of the working copy's entry; no hash looks like it.
    static const QString uncommittedID;
    // How many commits one press of the more row adds.
    static constexpr int pageSize = 300;
    // The graph column never grows past this, and one lane past `maxLaneWidth`.
    static constexpr qreal maxGraphWidth = 140;
    static constexpr qreal maxLaneWidth = 14;

    struct Content {
        // Set while the working copy has changes; its entry comes first.
        std::optional<GitSnapshot> changes;
        QList<GitCommit> commits;
        // One row per entry, in entry order: the changes' entry (when `changes` is set),
        // then the commits.
        QList<GitGraphRow> graph;
        // Whether the more row ends the list.
        bool showsMore = false;

        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit CommitListModel(QObject *parent = nullptr);

    const Content &content() const { return m_content; }
    // Replaces the rows; false, and nothing signalled, when the content is the same.
    bool setContent(Content content);
    // Counts the replacements: what was drawn for a row of an older count is out of date.
    quint64 serial() const { return m_serial; }

    // The lanes the widest graph row needs (1 with none), and the width each lane gets.
    int lanes() const { return m_lanes; }
    qreal laneWidth() const { return m_laneWidth; }
    static int lanes(const QList<GitGraphRow> &graph);
    static qreal laneWidth(int lanes);

    Kind kind(int row) const;
    // The commit of a commit row, else null.
    const GitCommit *commit(int row) const;
    // The graph row of an entry, else null.
    const GitGraphRow *graphRow(int row) const;
    // The identity of an entry ("uncommitted" or a hash); empty for the more row.
    QString id(int row) const;
    // The row of an entry, or -1.
    int row(const QString &id) const;
    // The changes' line under "Uncommitted changes".
    const QString &changesSummary() const { return m_summary; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString moreTitle();

private:
    bool hasUncommittedRow() const;
    int commitOffset() const { return hasUncommittedRow() ? 1 : 0; }

    Content m_content;
    QHash<QString, int> m_rows;
    QString m_summary;
    quint64 m_serial = 0;
    int m_lanes = 1;
    qreal m_laneWidth = maxLaneWidth;
};

} // namespace quorvel
