#pragma once

#include "QuorvelCore/Git/GitRef.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// One commit of a log, with the names that point at it.
struct GitCommit {
    // The full hash: 40 or 64 lower-case hexadecimal digits.
    QString hash;
    // The author's name, at most 100 characters.
    QString author;
    // The committer date.
    QDateTime date;
    // The first line of the message, at most 300 characters.
    QString subject;
    // The parents' full hashes, first parent first; empty for a root commit.
    QStringList parents;
    // At most 20 names, in Git's order.
    QList<GitRef> refs;

    const QString &id() const { return hash; }
    // The first 7 characters of the hash.
    QString shortHash() const { return hash.left(7); }
    bool isMerge() const { return parents.size() > 1; }

    friend bool operator==(const GitCommit &, const GitCommit &) = default;

    // The output of `git log -z --format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s` to commits, in
    // order. Records that do not read as a commit are skipped.
    static QList<GitCommit> parse(const QByteArray &log);

    // True for exactly 40 or 64 characters, each a digit or a lower-case a to f.
    static bool isValidHash(QStringView text);
};

} // namespace quorvel
