#pragma once

#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quorvel {

struct Project;
struct ProjectInsights;
struct GitSnapshot;

// One project summed up for a Claude prompt: its library entry, its QUORVEL.md, what the
// folder scan found and its Git state. No text is shortened here; the prompts cut.
struct ProjectBrief {
    std::optional<QUuid> projectID;
    QString name;
    ProjectStatus status = ProjectStatus::active;
    std::optional<QuorvelFile::Priority> priority;
    std::optional<QString> version;
    std::optional<QString> description;
    QStringList technologies;
    // Open tasks of Now, Next and Blocked, and the ticked tasks of Done, in file order.
    QStringList now;
    QStringList next;
    QStringList blocked;
    QStringList done;
    std::optional<QDateTime> lastCommit;
    qsizetype uncommittedFiles = 0;
    qsizetype unpushedCommits = 0;

    ProjectBrief() = default;
    ProjectBrief(const Project &project, const ProjectInsights *insights, const GitSnapshot *git);

    // Whether Now or Next holds a task; blocked tasks do not count.
    bool hasOpenWork() const { return !now.isEmpty() || !next.isEmpty(); }

    friend bool operator==(const ProjectBrief &, const ProjectBrief &) = default;
};

} // namespace quorvel
