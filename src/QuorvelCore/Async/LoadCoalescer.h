#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <functional>

namespace quorvel {

// One kind of load of a page (a project's Git status, its commit list, the chats list):
// loads run one at a time, each to its end; a request during a load queues exactly one more,
// which every later request shares; a finished load's result is delivered unless a newer
// one's already was; nothing is delivered once the page (the parent) is gone. Lives on the
// GUI thread, as a child of the page.
//
//   m_statusLoad = new LoadCoalescer<GitInspection>(
//       [this] { return m_git.inspectCombined(m_folders, m_projectID); },   // starts one load
//       [this](const GitInspection &inspection) { showStatus(inspection); }, this);
//   connect(watcher, &FolderWatcher::changed, m_statusLoad, [this] { m_statusLoad->request(); });
template<typename T>
class LoadCoalescer final : public QObject {
public:
    using Start = std::function<QFuture<T>()>;
    using Deliver = std::function<void(const T &)>;

    LoadCoalescer(Start start, Deliver deliver, QObject *parent)
        : QObject(parent), m_start(std::move(start)), m_deliver(std::move(deliver))
    {
    }

    // Starts a load now, or, while one runs, makes sure one more follows it.
    void request()
    {
        if (m_loading)
            m_queued = true;
        else
            startLoad();
    }

    // What the page shows has changed (another project, say): the load running now can only
    // give a stale result, which is dropped; a new load follows as soon as it has ended.
    void requestFresh()
    {
        m_staleBefore = m_lastStarted + 1;
        request();
    }

    bool isLoading() const { return m_loading; }

private:
    void startLoad()
    {
        m_loading = true;
        const quint64 number = ++m_lastStarted;
        // A child of this object: once the page and this with it are gone, nothing is called.
        auto *watcher = new QFutureWatcher<T>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number] {
            watcher->deleteLater();
            const QFuture<T> future = watcher->future();
            if (!future.isCanceled() && future.resultCount() > 0) {
                const T result = future.result();
                ended(number, &result);
            } else {
                ended(number, nullptr); // a cancelled load ends all the same, without a result
            }
        });
        watcher->setFuture(m_start());
    }

    void ended(quint64 number, const T *result)
    {
        if (number != m_lastStarted)
            return;
        m_loading = false;
        const bool again = m_queued;
        m_queued = false;
        if (result && number >= m_staleBefore && number > m_lastDelivered) {
            m_lastDelivered = number;
            // The delivery may close the page, and this object with it (a copy of the
            // function runs, so that its own captures outlive the call).
            const QPointer<LoadCoalescer> self(this);
            const Deliver deliver = m_deliver;
            deliver(*result);
            if (!self)
                return;
        }
        // The delivery may have asked for a load itself; that one serves the queued request.
        if (again && !m_loading)
            startLoad();
    }

    Start m_start;
    Deliver m_deliver;
    bool m_loading = false;
    bool m_queued = false;
    quint64 m_lastStarted = 0;
    quint64 m_lastDelivered = 0;
    quint64 m_staleBefore = 0;
};

} // namespace quorvel
