#include "QuorvelCore/Advice/ProjectBrief.h"

#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

ProjectBrief::ProjectBrief(const Project &project, const ProjectInsights *, const GitSnapshot *)
    : projectID(project.id), name(project.name), status(project.status)
{
}

} // namespace quorvel
