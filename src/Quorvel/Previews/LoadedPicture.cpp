#include "Quorvel/Previews/LoadedPicture.h"

#include "QuorvelCore/Files/SvgImageFilter.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// A picture reader's size and orientation: the size upright (quarter turns swap the sides),
// 0 × 0 when the reader does not tell it.
QSizeF loadedPictureUprightSize(const QImageReader &reader)
{
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    return turned ? QSizeF(stored.transposed()) : QSizeF(stored);
}

// A bitmap in a format that draws quickly, at most `cap` on its longer side.
QImage loadedPictureForDrawing(QImage image, int cap)
{
    if (std::max(image.width(), image.height()) > cap)
        image = image.scaled(cap, cap, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

} // namespace

void LoadedPicture::setAllocationLimit()
{
    QImageReader::setAllocationLimit(allocationLimitMegabytes);
}

std::optional<LoadedPicture> LoadedPicture::load(const QString &path, int maxPixels)
{
    if (pathExtension(path).toLower() == QLatin1String("svg"))
        return loadSVG(path, maxPixels);
    FileStamp stamp;
    Expected<FileDescriptor, FileReadError> opened = openRegularFile(path, &stamp);
    if (!opened)
        return std::nullopt;
    QFile device;
    if (!device.open(opened->get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;

    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    // SVG text under a picture's name would reach the SVG reader, which opens what it names.
    if (format.isEmpty() || format == "svg" || format == "svgz")
        return std::nullopt;
    const bool gif = format == "gif";
    // Counting a GIF's frames walks the whole file: only its first image is looked at.
    int count = gif ? 1 : reader.imageCount();
    if (count < 1)
        count = reader.canRead() ? 1 : 0;
    if (count < 1)
        return std::nullopt;

    // The image of the largest area; on equal areas the first.
    int best = 0;
    QSizeF bestSize(0, 0);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSizeF size = loadedPictureUprightSize(reader);
        if (size.width() * size.height() > bestSize.width() * bestSize.height()) {
            best = i;
            bestSize = size;
        }
    }
    const bool sizeKnown = bestSize.width() > 0 || bestSize.height() > 0;
    const int cap = sizeKnown
        ? int(std::min<qreal>(maxPixels, std::max<qreal>(1, std::max(bestSize.width(), bestSize.height()))))
        : maxPixels;

    // A fresh reader for the chosen image; the thumbnail's size is given in the stored
    // orientation, before the turn upright.
    device.seek(0);
    QImageReader decoder(&device, format);
    if (best > 0 && !decoder.jumpToImage(best))
        return std::nullopt;
    decoder.setAutoTransform(true);
    const QSize stored = decoder.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > cap)
        decoder.setScaledSize(stored.scaled(cap, cap, Qt::KeepAspectRatio));
    QImage image = decoder.read();
    if (image.isNull())
        return std::nullopt;

    LoadedPicture picture;
    picture.image = loadedPictureForDrawing(std::move(image), cap);
    picture.bytes = stamp.size;
    picture.pixelSize = sizeKnown ? bestSize : QSizeF(picture.image.size());
    if (gif && stamp.size <= maxAnimatedBytes) {
        device.seek(0);
        QImageReader frames(&device, format);
        picture.isAnimated = frames.imageCount() > 1;
    }
    return picture;
}

std::optional<LoadedPicture> LoadedPicture::loadSVG(const QString &path, int maxPixels)
{
    Expected<FileDescriptor, FileReadError> opened = openRegularFile(path);
    if (!opened)
        return std::nullopt;
    // One byte more than the limit tells a file over it.
    const Expected<QByteArray, int> bytes = readStart(*opened, maxSvgBytes + 1);
    if (!bytes || bytes->size() > maxSvgBytes)
        return std::nullopt;
    const std::optional<QByteArray> safe = svgWithoutOutsideImages(*bytes);
    if (!safe)
        return std::nullopt;
    QSvgRenderer drawing;
    // A still drawing: an animated one would start a timer on this thread.
    drawing.setFramesPerSecond(0);
    if (!drawing.load(*safe))
        return std::nullopt;
    const QSize points = drawing.defaultSize();
    if (points.width() <= 0 || points.height() <= 0)
        return std::nullopt;
    const qreal scale = std::min<qreal>(qreal(maxPixels) / std::max(points.width(), points.height()), 2);
    const QSize pixels(
        std::max(1, int(std::lround(points.width() * scale))), std::max(1, int(std::lround(points.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawing.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    LoadedPicture picture;
    picture.image = std::move(image);
    picture.pixelSize = QSizeF(2.0 * points.width(), 2.0 * points.height());
    picture.bytes = bytes->size();
    return picture;
}

} // namespace quorvel
