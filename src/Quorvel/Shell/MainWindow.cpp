#include "Quorvel/Shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>

namespace quorvel {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setMinimumSize(minimumContentSize);
    QSize size = defaultSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize()).expandedTo(minimumContentSize);
    resize(size);
}

void MainWindow::bringToFront(const QByteArray &token)
{
    // Wayland compositors give the focus only to a request that carries a launcher's token.
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    QTimer::singleShot(0, this, [this] {
        if (!isActiveWindow())
            QApplication::alert(this);
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    emit shown();
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (!m_painted && event->type() == QEvent::UpdateRequest) {
        m_painted = true;
        emit firstPainted();
    }
    return handled;
}

} // namespace quorvel
