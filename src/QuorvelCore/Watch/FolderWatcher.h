#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel {

// Bare change signals for watched folders: `changed()` says only that something that matters
// changed under one of them and that the consumer should look again.
//
// What matters (see isRelevant): entries directly inside a watched folder, and the files of
// its .git folder that change when a branch, HEAD or a tag moves. Each folder is watched
// with inotify: the folder itself, its Git folder and every folder under its refs (new
// ones are added as they appear). The Git folder is ".git", or the one a ".git" file names
// (a linked worktree's or a submodule's, followed when the file changes), and for a linked
// worktree also the refs of the Git folder it shares with the others. A folder that is not
// there yet, or is deleted or moved away, is waited for in the nearest folder above it and
// watched again once it is made; its going and its coming each count as a change.
//
// Changes are merged: the first relevant change opens a window of the given latency, and
// one `changed()` is emitted when it closes, however many changes arrived in it. The object
// lives on the thread that made it, which must run an event loop (the GUI thread). The
// watching itself runs on a thread of its own, since resolving folders, adding watches and
// listing ref folders can block on a file system that does not answer: it starts when the
// object is made, is in place once `ready()` has been emitted (changes before that may be
// missed), and stops when the object is destroyed, which never waits long for it.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    // Watches one folder, or several with one merged signal.
    static std::unique_ptr<FolderWatcher> changes(const QString &folder, double latencySeconds);
    static std::unique_ptr<FolderWatcher> changes(const QStringList &folders, double latencySeconds);
    // Watches single files, each through its folder alone (nothing below it, nothing of
    // Git), so that a file replaced by a rename, as editors save, stays watched and each
    // file costs one watch. A change is the file written, made, replaced, moved away or
    // deleted, or its folder going or coming; other entries of the folder do not count.
    // `filesChanged` names the files of each merged change, as given, before `changed`.
    static std::unique_ptr<FolderWatcher> fileChanges(const QStringList &files, double latencySeconds);

    // Whether a change at `path` matters for the folder `root` (both absolute, no trailing
    // slash). Pure.
    static bool isRelevant(const QString &path, const QString &root);

    ~FolderWatcher() override;

    // True once the watches are in place (or the watching has ended).
    bool isReady() const;
    // True once the watching has ended because it could not be set up or go on; no more
    // `changed()` follows.
    bool isFinished() const;

    // The folders watched, each with its symbolic links resolved once ready; until then,
    // the folders as given (with fileChanges, the files' folders).
    QStringList roots() const;

signals:
    void changed();
    // With fileChanges: the files that changed in the merged window, sorted.
    void filesChanged(const QStringList &files);
    // The watches are in place; emitted once, from the event loop.
    void ready();
    // The watching ended by itself (the system refused it); emitted once, from the event loop.
    void finished();

private:
    FolderWatcher(const QStringList &paths, bool filesOnly, double latencySeconds);

    struct Link;
    struct Private;
    struct State;
    std::unique_ptr<Private> m_private;
};

} // namespace quorvel
