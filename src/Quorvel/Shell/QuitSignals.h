#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvel {

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop, so that the
// application ends the same way whether the user quits or the session asks it to.
// Install it before the application object exists: a signal that arrives early is kept
// and acted on as soon as the event loop runs.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; call once, before QApplication is created.
    static void install();

    // Starts listening; call once the application object exists.
    explicit QuitSignals(QObject *parent = nullptr);

signals:
    void quitRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quorvel
