/*
 * Computes one frame for the picture, and both the checkerboard and the owner's drawing or child
 * view use it. The frame follows from the canvas size when fitted, while at actual size the canvas
 * takes its size from the picture. Each change of picture, view, mode or size places the child
 * view again.
 */
#include "Quorvel/Previews/PictureCanvas.h"

#include "Quorvel/Previews/Checkerboard.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace quorvel {

namespace {

constexpr qreal pictureCanvasMargin = 16;

} // namespace

QSizeF fittedPictureSize(const QSizeF &area, const QSizeF &picture, std::optional<qreal> maxScale)
{
    // An area of 232 × 132 and a picture of 400 × 100 give 200/400 = 0.5 and 100/100 = 1, so the
    // result is 200 × 50.
    const qreal sx = (area.width() - 2 * pictureCanvasMargin) / std::max<qreal>(1, picture.width());
    const qreal sy = (area.height() - 2 * pictureCanvasMargin) / std::max<qreal>(1, picture.height());
    qreal scale = std::min(sx, sy);
    if (maxScale)
        scale = std::min(scale, *maxScale);
    // An area under 32 wide or high makes the scale negative; the bounds turn that into 1 × 1.
    return {std::max<qreal>(1, picture.width() * scale), std::max<qreal>(1, picture.height() * scale)};
}

PictureCanvas::PictureCanvas(QWidget *parent)
    : QWidget(parent)
{
}

void PictureCanvas::setPicture(const QSizeF &size, Paint paint)
{
    m_size = size;
    m_paint = std::move(paint);
    // The fixed size was computed from the previous picture.
    if (m_actualSize)
        setActualSize();
    placeView();
    update();
}

void PictureCanvas::setPictureView(QWidget *view)
{
    if (m_view && m_view != view)
        m_view->hide();
    m_view = view;
    if (m_view) {
        m_view->setParent(this);
        placeView();
        m_view->show();
    }
}

void PictureCanvas::placeView()
{
    if (m_view)
        m_view->setGeometry(pictureFrame().toAlignedRect());
}

void PictureCanvas::setFitted(std::optional<qreal> maxScale)
{
    m_actualSize = false;
    m_maxScale = maxScale;
    // Undoes the fixed size of actual-size mode, which would keep a layout from resizing the
    // canvas.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    placeView();
    update();
}

void PictureCanvas::setActualSize()
{
    m_actualSize = true;
    setFixedSize(qCeil(m_size.width() + 2 * pictureCanvasMargin), qCeil(m_size.height() + 2 * pictureCanvasMargin));
    placeView();
    update();
}

QRectF PictureCanvas::pictureFrame() const
{
    if (m_actualSize)
        return {QPointF(pictureCanvasMargin, pictureCanvasMargin), m_size};
    const QSizeF fitted = fittedPictureSize(size(), m_size, m_maxScale);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void PictureCanvas::resizeEvent(QResizeEvent *)
{
    placeView();
}

void PictureCanvas::paintEvent(QPaintEvent *)
{
    if ((!m_paint && !m_view) || m_size.isEmpty())
        return;
    QPainter painter(this);
    const QRectF frame = pictureFrame();
    Checkerboard::paint(painter, frame, palette());
    if (m_paint)
        m_paint(painter, frame);
}

} // namespace quorvel
