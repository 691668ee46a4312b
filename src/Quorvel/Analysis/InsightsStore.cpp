#include "Quorvel/Analysis/InsightsStore.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/FutureContinuation.h"

#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// How long the store's end waits for stopped scans before it leaves them behind.
constexpr int stopWaitMilliseconds = 2000;

} // namespace

InsightsStore::InsightsStore(QObject *parent)
    : InsightsStore(
        [](const QString &folder, const std::atomic<bool> &stop) { return ProjectScanner(&stop).scan(folder); },
        [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

InsightsStore::InsightsStore(ScanFunction scan, Clock clock, QObject *parent)
    : QObject(parent)
    , m_scan(std::move(scan))
    , m_clock(std::move(clock))
    , m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setObjectName(QStringLiteral("insights"));
    m_pool->setMaxThreadCount(4);
    m_pool->setThreadPriority(QThread::LowPriority);
}

InsightsStore::~InsightsStore()
{
    for (const auto &stop : std::as_const(m_stops))
        stop->store(true);
    // A walk sees its flag between two entries; only a file system that hangs can hold a
    // scan longer, and exit does not wait for that one.
    if (!m_pool->waitForDone(stopWaitMilliseconds))
        (void)m_pool.release();
}

void InsightsStore::setByPath(const QHash<QString, ProjectInsights> &byPath)
{
    if (byPath == m_byPath)
        return;
    m_byPath = byPath;
    emit byPathChanged();
}

void InsightsStore::modifyByPath(const std::function<void(QHash<QString, ProjectInsights> &)> &edit)
{
    edit(m_byPath);
    emit byPathChanged();
}

void InsightsStore::setFile(const QString &path, const QuorvelFile &file)
{
    const auto entry = m_byPath.constFind(path);
    if (entry == m_byPath.constEnd() || !entry->file)
        return;
    modifyByPath([&](QHash<QString, ProjectInsights> &byPath) { byPath[path].file = file; });
}

void InsightsStore::setStatus(const QString &path, ProjectStatus status)
{
    const auto entry = m_byPath.constFind(path);
    if (entry == m_byPath.constEnd() || !entry->file)
        return;
    modifyByPath([&](QHash<QString, ProjectInsights> &byPath) { byPath[path].file->status = status; });
}

std::optional<ProjectInsights> InsightsStore::insights(const Project &project) const
{
    const auto entry = m_byPath.constFind(project.folderPath);
    if (entry == m_byPath.constEnd())
        return std::nullopt;
    return *entry;
}

QFuture<void> InsightsStore::scan(const Project &project, bool force)
{
    const QString &path = project.folderPath;
    if (!force) {
        const auto stamp = m_scannedAt.constFind(path);
        // A stored time in the future counts as recent too.
        if (stamp != m_scannedAt.constEnd() && stamp->msecsTo(m_clock()) < throttleSeconds * 1000)
            return QtFuture::makeReadyFuture();
    }
    if (m_scanning.contains(path)) {
        // The running scan repeats once for any number of forced requests, with the
        // project value of the latest.
        if (force) {
            m_changedWhileScanning.insert(path);
            m_newest.insert(path, project);
        }
        return QtFuture::makeReadyFuture();
    }
    m_scanning.insert(path);
    const Promise done = std::make_shared<QPromise<void>>();
    done->start();
    launch(project, done);
    return done->future();
}

void InsightsStore::launch(const Project &project, const Promise &done)
{
    const QString path = project.folderPath;
    const QList<ProjectFolder> extraFolders = project.extraFolders.value_or(QList<ProjectFolder>());
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stops.insert(path, stop);

    auto scanned = QtConcurrent::run(m_pool.get(), [scan = m_scan, path, extraFolders, stop] {
        // The extra folders that exist now; tested here, where an unreachable mount
        // cannot hold up the window.
        QList<ProjectFolder> existing;
        for (const ProjectFolder &folder : extraFolders) {
            if (QFileInfo::exists(folder.path))
                existing.append(folder);
        }
        ProjectInsights main = scan(path, *stop);
        if (existing.isEmpty())
            return main;
        QList<ProjectInsights::FolderResult> results;
        for (const ProjectFolder &folder : std::as_const(existing)) {
            if (stop->load())
                break;
            results.append({folder, scan(folder.path, *stop)});
        }
        return main.adding(path, results);
    });
    // The scan may outlive the store (a file system that hangs): then nothing is continued.
    continueOn(this, scanned, [this, project, done, stop](ProjectInsights result) {
        if (stop->load())
            return; // the store is going: a stopped scan stores nothing
        land(project, std::move(result), done);
    });
}

void InsightsStore::land(const Project &project, ProjectInsights result, const Promise &done)
{
    const QString &path = project.folderPath;
    m_stops.remove(path);
    m_byPath.insert(path, std::move(result));
    emit byPathChanged();
    // The throttle runs from the end of a scan, not its start.
    m_scannedAt.insert(path, m_clock());
    m_scanning.remove(path);

    if (m_changedWhileScanning.remove(path)) {
        // The repeat owed to forced requests runs now (it is never throttled), and this
        // request's future finishes after it.
        const Project newest = m_newest.contains(path) ? m_newest.take(path) : project;
        m_scanning.insert(path);
        launch(newest, done);
        return;
    }
    done->finish();
}

} // namespace quorvel
