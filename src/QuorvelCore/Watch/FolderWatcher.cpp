#include "QuorvelCore/Watch/FolderWatcher.h"

#include "QuorvelCore/Git/GitWorkingCopy.h"

#include "QuorvelShared/Foundation/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Folders watched under one root's .git/refs at most; refs are rarely nested deeply, and
// the system's watch budget is shared with every other program of the user.
constexpr int maximumRefFolders = 2000;

constexpr uint32_t folderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM
                                  | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// Watching single files: their writes are counted once the writer closes them, so a busy log
// file open beside them for appending never wakes the watching.
constexpr uint32_t fileEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The folder with its symbolic links resolved, or its cleaned absolute path when that fails.
QString resolvedRoot(const QString &folder)
{
    if (char *resolved = ::realpath(QFile::encodeName(folder).constData(), nullptr)) {
        const QString path = QFile::decodeName(resolved);
        std::free(resolved);
        return path;
    }
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isDirectoryNotLink(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// How long dropping a watcher waits for its thread to end. It ends at once unless a
// folder's file system does not answer (a hung network mount); such a thread is left to
// end by itself, so that closing a page never waits on it.
constexpr std::chrono::milliseconds stopWait{200};

} // namespace

// What the watcher and its watching thread share.
struct FolderWatcher::Link {
    std::mutex mutex;
    // The watcher, while it lives; what the thread reports goes to it through its event loop.
    FolderWatcher *owner = nullptr;
    // Written to end the thread.
    FileDescriptor wake;
    std::condition_variable ended;
    bool hasEnded = false;

    // Calls `function` with the watcher on the watcher's thread, unless the watcher is
    // gone by then: a call posted to it is dropped with it.
    template<typename Function>
    void post(Function function)
    {
        const std::lock_guard lock(mutex);
        if (owner) {
            QMetaObject::invokeMethod(
                owner, [watcher = owner, function = std::move(function)] { function(*watcher); },
                Qt::QueuedConnection);
        }
    }
};

// The watcher's own side, on the thread that made it.
struct FolderWatcher::Private {
    std::shared_ptr<Link> link;
    std::thread thread;
    QTimer *timer = nullptr;
    QStringList roots;
    // With fileChanges: the files changed since the last `filesChanged`.
    QSet<QString> changedFiles;
    bool ready = false;
    bool finished = false;
};

// The watching, on a thread of its own: resolving the folders, adding the watches, listing
// ref folders and reading events all touch the file system, which can block.
struct FolderWatcher::State {
    enum class Kind {
        // A watched folder: a root or its Git folder.
        folder,
        // The Git folder that a linked worktree shares with the others: only its refs and
        // packed refs are the worktree's, its HEAD is another worktree's.
        commonFolder,
        // A folder under the refs of a Git folder, counted against the root's budget.
        refFolder,
        // The nearest existing folder above a root that is not there (yet): it waits for
        // the next component of the root's path.
        ancestor,
    };
    struct Watched {
        int root = 0;
        QString path;
        Kind kind = Kind::folder;
        // With ancestor: the name whose appearance brings the root closer.
        QString awaited;
        // The path as the root sees it, when it is not `path`: a Git folder kept elsewhere
        // (a linked worktree's, a submodule's) and what is below it stand for the root's
        // ".git" and what is below that, so that relevance reads them as the root's own.
        QString shown;

        const QString &shownPath() const { return shown.isEmpty() ? path : shown; }
    };

    std::shared_ptr<Link> link;
    FileDescriptor inotify;
    QStringList roots;
    // Watching single files: per root, the names of its watched files, each with the paths
    // they were given as; and those changed since the last report.
    bool filesOnly = false;
    QList<QHash<QString, QStringList>> files;
    QSet<QString> changedFiles;
    QHash<int, QList<Watched>> watched;
    // Ref folders watched per root: one more for each watch added, one less for each that
    // goes (deleted, pruned, moved away), so that refs coming and going never use it up.
    std::vector<int> refFolderCount;
    bool finished = false;

    uint32_t events() const { return filesOnly ? fileEvents : folderEvents; }

    // Every watched file of the root counts as changed (its folder went or came).
    void rootChanged(int root)
    {
        for (const QStringList &given : std::as_const(files[root])) {
            for (const QString &path : given)
                changedFiles.insert(path);
        }
    }

    // Adds one folder's watch; false only when the system refuses more watches.
    bool addWatch(const Watched &entry)
    {
        const int wd = ::inotify_add_watch(inotify.get(), QFile::encodeName(entry.path).constData(), events() | IN_DONT_FOLLOW);
        if (wd < 0)
            return errno != ENOSPC && errno != ENOMEM;
        QList<Watched> &entries = watched[wd];
        for (const Watched &existing : entries) {
            if (existing.root == entry.root && existing.path == entry.path && existing.kind == entry.kind)
                return true;
        }
        entries.append(entry);
        if (entry.kind == Kind::refFolder)
            ++refFolderCount[size_t(entry.root)];
        return true;
    }

    // Forgets entries of a watch, and the watch itself once nothing uses it.
    template<typename Predicate>
    void dropEntries(int wd, Predicate drop, bool watchStillExists)
    {
        const auto found = watched.find(wd);
        if (found == watched.end())
            return;
        QList<Watched> &entries = found.value();
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (!drop(entries[i]))
                continue;
            if (entries[i].kind == Kind::refFolder)
                --refFolderCount[size_t(entries[i].root)];
            entries.removeAt(i);
        }
        if (entries.isEmpty()) {
            watched.erase(found);
            if (watchStillExists)
                ::inotify_rm_watch(inotify.get(), wd);
        }
    }

    // Watches `top` and every folder below it (links not followed), without recursion;
    // `shownTop` is how the root sees `top`.
    bool watchTree(int root, const QString &top, const QString &shownTop)
    {
        QList<std::pair<QString, QString>> pending{{top, shownTop}};
        while (!pending.isEmpty()) {
            const auto [folder, shown] = pending.takeLast();
            if (!isDirectoryNotLink(folder))
                continue;
            if (refFolderCount[size_t(root)] >= maximumRefFolders)
                return true;
            if (!addWatch({root, folder, Kind::refFolder, {}, shown}))
                return false;
            const QStringList children =
                QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
            for (const QString &child : children)
                pending.append({folder + QLatin1Char('/') + child, shown + QLatin1Char('/') + child});
        }
        return true;
    }

    // The root's Git folder and every folder under its refs, when they exist: ".git" itself,
    // or the folder a ".git" file names (a linked worktree's or a submodule's), and for a
    // linked worktree also the refs of the Git folder it shares.
    bool watchGitFolders(int root)
    {
        const QString git = roots[root] + QStringLiteral("/.git");
        const std::optional<QString> folder = GitWorkingCopy::gitFolderNamedBy(git);
        if (!folder)
            return true;
        if (!addWatch({root, *folder, Kind::folder, {}, git})
            || !watchTree(root, *folder + QStringLiteral("/refs"), git + QStringLiteral("/refs")))
            return false;
        const std::optional<QString> common = GitWorkingCopy::commonGitFolderOf(*folder);
        if (!common || *common == *folder)
            return true;
        return addWatch({root, *common, Kind::commonFolder, {}, git})
            && watchTree(root, *common + QStringLiteral("/refs"), git + QStringLiteral("/refs"));
    }

    // A folder that appeared as `name` in the watched folder `entry`: watched when it is the
    // root's Git folder or under its refs.
    bool folderAppeared(const Watched &entry, const QString &name)
    {
        const QString git = roots[entry.root] + QStringLiteral("/.git");
        const QString shown = entry.shownPath() + QLatin1Char('/') + name;
        if (shown == git && entry.path == roots[entry.root])
            return watchGitFolders(entry.root);
        const QString refs = git + QStringLiteral("/refs");
        if (shown == refs || shown.startsWith(refs + QLatin1Char('/')))
            return watchTree(entry.root, entry.path + QLatin1Char('/') + name, shown);
        return true;
    }

    // Whether an event in the folder `entry` changes which Git folders the root has: its
    // ".git" file written, replaced or removed, or a Git folder's "commondir" made.
    static bool changesGitFolders(const Watched &entry, const QString &name, uint32_t mask, const QString &root)
    {
        constexpr uint32_t written = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;
        if (entry.kind != Kind::folder)
            return false;
        if (entry.path == root)
            return name == u".git" && !(mask & IN_ISDIR) && (mask & (written | IN_DELETE | IN_MOVED_FROM));
        return entry.shownPath() == root + QStringLiteral("/.git") && name == u"commondir" && (mask & written);
    }

    // Watches the root, or, while it is not there, the nearest folder above it for the next
    // component of its path. False only when the system refuses more watches. Links are
    // followed here, as they were when the root was resolved: a root that appears later may
    // lie behind a link (a dotfiles folder) or be one.
    bool attach(int root)
    {
        const QString &path = roots[root];
        // A folder above that appears or goes while this runs is looked at again, a few times.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int rootWatch = ::inotify_add_watch(inotify.get(), QFile::encodeName(path).constData(), events());
            if (rootWatch >= 0) {
                watched[rootWatch].append({root, path, Kind::folder, {}, {}});
                return filesOnly || watchGitFolders(root);
            }
            if (errno == ENOSPC || errno == ENOMEM)
                return false;
            const bool rootWasMissing = errno == ENOENT;
            QString child = path;
            QString parent = parentOf(child);
            int wd = -1;
            while (parent != child) {
                wd = ::inotify_add_watch(inotify.get(), QFile::encodeName(parent).constData(), events());
                if (wd >= 0)
                    break;
                if (errno == ENOSPC || errno == ENOMEM)
                    return false;
                child = parent;
                parent = parentOf(child);
            }
            if (wd < 0)
                return true; // not even "/" can be watched: nothing will ever be seen here
            const QString awaited = child.mid(parent.size() + (parent.endsWith(QLatin1Char('/')) ? 0 : 1));
            watched[wd].append({root, parent, Kind::ancestor, awaited, {}});
            // The awaited name may have appeared, as a folder, before the watch began: then the
            // path is followed further at once. Anything else there (a file in the way, a root
            // that cannot be watched) is waited out: its name going and being made again is seen.
            struct stat status;
            if (::stat(QFile::encodeName(child).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
                || (child == path && !rootWasMissing))
                return true;
            detach(root);
        }
        return true;
    }

    // Whether the root itself is watched (rather than waited for).
    bool isWatched(int root) const
    {
        for (const QList<Watched> &entries : watched) {
            for (const Watched &entry : entries) {
                if (entry.root == root && entry.kind == Kind::folder && entry.path == roots[root])
                    return true;
            }
        }
        return false;
    }

    // Forgets every watch of the root (its folder, .git, refs, or the folder above it).
    void detach(int root)
    {
        const QList<int> descriptors = watched.keys();
        for (const int wd : descriptors)
            dropEntries(wd, [root](const Watched &entry) { return entry.root == root; }, true);
    }

    static QString parentOf(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QStringLiteral("/");
        return path.left(slash);
    }

    void finish()
    {
        finished = true;
        inotify.close();
        watched.clear();
        link->post([](FolderWatcher &watcher) {
            Private &d = *watcher.m_private;
            d.finished = true;
            d.timer->stop();
            emit watcher.finished();
        });
    }

    // Sets up every watch, tells the watcher, then reads events until the watcher goes or
    // the watching can go on no more.
    void run(const QStringList &paths)
    {
        for (const QString &path : paths) {
            QString folder = path;
            QString name;
            if (filesOnly) {
                const QString file = QDir::cleanPath(QDir(path).absolutePath());
                folder = parentOf(file);
                name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
            }
            const QString root = resolvedRoot(folder);
            qsizetype index = roots.indexOf(root);
            if (index < 0) {
                index = roots.size();
                roots.append(root);
                files.emplaceBack();
            }
            if (filesOnly && !name.isEmpty())
                files[index][name].append(path);
        }
        refFolderCount.assign(size_t(roots.size()), 0);
        inotify = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        // A folder that does not exist yet is waited for; one that cannot be watched gives
        // no changes, like a folder where nothing happens. The other folders are watched
        // all the same.
        bool watching = inotify.isOpen();
        for (int root = 0; watching && root < roots.size(); ++root)
            watching = attach(root);
        link->post([roots = roots](FolderWatcher &watcher) {
            Private &d = *watcher.m_private;
            d.roots = roots;
            d.ready = true;
            emit watcher.ready();
        });
        if (!watching) {
            finish();
            return;
        }
        for (;;) {
            pollfd descriptors[2] = {{inotify.get(), POLLIN, 0}, {link->wake.get(), POLLIN, 0}};
            if (::poll(descriptors, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                finish();
                return;
            }
            if (descriptors[1].revents)
                return;
            if (descriptors[0].revents & (POLLERR | POLLNVAL)) {
                finish();
                return;
            }
            if (!descriptors[0].revents)
                continue;
            const bool relevant = readEvents();
            if (finished)
                return;
            if (relevant) {
                link->post([changed = std::exchange(changedFiles, {})](FolderWatcher &watcher) {
                    Private &d = *watcher.m_private;
                    d.changedFiles.unite(changed);
                    if (!d.finished && !d.timer->isActive())
                        d.timer->start();
                });
            }
        }
    }

    // Reads every waiting event; true when one of them matters.
    bool readEvents()
    {
        bool relevant = false;
        bool overflowed = false;
        QSet<int> reattach;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(inotify.get(), buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: count it as a change and look at every root again.
                    overflowed = true;
                    continue;
                }
                const auto found = watched.constFind(event->wd);
                if (found == watched.cend())
                    continue;
                const QList<Watched> entries = found.value();
                const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
                const bool gone = event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF);
                for (const Watched &entry : entries) {
                    if (entry.kind == Kind::ancestor) {
                        // The awaited name appeared, or the folder waited in went away.
                        if (gone || (name == entry.awaited && (event->mask & (IN_CREATE | IN_MOVED_TO))))
                            reattach.insert(entry.root);
                        continue;
                    }
                    if (entry.path == roots[entry.root] && gone) {
                        // The root itself was deleted or moved away: wait for it again.
                        relevant = true;
                        rootChanged(entry.root);
                        reattach.insert(entry.root);
                        continue;
                    }
                    if (filesOnly) {
                        const auto file = files[entry.root].constFind(name);
                        if (!name.isEmpty() && file != files[entry.root].cend()) {
                            relevant = true;
                            for (const QString &path : *file)
                                changedFiles.insert(path);
                        }
                        continue;
                    }
                    if (changesGitFolders(entry, name, event->mask, roots[entry.root]))
                        reattach.insert(entry.root);
                    // The shared Git folder's HEAD is another worktree's.
                    if (entry.kind == Kind::commonFolder && name == u"HEAD")
                        continue;
                    const QString path = name.isEmpty() ? entry.shownPath() : entry.shownPath() + QLatin1Char('/') + name;
                    if (isRelevant(path, roots[entry.root]))
                        relevant = true;
                    if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))
                        && !folderAppeared(entry, name)) {
                        finish();
                        return false;
                    }
                }
                if (event->mask & IN_IGNORED) {
                    // The watch is gone with its folder: so are its entries, and their share
                    // of the ref folder budget.
                    dropEntries(event->wd, [](const Watched &) { return true; }, false);
                } else if (event->mask & IN_MOVE_SELF) {
                    // A folder below the root that moved away would report under a wrong
                    // path. When it moved to a place that is watched too (a folder renamed
                    // under .git/refs), its new path was added to the same watch just
                    // before: only the paths that no longer name a folder go.
                    dropEntries(
                        event->wd,
                        [this](const Watched &entry) {
                            return entry.kind != Kind::ancestor && entry.path != roots[entry.root]
                                && !isDirectoryNotLink(entry.path);
                        },
                        true);
                }
            }
        }
        if (overflowed) {
            relevant = true;
            for (int root = 0; root < roots.size(); ++root) {
                rootChanged(root);
                reattach.insert(root);
            }
        }
        for (const int root : std::as_const(reattach)) {
            const bool wasWatched = isWatched(root);
            detach(root);
            if (!attach(root)) {
                finish();
                return false;
            }
            // A root that appeared (or came back) has new entries to look at.
            if (isWatched(root) != wasWatched) {
                relevant = true;
                rootChanged(root);
            }
        }
        return relevant;
    }
};

std::unique_ptr<FolderWatcher> FolderWatcher::changes(const QString &folder, double latencySeconds)
{
    return changes(QStringList{folder}, latencySeconds);
}

std::unique_ptr<FolderWatcher> FolderWatcher::changes(const QStringList &folders, double latencySeconds)
{
    return std::unique_ptr<FolderWatcher>(new FolderWatcher(folders, false, latencySeconds));
}

std::unique_ptr<FolderWatcher> FolderWatcher::fileChanges(const QStringList &files, double latencySeconds)
{
    return std::unique_ptr<FolderWatcher>(new FolderWatcher(files, true, latencySeconds));
}

bool FolderWatcher::isRelevant(const QString &path, const QString &root)
{
    const qsizetype prefixLength = root.size() + 1;
    if (path.size() < prefixLength || !path.startsWith(root) || path[root.size()] != QLatin1Char('/'))
        return false;
    const QStringView rest = QStringView(path).mid(prefixLength);
    if (rest.endsWith(u".lock"))
        return false;
    if (rest == u".git/HEAD" || rest == u".git/packed-refs" || rest.startsWith(u".git/refs/"))
        return true;
    if (rest.contains(u'/'))
        return false;
    return !rest.startsWith(u'.');
}

FolderWatcher::FolderWatcher(const QStringList &paths, bool filesOnly, double latencySeconds)
    : m_private(std::make_unique<Private>())
{
    Private &d = *m_private;
    for (const QString &path : paths) {
        const QString cleaned = QDir::cleanPath(path);
        d.roots.append(filesOnly ? QFileInfo(cleaned).path() : cleaned);
    }
    d.timer = new QTimer(this);
    d.timer->setSingleShot(true);
    const double milliseconds = std::isfinite(latencySeconds) ? latencySeconds * 1000.0 : 0.0;
    d.timer->setInterval(int(std::clamp(milliseconds, 0.0, double(INT_MAX))));
    connect(d.timer, &QTimer::timeout, this, [this] {
        Private &d = *m_private;
        if (!d.changedFiles.isEmpty()) {
            QStringList files(d.changedFiles.cbegin(), d.changedFiles.cend());
            d.changedFiles.clear();
            files.sort();
            // The consumer may drop the watcher on hearing of its files.
            const QPointer<FolderWatcher> self(this);
            emit filesChanged(files);
            if (!self)
                return;
        }
        emit changed();
    });

    d.link = std::make_shared<Link>();
    d.link->owner = this;
    d.link->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (d.link->wake.isOpen()) {
        try {
            d.thread = std::thread([link = d.link, paths, filesOnly] {
                ::pthread_setname_np(::pthread_self(), "folder-watcher");
                {
                    State state;
                    state.link = link;
                    state.filesOnly = filesOnly;
                    state.run(paths);
                }
                const std::lock_guard lock(link->mutex);
                link->hasEnded = true;
                link->ended.notify_all();
            });
            return;
        } catch (const std::system_error &) {
        }
    }
    // Without a thread there is no watching: ready and finished at once.
    d.link->owner = nullptr;
    QMetaObject::invokeMethod(this, [this] {
        m_private->ready = true;
        m_private->finished = true;
        emit ready();
        emit finished();
    }, Qt::QueuedConnection);
}

FolderWatcher::~FolderWatcher()
{
    Private &d = *m_private;
    if (!d.thread.joinable())
        return;
    std::unique_lock lock(d.link->mutex);
    d.link->owner = nullptr;
    ::eventfd_write(d.link->wake.get(), 1);
    if (d.link->ended.wait_for(lock, stopWait, [&] { return d.link->hasEnded; })) {
        lock.unlock();
        d.thread.join();
    } else {
        lock.unlock();
        d.thread.detach();
    }
}

bool FolderWatcher::isReady() const
{
    return m_private->ready;
}

bool FolderWatcher::isFinished() const
{
    return m_private->finished;
}

QStringList FolderWatcher::roots() const
{
    return m_private->roots;
}

} // namespace quorvel
