/*
 * Filters a row's events to show its controls on entry and hide them on leaving or when the row
 * hides. When the pointer leaves because a popup of the row opened, hiding is put off and the
 * filter also watches that popup. Once the popup hides, the pointer's position decides the state.
 */
#include "Quorvel/Main/HoverReveal.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

namespace quorvel {

HoverReveal::HoverReveal(QWidget *row, const QList<QWidget *> &controls)
    : QObject(row), m_row(row)
{
    // Makes Qt send the row HoverEnter and HoverLeave beside the plain Enter and Leave.
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(this);
    for (QWidget *control : controls)
        addControl(control);
}

void HoverReveal::addControl(QWidget *control)
{
    QSizePolicy policy = control->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    control->setSizePolicy(policy);
    // A control added while the pointer is over the row shows at once.
    control->setVisible(m_hovered);
    m_controls.append(control);
}

bool HoverReveal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide) {
        // The menu of a control closed: the controls stay while the pointer is still there.
        m_popup->removeEventFilter(this);
        // Cleared so that the next leave can take up another popup.
        m_popup = nullptr;
        // The leave was already swallowed when the popup opened, so the pointer's place is asked
        // for instead of waiting for another event.
        setHovered(m_row->isVisible() && m_row->rect().contains(m_row->mapFromGlobal(QCursor::pos())));
    } else if (watched == m_row && (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
               && isOpenFromControl(QApplication::activePopupWidget())) {
        // A control's menu took the pointer; keep the controls until it closes.
        if (!m_popup) {
            // Leave and HoverLeave can both report one exit; only the first installs the filter.
            m_popup = QApplication::activePopupWidget();
            m_popup->installEventFilter(this);
        }
    } else if (watched == m_row) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHovered(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::Hide:
            setHovered(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool HoverReveal::isOpenFromControl(const QWidget *popup) const
{
    // Climbs from the popup's parent, for example menu, button, row. No popup, or one without a
    // parent, gives false.
    for (const QWidget *widget = popup ? popup->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        if (widget == m_row)
            return true;
    }
    return false;
}

void HoverReveal::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A control deleted elsewhere has become null here and is skipped.
    for (const QPointer<QWidget> &control : std::as_const(m_controls)) {
        if (control)
            control->setVisible(hovered);
    }
    emit hoveredChanged(hovered);
}

} // namespace quorvel
