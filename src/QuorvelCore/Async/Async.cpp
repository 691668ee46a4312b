#include "QuorvelCore/Async/Async.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace quorvel::async {

namespace {

QThreadPool *namedPool(const QString &name, int threads)
{
    // Never destroyed: work still queued at exit must not outlive a pool torn down under it.
    auto *pool = new QThreadPool;
    pool->setObjectName(name);
    pool->setMaxThreadCount(threads);
    return pool;
}

} // namespace

QThreadPool &gitPool()
{
    static QThreadPool *const pool = namedPool(QStringLiteral("Quorvel Git"), 16);
    return *pool;
}

QThreadPool &processPool()
{
    static QThreadPool *const pool = namedPool(QStringLiteral("Quorvel processes"), 8);
    return *pool;
}

namespace {

// The pools whose work only computes (decoding, drawing) finish it before the application
// object goes: that work reads the data of libraries that are torn down after it, and it
// never waits for anything outside, so waiting for it is short.
void drainPicturePool()
{
    picturePool().clear();
    picturePool().waitForDone();
}

void drainDiagramPool()
{
    diagramPool().clear();
    diagramPool().waitForDone();
}

// A search still running at exit would go on reading files while the libraries it uses are
// torn down; its page told it to stop when it closed, so it ends soon.
void drainDiscoveryPool()
{
    discoveryPool().clear();
    discoveryPool().waitForDone();
}

} // namespace

QThreadPool &picturePool()
{
    static QThreadPool *const pool = [] {
        qAddPostRoutine(drainPicturePool);
        return namedPool(QStringLiteral("Quorvel pictures"), 2);
    }();
    return *pool;
}

QThreadPool &diagramPool()
{
    static QThreadPool *const pool = [] {
        qAddPostRoutine(drainDiagramPool);
        return namedPool(QStringLiteral("Quorvel diagrams"), std::clamp(QThread::idealThreadCount(), 1, 4));
    }();
    return *pool;
}

QThreadPool &discoveryPool()
{
    static QThreadPool *const pool = [] {
        qAddPostRoutine(drainDiscoveryPool);
        QThreadPool *discovery = namedPool(QStringLiteral("Quorvel discovery"), 1);
        discovery->setThreadPriority(QThread::LowPriority);
        return discovery;
    }();
    return *pool;
}

} // namespace quorvel::async
