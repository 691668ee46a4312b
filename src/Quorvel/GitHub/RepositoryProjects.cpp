/*
 * Keeps a copy of the library's projects and a hash from repository to project positions, both
 * built at the first read that finds them stale. A library change only marks them, so several
 * changes in a row cost one rebuild. Pointers and references handed out lead into the copy and
 * hold until a read after a change rebuilds it.
 */
#include "Quorvel/GitHub/RepositoryProjects.h"

#include "QuorvelCore/Library/ProjectLibrary.h"

namespace quorvel {

RepositoryProjects::RepositoryProjects(ProjectLibrary &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
{
    connect(&library, &ProjectLibrary::projectsChanged, this, [this] {
        // Marked before the signal goes out, so a slot that reads at once gets the new projects.
        m_stale = true;
        emit changed();
    });
}

const QList<Project> &RepositoryProjects::projects() const
{
    make();
    return m_projects;
}

const Project *RepositoryProjects::linkedProject(const GitHubRepository &repository, const QUuid &excluded) const
{
    make();
    const auto found = m_linked.constFind(repository);
    if (found == m_linked.constEnd())
        return nullptr;
    for (const qsizetype index : *found) {
        const Project &project = m_projects[index];
        if (excluded.isNull() || project.id != excluded)
            return &project;
    }
    return nullptr;
}

void RepositoryProjects::make() const
{
    if (!m_stale)
        return;
    m_stale = false;
    m_projects = m_library.projects();
    m_linked.clear();
    for (qsizetype index = 0; index < m_projects.size(); ++index) {
        const Project &project = m_projects[index];
        const auto note = [&](const std::optional<GitHubRepository> &repository) {
            if (!repository)
                return;
            // Projects are visited in order, so a look at the last position is enough to drop
            // repeats: project 2, linking one repository through three folders, is stored once.
            QList<qsizetype> &projects = m_linked[*repository];
            if (projects.isEmpty() || projects.last() != index)
                projects.append(index);
        };
        note(project.gitHubRepository);
        if (project.extraFolders) {
            for (const ProjectFolder &folder : *project.extraFolders)
                note(folder.gitHubRepository);
        }
    }
}

} // namespace quorvel
