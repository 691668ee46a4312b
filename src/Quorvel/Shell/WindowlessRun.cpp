/*
 * Keeps a Qt event loop turning on the main thread while a worker runs the caller's function, then
 * exits with that function's result.
 */
#include "Quorvel/Shell/WindowlessRun.h"

#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/QuitSignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quorvel {

void runWindowlessAndExit(int argc, char *argv[], std::function<int()> body, std::function<void()> onQuitSignal)
{
    int status = 1;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
        QCoreApplication::setApplicationVersion(QString::fromLatin1(build::version));
        QuitSignals quitSignals;
        QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, std::move(onQuitSignal));
        std::unique_ptr<QThread> worker(QThread::create([&status, &app, &body] {
            status = body();
            // Queued, so a body that returns before exec() starts still ends the loop; a direct
            // exit() at that point would do nothing.
            QMetaObject::invokeMethod(
                &app, [] { QCoreApplication::exit(); }, Qt::QueuedConnection);
        }));
        worker->start();
        app.exec();
        // Joined before `status` is read and `app` is destroyed.
        worker->wait();
    }
    std::fflush(stdout);
    std::exit(status);
}

} // namespace quorvel
