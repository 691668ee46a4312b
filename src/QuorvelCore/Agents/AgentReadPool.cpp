/*
 * Creates one thread pool on the first call and hands out that same pool afterwards.
 */
#include "QuorvelCore/Agents/AgentReadPool.h"

#include <QThread>
#include <QThreadPool>

namespace quorvel {

QThreadPool &agentReadPool()
{
    // Never deleted, so no destructor waits for threads at exit.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("AgentHistoryReaders"));
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}

} // namespace quorvel
