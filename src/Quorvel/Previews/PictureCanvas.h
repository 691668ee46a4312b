#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

// The size a picture of `picture` gets in an area of `area`: scaled to leave 16 on each
// side in the direction that limits it, by no more than `maxScale` when one is given, and
// never smaller than 1 × 1.
QSizeF fittedPictureSize(const QSizeF &area, const QSizeF &picture, std::optional<qreal> maxScale);

// A picture over a checkerboard of 8-wide squares, which shows through its transparent
// parts: fitted to the canvas (centred), or at one pixel per pixel with a margin of 16, for
// a scroll area to hold. The picture is drawn by the owner's function into the rectangle it
// gets, or by a view of the owner's that the canvas keeps in that rectangle. GUI thread.
class PictureCanvas : public QWidget {
public:
    using Paint = std::function<void(QPainter &painter, const QRectF &frame)>;

    explicit PictureCanvas(QWidget *parent = nullptr);

    void setPicture(const QSizeF &size, Paint paint);
    // A view that draws the picture itself (a child of the canvas, placed over the
    // checkerboard in the picture's frame), or none. The canvas does not own it.
    void setPictureView(QWidget *view);
    QWidget *pictureView() const { return m_view; }
    // Fitted with at most `maxScale` (none: any scale), or at actual size.
    void setFitted(std::optional<qreal> maxScale);
    void setActualSize();

    QSizeF pictureSize() const { return m_size; }
    // Where the picture is drawn now.
    QRectF pictureFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeView();

    QSizeF m_size;
    Paint m_paint;
    QPointer<QWidget> m_view;
    bool m_actualSize = false;
    std::optional<qreal> m_maxScale = 1.0;
};

} // namespace quorvel
