#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

namespace quorvel {

class AppState;

// The sidebar's background pass: scans every project whose main folder can be used, one
// after another and unforced (a project scanned in the last minute is passed over), so
// that rows and pages show current numbers. A pass starts with `start()` and again whenever the
// list of the projects' main-folder paths changes; renaming a project or changing its
// status starts none. A new pass, or the pass's owner going, ends the running one: it
// starts no further scan, and never one of a project that left the library. GUI thread.
class SidebarScanPass : public QObject {
    Q_OBJECT
public:
    explicit SidebarScanPass(AppState &state, QObject *parent = nullptr);

    // Starts the first pass; later ones follow the library by themselves.
    void start();

    // The main-folder paths the running pass was started for.
    const QStringList &key() const { return m_key; }
    // How many passes have started (tests).
    int passes() const { return m_passes; }
    bool isRunning() const { return m_running; }

private:
    void restartIfNeeded();
    void next(int generation);

    AppState &m_state;
    QStringList m_key;
    QList<QUuid> m_queue;
    int m_generation = 0;
    int m_passes = 0;
    bool m_running = false;
};

} // namespace quorvel
