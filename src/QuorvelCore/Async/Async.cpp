#include "QuorvelCore/Async/Async.h"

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

QThreadPool &picturePool()
{
    static QThreadPool *const pool = namedPool(QStringLiteral("Quorvel pictures"), 2);
    return *pool;
}

QThreadPool &diagramPool()
{
    static QThreadPool *const pool
        = namedPool(QStringLiteral("Quorvel diagrams"), std::clamp(QThread::idealThreadCount(), 1, 4));
    return *pool;
}

} // namespace quorvel::async
