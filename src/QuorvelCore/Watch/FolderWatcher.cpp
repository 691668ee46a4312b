#include "QuorvelCore/Watch/FolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <vector>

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

} // namespace

struct FolderWatcher::State {
    enum class Kind {
        // A watched folder: a root or its .git folder.
        folder,
        // A folder under .git/refs, counted against the root's budget.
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
    };

    FolderWatcher *owner = nullptr;
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    QStringList roots;
    QHash<int, QList<Watched>> watched;
    // Ref folders watched per root: one more for each watch added, one less for each that
    // goes (deleted, pruned, moved away), so that refs coming and going never use it up.
    std::vector<int> refFolderCount;
    bool finished = false;

    // Adds one folder's watch; false only when the system refuses more watches.
    bool addWatch(const Watched &entry)
    {
        const int wd = ::inotify_add_watch(fd, QFile::encodeName(entry.path).constData(), folderEvents | IN_DONT_FOLLOW);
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
                ::inotify_rm_watch(fd, wd);
        }
    }

    // Watches `top` and every folder below it (links not followed), without recursion.
    bool watchTree(int root, const QString &top)
    {
        QStringList pending{top};
        while (!pending.isEmpty()) {
            const QString folder = pending.takeLast();
            if (!isDirectoryNotLink(folder))
                continue;
            if (refFolderCount[size_t(root)] >= maximumRefFolders)
                return true;
            if (!addWatch({root, folder, Kind::refFolder, {}}))
                return false;
            const QStringList children =
                QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
            for (const QString &child : children)
                pending.append(folder + QLatin1Char('/') + child);
        }
        return true;
    }

    // The root's .git folder and every folder under .git/refs, when they exist.
    bool watchGitFolders(int root)
    {
        const QString git = roots[root] + QStringLiteral("/.git");
        if (!isDirectoryNotLink(git))
            return true;
        return addWatch({root, git, Kind::folder, {}}) && watchTree(root, git + QStringLiteral("/refs"));
    }

    // A folder that appeared at `path` under `root`: watched when it is .git or under .git/refs.
    bool folderAppeared(int root, const QString &path)
    {
        const QString git = roots[root] + QStringLiteral("/.git");
        if (path == git)
            return watchGitFolders(root);
        const QString refs = git + QStringLiteral("/refs");
        if (path == refs || path.startsWith(refs + QLatin1Char('/')))
            return watchTree(root, path);
        return true;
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
            const int rootWatch = ::inotify_add_watch(fd, QFile::encodeName(path).constData(), folderEvents);
            if (rootWatch >= 0) {
                watched[rootWatch].append({root, path, Kind::folder, {}});
                return watchGitFolders(root);
            }
            if (errno == ENOSPC || errno == ENOMEM)
                return false;
            const bool rootWasMissing = errno == ENOENT;
            QString child = path;
            QString parent = parentOf(child);
            int wd = -1;
            while (parent != child) {
                wd = ::inotify_add_watch(fd, QFile::encodeName(parent).constData(), folderEvents);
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
            watched[wd].append({root, parent, Kind::ancestor, awaited});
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
        if (notifier)
            notifier->setEnabled(false);
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        watched.clear();
        timer->stop();
        QMetaObject::invokeMethod(owner, &FolderWatcher::finished, Qt::QueuedConnection);
    }

    // Reads every waiting event; true when one of them matters.
    bool readEvents()
    {
        bool relevant = false;
        bool overflowed = false;
        QSet<int> reattach;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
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
                        reattach.insert(entry.root);
                        continue;
                    }
                    const QString path = name.isEmpty() ? entry.path : entry.path + QLatin1Char('/') + name;
                    if (isRelevant(path, roots[entry.root]))
                        relevant = true;
                    if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))
                        && !folderAppeared(entry.root, path)) {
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
            for (int root = 0; root < roots.size(); ++root)
                reattach.insert(root);
        }
        for (const int root : std::as_const(reattach)) {
            const bool wasWatched = isWatched(root);
            detach(root);
            if (!attach(root)) {
                finish();
                return false;
            }
            // A root that appeared (or came back) has new entries to look at.
            if (isWatched(root) != wasWatched)
                relevant = true;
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
    return std::unique_ptr<FolderWatcher>(new FolderWatcher(folders, latencySeconds));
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

FolderWatcher::FolderWatcher(const QStringList &folders, double latencySeconds)
    : m_state(std::make_unique<State>())
{
    State &state = *m_state;
    state.owner = this;
    for (const QString &folder : folders) {
        const QString root = resolvedRoot(folder);
        if (!state.roots.contains(root))
            state.roots.append(root);
    }
    state.refFolderCount.assign(size_t(state.roots.size()), 0);

    state.timer = new QTimer(this);
    state.timer->setSingleShot(true);
    const double milliseconds = std::isfinite(latencySeconds) ? latencySeconds * 1000.0 : 0.0;
    state.timer->setInterval(int(std::clamp(milliseconds, 0.0, double(INT_MAX))));
    connect(state.timer, &QTimer::timeout, this, &FolderWatcher::changed);

    state.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state.fd < 0) {
        state.finish();
        return;
    }
    for (int root = 0; root < state.roots.size(); ++root) {
        // A folder that does not exist yet is waited for; one that cannot be watched gives
        // no changes, like a folder where nothing happens. The other folders are watched
        // all the same.
        if (!state.attach(root)) {
            state.finish();
            return;
        }
    }

    state.notifier = new QSocketNotifier(state.fd, QSocketNotifier::Read, this);
    connect(state.notifier, &QSocketNotifier::activated, this, [this] {
        State &s = *m_state;
        if (s.readEvents() && !s.finished && !s.timer->isActive())
            s.timer->start();
    });
}

FolderWatcher::~FolderWatcher()
{
    if (m_state->notifier)
        m_state->notifier->setEnabled(false);
    if (m_state->fd >= 0)
        ::close(m_state->fd);
}

bool FolderWatcher::isFinished() const
{
    return m_state->finished;
}

QStringList FolderWatcher::roots() const
{
    return m_state->roots;
}

} // namespace quorvel
