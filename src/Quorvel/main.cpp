/*
 * Picks a launch mode before any QApplication exists, so the command-line modes can print or run
 * and end without a window. A windowed start then tries to take the lock of the data folder: it
 * hands over to a copy that already runs, or goes on to build the application and run its event
 * loop. The lock's outcome reaches QuorvelApp as the socket path and holdsLock.
 */
#include "Quorvel/BuildValues.h"
#include "Quorvel/Previews/LoadedPicture.h"
#include "Quorvel/Shell/ICloudCheck.h"
#include "Quorvel/Shell/LaunchMode.h"
#include "Quorvel/Shell/LogoMark.h"
#include "Quorvel/Shell/PhoneCommandTool.h"
#include "Quorvel/Shell/QuitSignals.h"
#include "Quorvel/Shell/QuorvelApp.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/App/InstanceLock.h"
#include "QuorvelCore/Library/LibraryStorage.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    // Before anything else, so that a signal during start-up ends the process cleanly.
    quorvel::QuitSignals::install();

    switch (quorvel::chooseMode(quorvel::rawArguments(argc, argv))) {
    case quorvel::LaunchMode::iCloudCheck:
        // Neither runAndExit case has a break: the call has to end the process, or control would
        // run on into the next case.
        quorvel::ICloudCheck::runAndExit(argc, argv);
    case quorvel::LaunchMode::phoneCommand:
        quorvel::PhoneCommandTool::runAndExit(argc, argv);
    case quorvel::LaunchMode::version:
        std::printf("Quorvel %s\n", quorvel::build::version);
        return 0;
    case quorvel::LaunchMode::help:
        std::fputs(quorvel::commandLineUsage().constData(), stdout);
        return 0;
    case quorvel::LaunchMode::windowed:
        break;
    }

    // One running copy per data folder: a later start hands over to the first and ends.
    std::optional<quorvel::InstanceLock> lock;
    std::optional<QString> socket;
    bool holdsLock = false;
    // With no data folder the start goes on with no lock, no socket and holdsLock false.
    if (const auto folder = quorvel::LibraryStorage::dataFolder()) {
        lock.emplace(*folder);
        socket = quorvel::InstanceLock::socketPath(*folder);
        switch (lock->acquire()) {
        case quorvel::InstanceLock::State::held:
            holdsLock = true;
            break;
        case quorvel::InstanceLock::State::heldElsewhere: {
            if (socket && quorvel::handOverToRunningInstance(*socket, quorvel::launcherActivationToken()))
                return 0;
            const char *message = "Quorvel is already running, but it isn’t responding.";
            std::fprintf(stderr, "quorvel: %s\n", message);
            // This branch returns, so its QApplication never meets the one built further down.
            // box.open() comes back at once and app.exec() waits; closing the box, the last
            // window, ends the loop by Qt's default.
            QApplication app(argc, argv);
            quorvel::QuitSignals quitSignals;
            QObject::connect(&quitSignals, &quorvel::QuitSignals::quitRequested, &app, &QApplication::quit);
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorvel"), QString::fromUtf8(message));
            box.setInformativeText(QStringLiteral("Quit the running Quorvel, then open it again."));
            box.open();
            app.exec();
            return 1;
        }
        case quorvel::InstanceLock::State::unavailable:
            std::fprintf(stderr, "quorvel: running without the one-copy lock: %s\n", qPrintable(lock->problem()));
            // Going on without the lock also means going on without a socket path, so QuorvelApp
            // gets neither.
            socket.reset();
            break;
        }
        if (!socket)
            std::fputs("quorvel: the activation socket's path is too long; a second start can't reach this one.\n",
                       stderr);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QString::fromLatin1(quorvel::build::version));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(quorvel::build::appID));
    // Closing the last window no longer ends exec(); something has to end the loop explicitly, as
    // the signal connection below does.
    QApplication::setQuitOnLastWindowClosed(false);
    quorvel::LoadedPicture::setAllocationLimit();
    quorvel::keepPlaceholderTextReadable(app);
    quorvel::QuorvelApp::connectSessionBusEarly();
    // The installed icon when the theme has it, else the mark drawn here.
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(quorvel::build::appID),
                                                 quorvel::LogoMark::menuBarImage(QColor(0x3a, 0x3f, 0x9a), 2)));

    quorvel::QuitSignals quitSignals;
    // SIGTERM, SIGINT and SIGHUP end the application like a quit, without a question.
    QObject::connect(&quitSignals, &quorvel::QuitSignals::quitRequested, &app, &quorvel::QuorvelApp::endEventLoop);

    // Declared after app, so it is destroyed before it; the lock, declared earlier still, goes
    // last.
    quorvel::QuorvelApp quorvel({socket, std::nullopt, holdsLock});
    return app.exec();
}
