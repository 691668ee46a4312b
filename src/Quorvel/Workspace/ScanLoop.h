#pragma once

#include <QFuture>
#include <QObject>

#include <functional>

namespace quorvel {

// Runs scans one at a time, each to its end. A request while a scan runs queues exactly
// one more, which every later request during that scan shares. After each scan that ends
// while the loop is live, `scanned` runs on the loop's thread. Stopping (or destroying)
// the loop starts no further scan and reports nothing more. GUI thread.
class ScanLoop : public QObject {
public:
    using Scan = std::function<QFuture<void>()>;

    ScanLoop(Scan scan, std::function<void()> scanned, QObject *parent = nullptr);

    void request();
    void stop();
    bool isScanning() const { return m_scanning; }

    // Runs `then` on the guard's thread once the future has finished, unless the guard
    // is gone by then (a continuation on a context object must not outlive it).
    static void whenFinished(const QFuture<void> &future, QObject *guard, std::function<void()> then);

private:
    void start();

    Scan m_scan;
    std::function<void()> m_scanned;
    bool m_scanning = false;
    bool m_queued = false;
    bool m_stopped = false;
};

} // namespace quorvel
