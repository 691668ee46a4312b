#pragma once

#include "QuorvelShared/GitHub/GitHubRepository.h"
#include "QuorvelShared/Projects/Project.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace quorvel {

class ProjectLibrary;

// Which projects of the library link each GitHub repository, through their main folder or
// any other folder (owner and name compared exactly), so that a list of thousands of
// repositories asks for a row's project without walking every project's folders. It is
// made again, lazily, after each change of the library. GUI thread.
class RepositoryProjects : public QObject {
    Q_OBJECT
public:
    explicit RepositoryProjects(ProjectLibrary &library, QObject *parent = nullptr);

    ProjectLibrary &library() const { return m_library; }
    // The library's projects in library order, as of the last change.
    const QList<Project> &projects() const;
    // The first project in library order linked to the repository, leaving out `excluded`.
    const Project *linkedProject(const GitHubRepository &repository, const QUuid &excluded = QUuid()) const;

signals:
    // The library changed: whatever was read from the map may be stale.
    void changed();

private:
    void make() const;

    ProjectLibrary &m_library;
    mutable bool m_stale = true;
    mutable QList<Project> m_projects;
    // Positions in m_projects, ascending.
    mutable QHash<GitHubRepository, QList<qsizetype>> m_linked;
};

} // namespace quorvel
