#include "QuorvelCore/Watch/FolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QHash>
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
    struct Watched {
        int root = 0;
        QString path;
    };

    FolderWatcher *owner = nullptr;
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    QStringList roots;
    QHash<int, QList<Watched>> watched;
    std::vector<int> refFolderCount;
    bool finished = false;

    // Adds one folder's watch; false only when the system refuses more watches.
    bool addWatch(int root, const QString &path)
    {
        const int wd = ::inotify_add_watch(fd, QFile::encodeName(path).constData(), folderEvents | IN_DONT_FOLLOW);
        if (wd < 0)
            return errno != ENOSPC && errno != ENOMEM;
        QList<Watched> &entries = watched[wd];
        for (const Watched &entry : entries) {
            if (entry.root == root && entry.path == path)
                return true;
        }
        entries.append({root, path});
        return true;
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
            ++refFolderCount[size_t(root)];
            if (!addWatch(root, folder))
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
        return addWatch(root, git) && watchTree(root, git + QStringLiteral("/refs"));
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
        bool rescan = false;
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
                    // Events were lost: count it as a change and pick up missed folders.
                    relevant = true;
                    rescan = true;
                    continue;
                }
                const auto found = watched.constFind(event->wd);
                if (found == watched.cend())
                    continue;
                const QList<Watched> entries = found.value();
                if (event->mask & IN_IGNORED) {
                    watched.remove(event->wd);
                    continue;
                }
                const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
                for (const Watched &entry : entries) {
                    const QString path = name.isEmpty() ? entry.path : entry.path + QLatin1Char('/') + name;
                    if (isRelevant(path, roots[entry.root]))
                        relevant = true;
                    if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))
                        && !folderAppeared(entry.root, path)) {
                        finish();
                        return false;
                    }
                }
                // A folder below the root that moved away would report under a wrong path.
                // When it moved to a place that is watched too (a folder renamed under
                // .git/refs), its new path was added to the same watch just before: only the
                // paths that no longer name a folder go.
                if ((event->mask & IN_MOVE_SELF) && !roots.contains(entries.first().path)) {
                    QList<Watched> kept;
                    for (const Watched &entry : watched.value(event->wd)) {
                        if (isDirectoryNotLink(entry.path))
                            kept.append(entry);
                    }
                    if (kept.isEmpty()) {
                        ::inotify_rm_watch(fd, event->wd);
                        watched.remove(event->wd);
                    } else {
                        watched[event->wd] = kept;
                    }
                }
            }
        }
        if (rescan) {
            for (int root = 0; root < roots.size(); ++root) {
                refFolderCount[size_t(root)] = 0;
                if (!watchGitFolders(root)) {
                    finish();
                    return false;
                }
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
        // A folder that does not exist (or cannot be watched) gives no changes, like a
        // folder where nothing happens; the other folders are watched all the same.
        if (!state.addWatch(root, state.roots[root]) || !state.watchGitFolders(root)) {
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
