#pragma once

#include "QuorvelShared/Foundation/DebounceTimer.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel {

// One kind of load of a page (a project's Git status, its commit list, the chats list):
// loads run one at a time, each to its end; a request during a load queues exactly one more,
// which every later request shares; a finished load's result is delivered unless a newer
// one's already was; nothing is delivered once the page (the parent) is gone. Lives on the
// GUI thread, as a child of the page.
//
// Loads that follow a refresh signal (a folder watcher, say) can be spaced: with a spacing
// set, a load that request() queued starts once the running one has ended and no sooner
// than the spacing after that one began, so a stream of signals loads at most once per
// spacing. requestFresh() (what is shown has changed) never waits for the spacing.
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

    // Keeps loads started by request() at least `spacing` apart, counted from the start of
    // one load to the start of the next. `timer` stands in for the application's timer in
    // tests; none gives a QTimer. No spacing (the default) starts a queued load at once.
    void setSpacing(std::chrono::milliseconds spacing, std::unique_ptr<DebounceTimer> timer = nullptr)
    {
        m_spacing = spacing;
        if (timer || !m_spacer)
            m_spacer = timer ? std::move(timer) : std::make_unique<QtDebounceTimer>();
        m_spacer->setAction([this] {
            if (m_queued && !m_loading)
                startLoad();
        });
    }

    // Starts a load now, or, while one runs or the spacing since the last start has not
    // passed, makes sure one more follows.
    void request()
    {
        if (m_loading || isSpacing())
            m_queued = true;
        else
            startLoad();
    }

    // What the page shows has changed (another project, say): the load running now can only
    // give a stale result, which is dropped; a new load follows as soon as it has ended,
    // whatever the spacing.
    void requestFresh()
    {
        m_staleBefore = m_lastStarted + 1;
        if (m_loading) {
            m_queued = true;
            m_queuedFresh = true;
        } else {
            startLoad();
        }
    }

    bool isLoading() const { return m_loading; }
    // Whether a request waits for its load (behind the running one or the spacing).
    bool isQueued() const { return m_queued; }

private:
    bool isSpacing() const { return m_spacer && m_spacer->isActive(); }

    void startLoad()
    {
        m_loading = true;
        m_queued = false;
        m_queuedFresh = false;
        if (m_spacer && m_spacing.count() > 0)
            m_spacer->start(m_spacing);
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
        // Otherwise a queued request starts now, or when the spacing has passed.
        if (m_queued && !m_loading && (m_queuedFresh || !isSpacing()))
            startLoad();
    }

    Start m_start;
    Deliver m_deliver;
    bool m_loading = false;
    bool m_queued = false;
    // The queued load serves requestFresh(), which waits for no spacing.
    bool m_queuedFresh = false;
    std::chrono::milliseconds m_spacing {0};
    std::unique_ptr<DebounceTimer> m_spacer;
    quint64 m_lastStarted = 0;
    quint64 m_lastDelivered = 0;
    quint64 m_staleBefore = 0;
};

} // namespace quorvel
