#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace quorvel {

// One name that points at a commit in a log: a branch, a remote branch, a tag or a detached HEAD.
struct GitRef {
    enum class Kind {
        head,         // the branch that is checked out
        detachedHead, // HEAD points at the commit directly
        branch,       // another local branch
        remoteBranch, // a remote-tracking branch
        tag,
    };

    // The short name (at most 100 characters): main, origin/main, 1.0 or "HEAD".
    QString name;
    Kind kind = Kind::branch;

    friend bool operator==(const GitRef &, const GitRef &) = default;

    // One decoration field as `git log --decorate=full` prints it ("%D") to the names it holds:
    // at most the first 20 pieces; remote HEAD pointers, stashes and notes are dropped.
    static QList<GitRef> parse(const QString &decorations);
};

inline size_t qHash(const GitRef &ref, size_t seed = 0) noexcept
{
    return qHashMulti(seed, ref.name, static_cast<int>(ref.kind));
}

} // namespace quorvel
