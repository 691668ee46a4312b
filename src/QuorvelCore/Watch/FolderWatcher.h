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
// with inotify: the folder itself, its .git folder and every folder under .git/refs (new
// ones are added as they appear). A folder that is not there yet, or is deleted or moved
// away, is waited for in the nearest folder above it and watched again once it is made;
// its going and its coming each count as a change. Changes are merged: the first relevant change opens a
// window of the given latency, and one `changed()` is emitted when it closes, however many
// changes arrived in it. The object lives on the thread that made it, which must run an
// event loop (the GUI thread); watching starts when it is made and stops when it is
// destroyed.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    // Watches one folder, or several with one merged signal.
    static std::unique_ptr<FolderWatcher> changes(const QString &folder, double latencySeconds);
    static std::unique_ptr<FolderWatcher> changes(const QStringList &folders, double latencySeconds);

    // Whether a change at `path` matters for the folder `root` (both absolute, no trailing
    // slash). Pure.
    static bool isRelevant(const QString &path, const QString &root);

    ~FolderWatcher() override;

    // True once the watching has ended because it could not be set up; no more
    // `changed()` follows.
    bool isFinished() const;

    // The folders watched, each with its symbolic links resolved.
    QStringList roots() const;

signals:
    void changed();
    // The watching ended by itself (the system refused it); emitted once, from the event loop.
    void finished();

private:
    FolderWatcher(const QStringList &folders, double latencySeconds);

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace quorvel
