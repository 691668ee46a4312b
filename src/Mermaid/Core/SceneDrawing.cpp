// The bitmap and PDF back ends of MermaidScene: one element drawer serves both, so a scene
// looks the same in each.
#include "Mermaid/Core/Scene.h"

#include "Mermaid/Core/TextMeasure.h"

#include <QBuffer>
#include <QColor>
#include <QColorSpace>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid {

namespace {

QColor qColor(const Color &color)
{
    const auto channel = [](double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(channel(color.red)), float(channel(color.green)), float(channel(color.blue)),
                            float(channel(color.alpha)));
}

QPainterPath painterPath(const ScenePath &path)
{
    QPainterPath result;
    for (const ScenePath::Element &element : path.elements()) {
        const QPointF *p = element.points;
        switch (element.command) {
        case ScenePath::Command::move:
            result.moveTo(p[0]);
            break;
        case ScenePath::Command::line:
            result.lineTo(p[0]);
            break;
        case ScenePath::Command::quad:
            result.quadTo(p[0], p[1]);
            break;
        case ScenePath::Command::cubic:
            result.cubicTo(p[0], p[1], p[2]);
            break;
        case ScenePath::Command::close:
            result.closeSubpath();
            break;
        }
    }
    return result;
}

QPainterPath roundedRectPath(const QRectF &rect, double cornerRadius)
{
    const QRectF r = rect.normalized();
    // The radius lies between 0 and half the smaller side.
    const double limit = std::min(r.width(), r.height()) / 2;
    const double radius = std::isfinite(cornerRadius) ? std::clamp(cornerRadius, 0.0, std::max(limit, 0.0)) : 0.0;
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPen strokePen(const ShapeStyle &style)
{
    QPen pen(qColor(*style.stroke), style.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (style.dash && !style.dash->empty()) {
        // A pen measures dashes in pen widths and wants drawn and blank lengths in pairs; an odd
        // pattern repeats once more to make its pairs, as the scene's pattern cycles. A pattern
        // with a length that is not a positive number draws solid.
        const double unit = style.strokeWidth > 0 ? style.strokeWidth : 1;
        QList<qreal> pattern;
        bool usable = true;
        for (double length : *style.dash) {
            usable = usable && std::isfinite(length) && length > 0;
            pattern.append(length / unit);
        }
        if (pattern.size() % 2 == 1)
            pattern.append(QList<qreal>(pattern));
        if (usable) {
            pen.setDashPattern(pattern);
            pen.setDashOffset(0);
        }
    }
    return pen;
}

// Qt's dasher turns a whole dashed outline into one shape to fill, and filling grows slow on a
// long one once the pen is wider than a pixel: a sequence diagram's lifelines, 12,000 points
// tall at one pixel a point, took seconds. The bitmap strokes long dashed outlines in pieces of
// this length, each starting the pattern where the one before left it, which draws the same
// dashes.
constexpr double dashedPieceLength = 200;

struct DashedPieces {
    QPainter &painter;
    const QPen &pen;
    // The pattern's length in points.
    double period = 0;
    QPainterPath piece;
    // How far along its outline the piece starts.
    double pieceStart = 0;

    void flush(double along, QPointF next)
    {
        if (piece.elementCount() > 1) {
            QPen shifted = pen;
            const double unit = pen.widthF() > 0 ? pen.widthF() : 1;
            shifted.setDashOffset(std::fmod(pieceStart, period) / unit);
            painter.strokePath(piece, shifted);
        }
        piece = QPainterPath();
        piece.moveTo(next);
        pieceStart = along;
    }
};

void strokeDashedInPieces(QPainter &painter, const QPainterPath &outline, const QPen &pen)
{
    const double unit = pen.widthF() > 0 ? pen.widthF() : 1;
    double period = 0;
    for (const qreal length : pen.dashPattern())
        period += length * unit;
    if (!(period > 0) || !std::isfinite(period)) {
        painter.strokePath(outline, pen);
        return;
    }
    for (const QPolygonF &polygon : outline.toSubpathPolygons()) {
        if (polygon.isEmpty())
            continue;
        DashedPieces pieces{painter, pen, period, {}, 0};
        pieces.piece.moveTo(polygon.front());
        double along = 0;
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QPointF a = polygon[i - 1];
            const QPointF b = polygon[i];
            const double length = QLineF(a, b).length();
            if (!std::isfinite(length))
                continue;
            double done = 0;
            while (length - done > dashedPieceLength - (along - pieces.pieceStart)) {
                const double step = dashedPieceLength - (along - pieces.pieceStart);
                done += step;
                along += step;
                const QPointF cut = a + (b - a) * (done / length);
                pieces.piece.lineTo(cut);
                pieces.flush(along, cut);
            }
            along += length - done;
            pieces.piece.lineTo(b);
        }
        pieces.flush(along, polygon.back());
    }
}

// The length of the outline's straight pieces, curves taken by their control polygons: an
// upper bound of the drawn length, enough to tell a long outline.
double roughLength(const QPainterPath &outline)
{
    double length = 0;
    QPointF last;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element element = outline.elementAt(i);
        const QPointF point(element.x, element.y);
        if (!element.isMoveTo())
            length += QLineF(last, point).length();
        last = point;
    }
    return length;
}

void drawShape(QPainter &painter, const QPainterPath &outline, const ShapeStyle &style, bool piecewiseDashes)
{
    if (style.fill)
        painter.fillPath(outline, qColor(*style.fill));
    if (!style.stroke)
        return;
    const QPen pen = strokePen(style);
    if (piecewiseDashes && pen.style() == Qt::CustomDashLine && roughLength(outline) > 2 * dashedPieceLength)
        strokeDashedInPieces(painter, outline, pen);
    else
        painter.strokePath(outline, pen);
}

void drawText(QPainter &painter, const TextElement &text)
{
    const QFont font = TextMeasure::font(text.font);
    const double width = TextMeasure::measureLine(text.text, font).width;
    double shift = 0;
    if (text.anchor == TextAnchor::middle)
        shift = -width / 2;
    else if (text.anchor == TextAnchor::end)
        shift = -width;
    painter.setFont(font);
    painter.setPen(qColor(text.color));
    painter.drawText(QPointF(text.origin.x() + shift, text.origin.y()), text.text);
}

// Draws one element into a painter whose transform maps scene points, top left origin.
void drawElement(QPainter &painter, const MermaidElement &element, bool piecewiseDashes)
{
    if (const auto *rect = std::get_if<RectElement>(&element)) {
        drawShape(painter, roundedRectPath(rect->rect, rect->cornerRadius), rect->style, piecewiseDashes);
    } else if (const auto *path = std::get_if<PathElement>(&element)) {
        QPainterPath outline = painterPath(path->path);
        outline.setFillRule(Qt::OddEvenFill);
        drawShape(painter, outline, path->style, piecewiseDashes);
    } else if (const auto *text = std::get_if<TextElement>(&element)) {
        drawText(painter, *text);
    }
}

// piecewiseDashes: the bitmap's way with long dashed outlines; a PDF keeps each outline whole.
void drawScene(QPainter &painter, const MermaidScene &scene, bool piecewiseDashes)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (scene.backgroundColor)
        painter.fillRect(QRectF(QPointF(0, 0), scene.size), qColor(*scene.backgroundColor));
    for (const MermaidElement &element : scene.elements)
        drawElement(painter, element, piecewiseDashes);
}

bool hasFinitePositiveSize(const QSizeF &size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

} // namespace

std::optional<QImage> MermaidScene::cgImage(double scale) const
{
    if (!std::isfinite(scale) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return std::nullopt;
    const double s = std::max(scale, 0.01);
    const double pixelWidth = std::ceil(size.width() * s);
    const double pixelHeight = std::ceil(size.height() * s);
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > maximumImageSide || pixelHeight > maximumImageSide
        || pixelWidth * pixelHeight > double(maximumImagePixels))
        return std::nullopt;
    QImage image(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setColorSpace(QColorSpace::SRgb);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!painter.isActive())
        return std::nullopt;
    // The drawing sits at the bottom of the pixel grid, so a fractional row lies at the top.
    painter.translate(0, pixelHeight - s * size.height());
    painter.scale(s, s);
    drawScene(painter, *this, true);
    painter.end();
    return image;
}

QByteArray MermaidScene::pdfData() const
{
    if (!hasFinitePositiveSize(size))
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return QByteArray();
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        // Page layouts keep whole points: a fractional side is rounded up so nothing is cut.
        const QSizeF page(std::ceil(size.width()), std::ceil(size.height()));
        // They hold them as int: past that the page would silently become 0 × 0.
        if (page.width() > std::numeric_limits<int>::max() || page.height() > std::numeric_limits<int>::max())
            return QByteArray();
        writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer))
            return QByteArray();
        drawScene(painter, *this, false);
        if (!painter.end())
            return QByteArray();
    }
    buffer.close();
    return data;
}

} // namespace mermaid
