#pragma once

#include "Quorvel/Git/FileRow.h"
#include "QuorvelCore/Git/GitFileDiff.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// The diffs of one group name, in the order they were given.
struct ChangedFileSection {
    // The diff's group, or empty for diffs without one (a commit's files): no header.
    QString name;
    // Indexes into the diffs.
    QList<qsizetype> diffs;

    friend bool operator==(const ChangedFileSection &, const ChangedFileSection &) = default;
};

// The diffs in sections, one per group name in the order each name first occurs.
QList<ChangedFileSection> changedFileSections(const QList<GitFileDiff> &diffs);

// The rows of a list of changed files, top to bottom: the message, each section (its
// header, then its files), the new files under their header, and the notes for an empty
// list and for a cut patch. Only rows of changed files open a patch.
class ChangedFilesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { message, header, diff, newFile, empty, truncated };
    enum Role { KindRole = Qt::UserRole + 1, DiffIdRole };

    explicit ChangedFilesModel(QObject *parent = nullptr);

    void setFiles(
        const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated, const QString &message);

    Kind kind(int row) const;
    // The diff a row opens; -1 for rows that open nothing.
    qsizetype diffIndex(int row) const;
    // The file a row shows; null for other rows.
    const FileRow *fileRow(int row) const;
    // The row of the diff with this id; -1 when none.
    int rowOfDiff(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        Kind kind;
        QString text;
        qsizetype diff = -1;
        FileRow file;
        QString id;
    };
    QList<Row> m_rows;
};

} // namespace quorvel
