#pragma once

#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace quorvel {

class QuorvelFile;
struct GitSnapshot;

// How much a project needs the user now: a score from -10 to 100 and the reasons behind
// it, written for people ("High priority", "2 commits to pull"). Nothing is stored; every
// caller evaluates afresh. Pure; safe on any thread.
struct Attention {
    qint64 score = 0;
    QStringList reasons;

    // The rules in order, each adding its weight and reason when it applies: an open
    // blocker (+40), high priority (+20), low priority (-10, no reason); and only for
    // planning and active projects: no commit for 14 whole days (+15), uncommitted files
    // (+10), commits not pushed (+10), commits to pull (+5). `file` and `git` may be null.
    static Attention evaluate(ProjectStatus status, const QuorvelFile *file, const GitSnapshot *git,
        const std::optional<QDateTime> &lastCommit, const QDateTime &now);

    friend bool operator==(const Attention &, const Attention &) = default;
};

} // namespace quorvel
