#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

namespace quorvel {

class AppState;

// A background pass over the library: scans every project whose main folder can be used,
// one after another and unforced (a project scanned in the last minute is passed over), so
// that rows and pages show current numbers. The sidebar runs one for the whole session; the
// Board runs one while it shows.
//
// A pass starts with `start()` and again whenever its key changes: the list of the projects'
// main-folder paths (library order), and with `Restart::onFoldersAndRefresh` the refresh
// generation too. Renaming a project or changing its status starts none. A new pass,
// `stop()` or the owner going ends the running one: it starts no further scan, and never
// one of a project that left the library. GUI thread.
class SidebarScanPass : public QObject {
    Q_OBJECT
public:
    enum class Restart { onFolders, onFoldersAndRefresh };

    explicit SidebarScanPass(AppState &state, QObject *parent = nullptr, Restart restart = Restart::onFolders);

    // Starts a pass now and follows the key from then on, until `stop()`.
    void start();
    // Ends the running pass and follows nothing more.
    void stop();

    // The main-folder paths the running pass was started for.
    const QStringList &key() const { return m_key; }
    // How many passes have started (tests).
    int passes() const { return m_passes; }
    bool isRunning() const { return m_running; }

private:
    void restart(bool always);
    void next(int generation);

    AppState &m_state;
    Restart m_restart;
    QStringList m_key;
    qint64 m_keyRefresh = 0;
    QList<QUuid> m_queue;
    QList<QMetaObject::Connection> m_following;
    int m_generation = 0;
    int m_passes = 0;
    bool m_running = false;
};

} // namespace quorvel
