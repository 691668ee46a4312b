#include "Quorvel/Main/SidebarScanPass.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Workspace/ScanLoop.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

namespace quorvel {

SidebarScanPass::SidebarScanPass(AppState &state, QObject *parent)
    : QObject(parent), m_state(state)
{
}

void SidebarScanPass::start()
{
    if (m_passes > 0)
        return;
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, &SidebarScanPass::restartIfNeeded);
    restartIfNeeded();
}

void SidebarScanPass::restartIfNeeded()
{
    QStringList key;
    QList<QUuid> queue;
    for (const Project &project : m_state.library().projects()) {
        key.append(project.folderPath);
        queue.append(project.id);
    }
    if (key == m_key && m_passes > 0)
        return;
    m_key = key;
    m_queue = queue;
    ++m_generation;
    ++m_passes;
    next(m_generation);
}

void SidebarScanPass::next(int generation)
{
    if (generation != m_generation)
        return;
    const ProjectLibrary &library = m_state.library();
    while (!m_queue.isEmpty()) {
        // The project as the library has it now; one that left the library is passed over.
        const std::optional<Project> project = library.project(m_queue.takeFirst());
        if (!project || !library.availability(project->id).isUsable())
            continue;
        m_running = true;
        ScanLoop::whenFinished(m_state.scanInsights(*project, false), this, [this, generation] { next(generation); });
        return;
    }
    m_running = false;
}

} // namespace quorvel
