/*
 * Feeds scan requests through one completion handler: request() starts a scan or sets m_queued,
 * and when the future finishes, the handler in start() reports it and starts the queued scan.
 */
#include "Quorvel/Workspace/ScanLoop.h"

#include <QFutureWatcher>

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
    // A running scan is not cancelled; its handler sees m_stopped and returns before the callback.
    m_stopped = true;
    m_queued = false;
}

void ScanLoop::start()
{
    m_scanning = true;
    whenFinished(m_scan(), this, [this] {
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

void ScanLoop::whenFinished(const QFuture<void> &future, QObject *guard, std::function<void()> then)
{
    // The watcher is the guard's child: when the guard goes, so does the call.
    auto *watcher = new QFutureWatcher<void>(guard);
    // Connected before setFuture, so a future that has already finished still reaches the handler.
    QObject::connect(watcher, &QFutureWatcherBase::finished, guard, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    watcher->setFuture(future);
}

} // namespace quorvel
