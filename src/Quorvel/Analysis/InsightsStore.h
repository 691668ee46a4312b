#pragma once

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelShared/Projects/Project.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
template<typename T> class QPromise;

namespace quorvel {

// The application's cache of project scans: one ProjectInsights per main-folder path (as
// the library holds it, not normalised), merged over the project's extra folders. It
// decides when a scan really runs: unforced requests are throttled to one a minute per
// path, at most one scan of a path runs at a time, and forced requests that arrive while it
// runs are collapsed into one repeat with the newest project value. Entries are replaced by
// the next scan of their path or edited in place, never removed.
//
// Lives on the GUI thread and is used there only. Scans run on the store's own pool (at
// most four threads at reduced priority) and their results come back to the GUI thread
// before anything here changes. When the store goes, running scans are told to stop and
// store nothing.
class InsightsStore : public QObject {
    Q_OBJECT
public:
    // Scans one folder. `stop` becomes true when the result is no longer wanted; a scan
    // should then end soon (what it returns is thrown away).
    using ScanFunction = std::function<ProjectInsights(const QString &folder, const std::atomic<bool> &stop)>;
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 throttleSeconds = 60;

    // Scans with ProjectScanner and the system clock.
    explicit InsightsStore(QObject *parent = nullptr);
    InsightsStore(ScanFunction scan, Clock clock, QObject *parent = nullptr);
    ~InsightsStore() override;

    const QHash<QString, ProjectInsights> &byPath() const { return m_byPath; }
    // Replaces every entry; notifies only when the new entries differ.
    void setByPath(const QHash<QString, ProjectInsights> &byPath);
    // Edits the entries in place; always notifies.
    void modifyByPath(const std::function<void(QHash<QString, ProjectInsights> &)> &edit);
    // Puts a newly parsed QUORVEL.md, or a new status, into the entry of `path`, so pages
    // show an edit before the next scan. Nothing changes when the entry or its file is
    // missing.
    void setFile(const QString &path, const QuorvelFile &file);
    void setStatus(const QString &path, ProjectStatus status);

    // The latest result for the project's main folder; none before its first scan ends.
    std::optional<ProjectInsights> insights(const Project &project) const;

    // Requests a scan of the project's folders. The future finishes when this request's
    // work is over: at once when it is throttled, dropped or collapsed into a running
    // scan's repeat, otherwise once the result (and any repeat it owes) is stored.
    QFuture<void> scan(const Project &project, bool force);

signals:
    void byPathChanged();

private:
    using Promise = std::shared_ptr<QPromise<void>>;
    void launch(const Project &project, const Promise &done);
    void land(const Project &project, ProjectInsights result, const Promise &done);

    ScanFunction m_scan;
    Clock m_clock;
    std::unique_ptr<QThreadPool> m_pool;
    QHash<QString, ProjectInsights> m_byPath;
    QHash<QString, QDateTime> m_scannedAt;
    QSet<QString> m_scanning;
    QSet<QString> m_changedWhileScanning;
    QHash<QString, Project> m_newest;
    // The stop flag of each running scan.
    QHash<QString, std::shared_ptr<std::atomic<bool>>> m_stops;
};

} // namespace quorvel
