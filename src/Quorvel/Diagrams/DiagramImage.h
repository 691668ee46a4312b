#pragma once

#include "Mermaid/Core/Theme.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

namespace mermaid {
class MermaidError;
}

namespace quorvel {

// Why a diagram could not be drawn, as the sentence shown to the user in place of the
// picture.
struct DiagramError {
    QString message;

    explicit DiagramError(QString text)
        : message(std::move(text))
    {
    }
    // The sentence for an error of the diagram package; the package's own description
    // never reaches the user.
    explicit DiagramError(const mermaid::MermaidError &error);

    friend bool operator==(const DiagramError &, const DiagramError &) = default;
};

// A drawn diagram: its bitmap and the scene's size in points, at which it is shown. The
// bitmap has two pixels a point, fewer for a diagram so large that it would pass the bitmap
// cap; its device pixel ratio is its pixels a point, so it paints at `size`.
struct DiagramImage {
    QImage image;
    QSizeF size;

    // The largest bitmap a diagram gets: a page may hold 30 of them.
    static constexpr qint64 maxBitmapPixels = 32'000'000;
    static constexpr int maxBitmapSide = 16384;
    // Below this many pixels a point a diagram is too big to draw.
    static constexpr double minScale = 0.5;

    // Draws the Mermaid source in the theme. Never throws; CPU-bound and possibly slow, so
    // only ever called off the GUI thread. Any thread, several at once.
    static Expected<DiagramImage, DiagramError> draw(const QString &source, mermaid::MermaidTheme theme);

    // The pixels a point of the bitmap of a scene of `size` points: 2 while the bitmap stays
    // within the cap, else the largest scale within it; none below `minScale`, or for a size
    // that is not positive and finite.
    static std::optional<double> bitmapScale(QSizeF size);
};

} // namespace quorvel
