#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>

namespace quorvel {

// The application's mark: two seven-point polygons in a 160-unit square (y downwards),
// the second the first turned half a turn about the centre. Drawn from geometry, so it
// is sharp at any size and takes any colour. Filled with the non-zero rule, which keeps
// the middle where the two overlap. GUI thread for the images and the view; the
// geometry is pure.
class LogoMark {
public:
    using Polygon = std::array<QPointF, 7>;

    static constexpr qreal designSize = 160;

    static const std::array<Polygon, 2> &polygons();
    // The mark in the largest square that fits the rectangle, centred.
    static QPainterPath path(const QRectF &rect);
    // The mark filled in `color` on a transparent square image of `size` device pixels.
    static QImage image(int size, const QColor &color);
    // The tray icon: the mark in `color` at the sizes panels ask for (16 to 32 points) and
    // at the screen's pixel ratio.
    static QIcon menuBarImage(const QColor &color, qreal devicePixelRatio = 1);
};

// The mark as a widget, in the palette's text colour.
class LogoMarkView : public QWidget {
    Q_OBJECT
public:
    explicit LogoMarkView(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
