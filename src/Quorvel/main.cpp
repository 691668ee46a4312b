#include "Quorvel/Shell/MainWindow.h"
#include "Quorvel/Shell/QuitSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    quorvel::QuitSignals::install();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEL_APP_ID));

    quorvel::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &quorvel::QuitSignals::quitRequested, &app, &QApplication::quit);

    quorvel::MainWindow window;
    window.show();
    return app.exec();
}
