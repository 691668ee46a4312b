/*
 * Scales one fixed set of polygon points into a path, which both the images and the widget fill.
 * path() is the only place that turns design units into a target rectangle, so the icon and the
 * view can't differ in shape.
 */
#include "Quorvel/Shell/LogoMark.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvel {

const std::array<LogoMark::Polygon, 2> &LogoMark::polygons()
{
    // Built on the first call and shared from then on; C++ makes that initialisation happen once
    // even with several threads.
    static const std::array<Polygon, 2> shapes = [] {
        const Polygon first {QPointF(87.5, 30), QPointF(47.5, 30), QPointF(0, 90), QPointF(56.25, 160),
                             QPointF(97.5, 160), QPointF(52.5, 105), QPointF(27.5, 105)};
        Polygon second;
        // The half turn maps (x, y) to (160 - x, 160 - y): the first corner (87.5, 30) becomes
        // (72.5, 130).
        std::transform(first.begin(), first.end(), second.begin(),
                       [](const QPointF &p) { return QPointF(designSize - p.x(), designSize - p.y()); });
        return std::array<Polygon, 2> {first, second};
    }();
    return shapes;
}

QPainterPath LogoMark::path(const QRectF &rect)
{
    // For a rectangle of 200 × 100 at the origin, side is 100, the square starts at (50, 0) and
    // scale is 0.625.
    const qreal side = std::min(rect.width(), rect.height());
    const QPointF origin(rect.center().x() - side / 2, rect.center().y() - side / 2);
    const qreal scale = side / designSize;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Polygon &polygon : polygons()) {
        path.moveTo(origin + polygon.front() * scale);
        for (auto point = polygon.begin() + 1; point != polygon.end(); ++point)
            path.lineTo(origin + *point * scale);
        path.closeSubpath();
    }
    return path;
}

QImage LogoMark::image(int size, const QColor &color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(QRectF(0, 0, size, size)), color);
    return image;
}

QIcon LogoMark::menuBarImage(const QColor &color, qreal devicePixelRatio)
{
    QIcon icon;
    for (const int points : {16, 22, 24, 32}) {
        for (const qreal ratio : {qreal(1), devicePixelRatio}) {
            // 22 points at a ratio of 1.25 give 27.5, rounded to 28 pixels; the ratio set next
            // makes Qt treat the pixmap as about 22 points wide.
            QPixmap pixmap = QPixmap::fromImage(image(int(std::lround(points * ratio)), color));
            pixmap.setDevicePixelRatio(ratio);
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

LogoMarkView::LogoMarkView(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Quorvel"));
}

void LogoMarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The palette is read at each paint, so a changed theme colour shows at the next one.
    painter.fillPath(LogoMark::path(rect()), palette().color(QPalette::WindowText));
}

} // namespace quorvel
