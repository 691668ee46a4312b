/*
 * Draws a ring of spokes whose brightness depends on how far each one is behind `m_step`. The
 * timer moves `m_step` on and asks for a repaint; the show and hide events start and stop that
 * timer. `m_step` is kept while hidden, so the turn goes on from where it stopped.
 */
#include "Quorvel/Main/Spinner.h"

#include <QPainter>
#include <QtMath>

namespace quorvel {

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One turn a second.
    m_timer.setInterval(1000 / spokeCount);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokeCount;
        update();
    });
}

// Sizes below 8 are raised to 8; the layout is told because `sizeHint()` follows the diameter.
void Spinner::setDiameter(int diameter)
{
    diameter = qMax(8, diameter);
    if (diameter == m_diameter)
        return;
    m_diameter = diameter;
    updateGeometry();
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = qMin<qreal>(m_diameter, side) / 2;
    const qreal inner = outer * 0.5;
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(qMax<qreal>(1.5, outer * 0.2));
    pen.setCapStyle(Qt::RoundCap);
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        // The lit spoke is opaque; the ones behind it fade out towards a quarter.
        const int behind = (m_step - spoke + spokeCount) % spokeCount;
        // With `m_step` 2, spoke 11 is (2 - 11 + 12) % 12 = 3 behind, so its alpha is 1 - 0.75 * 3
        // / 11, about 0.8.
        QColor color = pen.color();
        color.setAlphaF(1.0f - 0.75f * float(behind) / float(spokeCount - 1));
        QPen spokePen = pen;
        spokePen.setColor(color);
        painter.setPen(spokePen);
        const qreal angle = 2 * M_PI * spoke / spokeCount - M_PI / 2;
        const QPointF direction(qCos(angle), qSin(angle));
        // A round cap reaches half the pen's width past the line's end, so the line stops that
        // much earlier to stay inside the circle.
        const qreal cap = pen.widthF() / 2;
        painter.drawLine(direction * inner, direction * (outer - cap));
    }
}

} // namespace quorvel
