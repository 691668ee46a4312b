#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The parsed gitGraph diagram: a made-up history of commits on named branches, with merges and
// cherry-picks. Plain values; lists keep declaration and statement order, which every later
// stage follows. Unrelated to the commit records of the Git subsystem.
namespace mermaid {

// The way history runs: left to right (the default), top to bottom or bottom to top.
enum class GitGraphDirection { LR, TB, BT };

// "LR", "TB" and "BT", and back (exactly these upper-case texts).
QString rawValue(GitGraphDirection direction);
std::optional<GitGraphDirection> gitGraphDirectionFromRawValue(const QString &text);

struct GitBranch {
    // Unique in the diagram.
    QString name;
    // The lane sort key: 0 for "main", the branch's `order:` option when it is a number (NaN is
    // none), else the number of branches declared before it divided by 1000.
    double order = 0;

    friend bool operator==(const GitBranch &, const GitBranch &) = default;
};

enum class GitCommitType { normal, reverse, highlight, merge, cherryPick };

struct GitCommit {
    // Unique in the diagram: given with the `id:` option or generated from `seq`.
    QString id;
    // The `id:` option as written, for a cherry-pick the picked commit's id; absent for a
    // generated id.
    std::optional<QString> label;
    // The branch that was current when the statement ran.
    QString branch;
    // None to two: the branch's previous head, then the merged head or the picked commit.
    QStringList parents;
    GitCommitType type = GitCommitType::normal;
    std::optional<QString> tag;
    // The commit's index in statement order.
    int seq = 0;

    friend bool operator==(const GitCommit &, const GitCommit &) = default;
};

struct GitGraphAST {
    GitGraphDirection direction = GitGraphDirection::LR;
    // In declaration order; the first is always "main" with order 0.
    std::vector<GitBranch> branches;
    // In statement order; the commit at index i has `seq` i.
    std::vector<GitCommit> commits;

    friend bool operator==(const GitGraphAST &, const GitGraphAST &) = default;
};

} // namespace mermaid
