/*
 * Holds one loaded history and answers the view's questions about its rows. setContent replaces
 * everything in one model reset and derives the row lookup, summary and lane width from the new
 * content, so they agree with it until the next call. Row numbers are turned into commit indexes
 * through commitOffset, which is 1 while the changes' entry is shown. The graph list has its own
 * alignment, worked out in graphRow.
 */
#include "Quorvel/Git/CommitListModel.h"

#include "Quorvel/Git/CommitsView.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel {

const QString CommitListModel::uncommittedID = QStringLiteral("uncommitted");

CommitListModel::CommitListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

bool CommitListModel::setContent(Content content)
{
    // Equal content causes no reset, so views keep their selection and scroll position, and the
    // serial stays as it is.
    if (content == m_content)
        return false;
    beginResetModel();
    m_content = std::move(content);
    ++m_serial;
    m_rows.clear();
    m_rows.reserve(m_content.commits.size() + 1);
    // Reads the new content, so it must come after the assignment above. With an offset of 1 the
    // commit at index 0 is row 1.
    const int offset = commitOffset();
    if (offset > 0)
        m_rows.insert(uncommittedID, 0);
    for (int index = 0; index < m_content.commits.size(); ++index)
        m_rows.insert(m_content.commits.at(index).hash, index + offset);
    m_summary = m_content.changes ? CommitsView::summary(*m_content.changes) : QString();
    m_lanes = lanes(m_content.graph);
    m_laneWidth = laneWidth(m_lanes);
    endResetModel();
    return true;
}

int CommitListModel::lanes(const QList<GitGraphRow> &graph)
{
    int widest = 0;
    for (const GitGraphRow &row : graph)
        widest = std::max(widest, row.width());
    return std::max(widest, 1);
}

qreal CommitListModel::laneWidth(int lanes)
{
    // Up to 10 lanes get the full 14; beyond that they share 140, so 20 lanes get 7 each.
    return std::min(maxGraphWidth / std::max(lanes, 1), maxLaneWidth);
}

bool CommitListModel::hasUncommittedRow() const
{
    // The changes' entry is shown only with its graph row, which the load lays out first.
    return m_content.changes.has_value() && m_content.graph.size() > m_content.commits.size();
}

// Does not check the range: a row past the end counts as the more row, so callers compare with
// rowCount first where that matters.
CommitListModel::Kind CommitListModel::kind(int row) const
{
    if (row == 0 && hasUncommittedRow())
        return Kind::uncommitted;
    if (row - commitOffset() < m_content.commits.size())
        return Kind::commit;
    return Kind::more;
}

// The pointer leads into m_content and must not be kept across setContent. The changes' row gives
// index -1 and so null.
const GitCommit *CommitListModel::commit(int row) const
{
    const int index = row - commitOffset();
    if (row < 0 || index < 0 || index >= m_content.commits.size())
        return nullptr;
    return &m_content.commits.at(index);
}

// Without the changes' row, graph and commits are aligned at their ends: with 6 graph rows and 5
// commits, row 0 reads graph row 1. An empty graph with 5 commits turns rows 0 to 4 into -5 to -1,
// which gives null.
const GitGraphRow *CommitListModel::graphRow(int row) const
{
    // The graph holds the changes' entry first exactly when its row is shown.
    const int index = hasUncommittedRow() ? row : row + int(m_content.graph.size() - m_content.commits.size());
    if (row < 0 || row >= rowCount() || index < 0 || index >= m_content.graph.size())
        return nullptr;
    // A graph longer than the entries could still have a row at this index.
    if (kind(row) == Kind::more)
        return nullptr;
    return &m_content.graph.at(index);
}

QString CommitListModel::id(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    switch (kind(row)) {
    case Kind::uncommitted:
        return uncommittedID;
    case Kind::commit:
        return commit(row)->hash;
    case Kind::more:
        return {};
    }
    return {};
}

int CommitListModel::row(const QString &id) const
{
    return m_rows.value(id, -1);
}

int CommitListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: an entry has no children.
    if (parent.isValid())
        return 0;
    return int(m_content.commits.size()) + commitOffset() + (m_content.showsMore ? 1 : 0);
}

QString CommitListModel::moreTitle()
{
    return QStringLiteral("Show %1 more commits").arg(pageSize);
}

QVariant CommitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const Kind rowKind = kind(row);
    if (role == KindRole)
        return int(rowKind);
    if (role == IdRole)
        return id(row);
    switch (rowKind) {
    case Kind::uncommitted: {
        const QString title = QStringLiteral("Uncommitted changes");
        switch (role) {
        case Qt::DisplayRole:
            return title;
        case Qt::ToolTipRole:
            return m_summary.isEmpty() ? QVariant() : QVariant(plainToolTip(m_summary));
        case Qt::AccessibleTextRole:
            return m_summary.isEmpty() ? title : title + QStringLiteral(", ") + m_summary;
        default:
            return {};
        }
    }
    case Kind::commit: {
        // Not null here, since kind found the row among the commits.
        const GitCommit &shown = *commit(row);
        switch (role) {
        case Qt::DisplayRole:
            return lineBreaksAsSpaces(shown.subject);
        case Qt::ToolTipRole:
            return plainToolTip(shown.subject);
        case Qt::AccessibleTextRole: {
            QStringList parts {lineBreaksAsSpaces(shown.subject), shown.shortHash(), lineBreaksAsSpaces(shown.author)};
            if (shown.isMerge())
                parts.append(QStringLiteral("Merge commit"));
            // An empty subject or author would otherwise leave a stray comma in the spoken text.
            parts.removeAll(QString());
            return parts.join(QStringLiteral(", "));
        }
        case Qt::AccessibleDescriptionRole:
            return shown.isMerge() ? QStringLiteral("Merge commit") : QString();
        default:
            return {};
        }
    }
    case Kind::more:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return moreTitle();
        return {};
    }
    return {};
}

Qt::ItemFlags CommitListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Enabled so that it can be pressed, but not selectable, so it never becomes the selected
    // entry.
    if (kind(index.row()) == Kind::more)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace quorvel
