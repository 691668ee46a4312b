/*
 * Opens the main window at its kept geometry, writes the geometry back as the window changes, and
 * hides the window instead of closing it. Move, resize, state and hide events all end in
 * saveGeometryNow(), which does nothing until keepGeometryIn() has set the settings pointer.
 */
#include "Quorvel/Shell/MainWindow.h"

#include "QuorvelShared/Foundation/Settings.h"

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
    // The minimum is applied last and wins: a 1280 × 720 screen gives 1280 × 720, a 900 × 500 one
    // gives 980 × 600.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize()).expandedTo(minimumContentSize);
    resize(size);
}

const QString MainWindow::geometryKey = QStringLiteral("mainWindowGeometry");

void MainWindow::keepGeometryIn(Settings &settings)
{
    if (const std::optional<QByteArray> kept = settings.bytesValue(geometryKey))
        restoreGeometry(*kept);
    // Set after the restore, so events sent during it don't write over the kept value. The
    // settings aren't owned and must outlive the window's use of them.
    m_geometrySettings = &settings;
}

void MainWindow::saveGeometryNow()
{
    // A minimised window keeps the place it had before.
    if (m_geometrySettings && !isMinimized())
        m_geometrySettings->setBytes(geometryKey, saveGeometry());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    saveGeometryNow();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    saveGeometryNow();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        saveGeometryNow();
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    saveGeometryNow();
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
    // Activation is only a request, so its outcome is checked on a later turn of the event loop;
    // with `this` as context, the check is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!isActiveWindow())
            QApplication::alert(this);
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // An accepted close could end the application with its last window. Hiding also leads to
    // hideEvent(), which saves the geometry.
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
    // Tested after the base class has handled the update, so the painting is done when the signal
    // goes out; m_painted limits it to once.
    if (!m_painted && event->type() == QEvent::UpdateRequest) {
        m_painted = true;
        emit firstPainted();
    }
    return handled;
}

} // namespace quorvel
