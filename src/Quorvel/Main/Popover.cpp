#include "Quorvel/Main/Popover.h"

#include <QKeyEvent>
#include <QLayout>
#include <QScreen>

#include <algorithm>

namespace quorvel {

namespace {

// The gap between the anchor and the popover.
constexpr int popoverGap = 4;

} // namespace

Popover::Popover(QWidget *anchor, Edge preferred)
    : QFrame(anchor, Qt::Popup), m_anchor(anchor), m_preferred(preferred)
{
    // A click on the anchor while the popover is open only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::StyledPanel);
}

void Popover::open()
{
    // The style's polish can change margins and fonts, and with them the size.
    ensurePolished();
    if (layout())
        layout()->activate();
    adjustSize();
    place();
    show();
    // Once shown, the window's real frame and a size settled only on showing are known.
    place();
}

void Popover::place()
{
    if (!m_anchor)
        return;
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QScreen *screen = m_anchor->screen();
    move(screen ? placement(anchor, size(), screen->availableGeometry(), m_preferred)
                : QPoint(anchor.left(), anchor.bottom() + 1 + popoverGap));
}

QPoint Popover::placement(const QRect &anchor, const QSize &size, const QRect &screen, Edge preferred)
{
    const int belowTop = anchor.bottom() + 1 + popoverGap;
    const int aboveTop = anchor.top() - popoverGap - size.height();
    const bool fitsBelow = belowTop + size.height() <= screen.bottom() + 1;
    const bool fitsAbove = aboveTop >= screen.top();
    const bool below = preferred == Edge::below ? fitsBelow || !fitsAbove : !(fitsAbove || !fitsBelow);
    const QPoint wanted(anchor.center().x() + 1 - size.width() / 2, below ? belowTop : aboveTop);
    // Inside the screen; a popover larger than the screen keeps its top left corner on it.
    return QPoint(std::max(screen.left(), std::min(wanted.x(), screen.right() + 1 - size.width())),
                  std::max(screen.top(), std::min(wanted.y(), screen.bottom() + 1 - size.height())));
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!event->spontaneous())
        emit closed();
}

} // namespace quorvel
