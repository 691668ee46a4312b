/*
 * Keeps a queue of project ids and works through it one scan at a time: `restart()` fills the
 * queue, and `next()` starts a scan whose end calls `next()` again. Each restart or stop raises
 * `m_generation`, so a callback left from an earlier pass finds a different number and does
 * nothing.
 */
#include "Quorvel/Main/SidebarScanPass.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Workspace/ScanLoop.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

namespace quorvel {

SidebarScanPass::SidebarScanPass(AppState &state, QObject *parent, Restart restart)
    : QObject(parent), m_state(state), m_restart(restart)
{
}

void SidebarScanPass::start()
{
    // Connected once, so calling `start()` again begins a new pass without doubling the signals.
    if (m_following.isEmpty()) {
        const auto follow = [this] { restart(false); };
        m_following.append(connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, follow));
        if (m_restart == Restart::onFoldersAndRefresh)
            m_following.append(connect(&m_state, &AppState::refreshGenerationChanged, this, follow));
    }
    restart(true);
}

void SidebarScanPass::stop()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_following))
        disconnect(connection);
    m_following.clear();
    m_queue.clear();
    ++m_generation;
    m_running = false;
}

// The key holds paths but the queue holds ids, so a renamed project leaves the key equal and the
// call returns early; `always` skips that comparison for `start()`.
void SidebarScanPass::restart(bool always)
{
    QStringList key;
    QList<QUuid> queue;
    for (const Project &project : m_state.library().projects()) {
        key.append(project.folderPath);
        queue.append(project.id);
    }
    const qint64 refresh = m_restart == Restart::onFoldersAndRefresh ? m_state.refreshGeneration() : 0;
    if (!always && key == m_key && refresh == m_keyRefresh)
        return;
    m_key = key;
    m_keyRefresh = refresh;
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
        // Availability is asked just before the scan, not when the queue was filled.
        if (!project || !library.availability(project->id).isUsable())
            continue;
        m_running = true;
        ScanLoop::whenFinished(m_state.scanInsights(*project, false), this, [this, generation] { next(generation); });
        return;
    }
    m_running = false;
}

} // namespace quorvel
