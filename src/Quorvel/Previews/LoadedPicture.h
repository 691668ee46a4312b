#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quorvel {

// A picture file decoded for showing: the bitmap, at most a given number of pixels on its
// longer side and turned upright, with the facts the previews show about the file. A plain
// value, made on a worker and handed to the GUI thread.
struct LoadedPicture {
    // Capped thumbnails: the code browser's image preview, and a picture in Markdown.
    static constexpr int previewMaxPixels = 4096;
    static constexpr int markdownMaxPixels = 2400;
    // An animated GIF plays only up to this size; larger ones show their first frame.
    static constexpr qint64 maxAnimatedBytes = 20'000'000;
    // Larger SVG files are not drawn (nor read beyond one byte more).
    static constexpr qint64 maxSvgBytes = 2'000'000;
    // The largest bitmap a picture reader may allocate, in megabytes (Qt's default of 128
    // refuses an ordinary 48-megapixel photograph).
    static constexpr int allocationLimitMegabytes = 512;

    QImage image;
    // The full size as the file describes it, upright; for SVG twice its size in points.
    QSizeF pixelSize;
    // The file's size; for SVG the bytes read.
    std::optional<qint64> bytes;
    // Whether the previews play the file: a GIF of several frames within maxAnimatedBytes.
    bool isAnimated = false;

    // Decodes the file at `path`, opened under the read rule (regular files only, never
    // through a link, never waiting for a writer): an SVG (by its extension, in any letter
    // case) drawn at up to twice its size, anything else through Qt's picture readers with
    // the format told by the content (never an SVG reader). Nothing when the file cannot be
    // shown. Blocks; call it off the GUI thread.
    static std::optional<LoadedPicture> load(const QString &path, int maxPixels);

    // Raises the picture readers' allocation limit to allocationLimitMegabytes; once, at
    // start-up.
    static void setAllocationLimit();

private:
    static std::optional<LoadedPicture> loadSVG(const QString &path, int maxPixels);
};

} // namespace quorvel
