/*
 * Keeps the tray icon in step with the setting and places the Today window near it. update() runs
 * at construction and on each change of the setting; it makes or deletes the icon, while one menu
 * outlives the icons and is lent to each new one. The window is made at the first showing, then
 * hidden and reused.
 */
#include "Quorvel/Tray/TrayToday.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Shell/LogoMark.h"
#include "Quorvel/Tray/MenuBarToday.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace quorvel {

TrayToday::TrayToday(AppState &state, Actions actions, std::function<bool()> hasSystemTray, QObject *parent)
    : QObject(parent), m_state(state), m_actions(std::move(actions)), m_hasSystemTray(std::move(hasSystemTray)),
      m_menu(new QMenu)
{
    m_menu->addAction(QStringLiteral("Show Today"), this, &TrayToday::showToday);
    m_menu->addAction(QStringLiteral("Open Quorvel"), this, [this] {
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    m_menu->addAction(QStringLiteral("Settings…"), this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Quorvel"), this, [this] {
        if (m_actions.requestQuit)
            m_actions.requestQuit();
    });
    connect(&state, &AppState::showsMenuBarTodayChanged, this, &TrayToday::update);
    update();
}

TrayToday::~TrayToday()
{
    // Neither has a Qt parent, so both are freed by hand; the icon is a child of this object and
    // goes with it.
    delete m_today;
    delete m_menu;
}

void TrayToday::update()
{
    // An empty callback counts as no tray, and the desktop is asked only while the setting is on.
    const bool shown = m_state.showsMenuBarToday() && m_hasSystemTray && m_hasSystemTray();
    if (!shown) {
        delete m_icon;
        m_icon = nullptr;
        if (m_today)
            m_today->hide();
        return;
    }
    if (m_icon)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    m_icon = new QSystemTrayIcon(
        LogoMark::menuBarImage(QApplication::palette().color(QPalette::WindowText), screen ? screen->devicePixelRatio() : 1),
        this);
    m_icon->setToolTip(QStringLiteral("Quorvel Today"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            if (m_today && m_today->isVisible())
                m_today->hide();
            else
                showToday();
        }
    });
    m_icon->show();
}

void TrayToday::showToday()
{
    if (!m_today) {
        m_today = new MenuBarToday(m_state, {m_actions.openMainWindow, m_actions.openSettings});
        m_today->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    }
    // The size must be settled first, because the placement below reads width() and height().
    m_today->adjustSize();
    // Under the icon; at the pointer when the panel does not say where the icon is.
    QRect anchor = m_icon ? m_icon->geometry() : QRect();
    if (anchor.isEmpty())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    // For a 24 by 24 icon at (1000, 0) the centre is x 1011 and the bottom 23, so a 340 wide
    // window goes to (841, 27).
    QPoint place(anchor.center().x() - m_today->width() / 2, anchor.bottom() + 4);
    if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect free = screen->availableGeometry();
        if (place.y() + m_today->height() > free.bottom())
            place.setY(anchor.top() - m_today->height() - 4);
        // The inner max keeps the upper bound from falling below the lower one on a screen
        // narrower than the window, which std::clamp does not allow.
        place.setX(std::clamp(place.x(), free.left(), std::max(free.left(), free.right() - m_today->width())));
        place.setY(std::max(place.y(), free.top()));
    }
    m_today->move(place);
    m_today->show();
    m_today->activateWindow();
}

} // namespace quorvel
