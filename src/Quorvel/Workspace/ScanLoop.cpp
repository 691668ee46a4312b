#include "Quorvel/Workspace/ScanLoop.h"

namespace quorvel {

ScanLoop::ScanLoop(Scan scan, std::function<void()> scanned, QObject *parent)
    : QObject(parent), m_scan(std::move(scan)), m_scanned(std::move(scanned))
{
}

void ScanLoop::request()
{
    if (m_stopped)
        return;
    if (m_scanning) {
        m_queued = true;
        return;
    }
    start();
}

void ScanLoop::stop()
{
    m_stopped = true;
    m_queued = false;
}

void ScanLoop::start()
{
    m_scanning = true;
    // The continuation belongs to this object: once it is gone, nothing more runs.
    m_scan().then(this, [this] {
        m_scanning = false;
        if (m_stopped)
            return;
        m_scanned();
        if (m_queued && !m_stopped) {
            m_queued = false;
            start();
        }
    });
}

} // namespace quorvel
