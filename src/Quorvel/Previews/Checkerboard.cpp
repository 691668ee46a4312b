/*
 * Paints the checkerboard by filling the frame with the base colour and then laying the tinted
 * squares over it, on any painter or as a widget.
 */
#include "Quorvel/Previews/Checkerboard.h"

#include "Quorvel/Style/Style.h"

#include <QPainter>
#include <QtMath>

namespace quorvel {

Checkerboard::Checkerboard(QWidget *parent)
    : QWidget(parent)
{
}

void Checkerboard::paint(QPainter &painter, const QRectF &frame, const QPalette &palette)
{
    if (frame.isEmpty())
        return;
    painter.save();
    painter.setClipRect(frame);
    painter.fillRect(frame, palette.color(QPalette::Base));
    QColor square = secondaryTextColor(palette);
    square.setAlphaF(0.12f);
    // Rounding up covers a partial square: a width of 20 gives 3 columns, the last cut by the
    // clip.
    const int rows = qCeil(frame.height() / squareSide);
    const int columns = qCeil(frame.width() / squareSide);
    for (int row = 0; row < rows; ++row) {
        // Row 0 fills columns 0, 2, 4 and row 1 fills 1, 3, 5.
        for (int column = row % 2; column < columns; column += 2)
            painter.fillRect(
                QRectF(frame.x() + column * squareSide, frame.y() + row * squareSide, squareSide, squareSide), square);
    }
    painter.restore();
}

void Checkerboard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), palette());
}

} // namespace quorvel
