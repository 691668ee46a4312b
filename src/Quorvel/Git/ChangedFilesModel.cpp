/*
 * Flattens diffs, paths new to Git and two notes into the rows of a list view. setFiles builds the
 * full row list and swaps it in under a model reset; the other methods answer from those rows
 * alone. A diff row carries both its index into the diffs given to setFiles, which holds for that
 * list only, and the diff's id, which can find the file again in a later list.
 */
#include "Quorvel/Git/ChangedFilesModel.h"

#include <QHash>

namespace quorvel {

QList<ChangedFileSection> changedFileSections(const QList<GitFileDiff> &diffs)
{
    // The hash remembers where each name's section sits, so groups that alternate still gather:
    // groups A, B, A give A with indexes 0 and 2, then B with 1. A diff without a group falls
    // under the empty name.
    QList<ChangedFileSection> sections;
    QHash<QString, qsizetype> sectionOfName;
    for (qsizetype i = 0; i < diffs.size(); ++i) {
        const QString name = diffs[i].group.value_or(QString());
        auto found = sectionOfName.constFind(name);
        if (found == sectionOfName.cend()) {
            found = sectionOfName.insert(name, sections.size());
            sections.append({name, {}});
        }
        sections[*found].diffs.append(i);
    }
    return sections;
}

ChangedFilesModel::ChangedFilesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ChangedFilesModel::setFiles(
    const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated, const QString &message)
{
    QList<Row> rows;
    // The message has to be row 0: ChangedFilesView puts its label there.
    if (!message.isEmpty())
        rows.append({Kind::message, message, -1, {}, {}});
    for (const ChangedFileSection &section : changedFileSections(diffs)) {
        if (!section.name.isEmpty())
            rows.append({Kind::header, section.name, -1, {}, {}});
        for (const qsizetype i : section.diffs) {
            const GitFileDiff &diff = diffs[i];
            rows.append({Kind::diff, diff.path, i, FileRow::forDiff(diff), diff.id()});
        }
    }
    if (!newFiles.isEmpty()) {
        rows.append({Kind::header, QStringLiteral("New files, not added to Git yet"), -1, {}, {}});
        for (const QString &path : newFiles)
            rows.append({Kind::newFile, path, -1, FileRow::forNewFile(path), {}});
    }
    if (diffs.isEmpty() && newFiles.isEmpty())
        rows.append({Kind::empty, QStringLiteral("No file changes to show."), -1, {}, {}});
    if (isTruncated)
        rows.append({Kind::truncated, QStringLiteral("The rest is too long to show here."), -1, {}, {}});

    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Needs a row that exists; unlike diffIndex and fileRow it does not check the range first.
ChangedFilesModel::Kind ChangedFilesModel::kind(int row) const
{
    return m_rows.at(row).kind;
}

qsizetype ChangedFilesModel::diffIndex(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].diff : -1;
}

const FileRow *ChangedFilesModel::fileRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const Row &shown = m_rows[row];
    // The pointer leads into m_rows, so it holds only until the next setFiles.
    return shown.kind == Kind::diff || shown.kind == Kind::newFile ? &shown.file : nullptr;
}

int ChangedFilesModel::rowOfDiff(const QString &id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].kind == Kind::diff && m_rows[row].id == id)
            return row;
    }
    return -1;
}

int ChangedFilesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChangedFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const bool isFile = row.kind == Kind::diff || row.kind == Kind::newFile;
    switch (role) {
    case Qt::DisplayRole:
        return isFile ? row.file.name() : row.text;
    case Qt::ToolTipRole:
        return isFile ? QVariant(row.file.help) : QVariant();
    case Qt::AccessibleTextRole:
        return isFile ? row.file.accessibleLabel() : row.text;
    case KindRole:
        return int(row.kind);
    case DiffIdRole:
        return row.kind == Kind::diff ? QVariant(row.id) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags ChangedFilesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    // New files are enabled yet not selectable, having no patch to open. Headers and notes are
    // disabled, so the view emits no clicks for them and arrow keys pass them by.
    switch (m_rows[index.row()].kind) {
    case Kind::diff:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case Kind::newFile:
        return Qt::ItemIsEnabled;
    default:
        return Qt::NoItemFlags;
    }
}

} // namespace quorvel
