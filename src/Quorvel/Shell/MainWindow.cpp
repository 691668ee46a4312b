#include "Quorvel/Shell/MainWindow.h"

namespace quorvel {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(1440, 900);
}

} // namespace quorvel
