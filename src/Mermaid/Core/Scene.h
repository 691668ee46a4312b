#pragma once

#include "Mermaid/Core/Color.h"
#include "Mermaid/Core/FontSpec.h"
#include "Mermaid/Core/ScenePath.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The drawing every diagram becomes: a size, an optional background and an ordered list of
// rounded rectangles, paths and single lines of text, in points with the origin at the top left
// and y growing downwards. A plain value; the back ends (bitmap, PDF, SVG) only read it and may
// run on any thread, on one scene from several threads at once.
namespace mermaid {

// How a rectangle or path is painted. Outlines always have round caps and joins.
struct ShapeStyle {
    std::optional<Color> fill;
    std::optional<Color> stroke;
    double strokeWidth = 1;
    // Drawn and blank lengths in points, starting with a drawn one; absent or empty is solid.
    std::optional<std::vector<double>> dash;

    friend bool operator==(const ShapeStyle &, const ShapeStyle &) = default;
};

// An axis-aligned rectangle with quarter-circle corners, filled with the non-zero rule.
struct RectElement {
    QRectF rect;
    double cornerRadius = 0;
    ShapeStyle style;

    friend bool operator==(const RectElement &, const RectElement &) = default;
};

// Any outline, filled with the even-odd rule.
struct PathElement {
    ScenePath path;
    ShapeStyle style;

    friend bool operator==(const PathElement &, const PathElement &) = default;
};

// One line of text whose origin lies on the baseline, at the anchor's place along the line.
struct TextElement {
    QString text;
    QPointF origin;
    FontSpec font;
    Color color;
    TextAnchor anchor = TextAnchor::start;

    friend bool operator==(const TextElement &, const TextElement &) = default;
};

using MermaidElement = std::variant<RectElement, PathElement, TextElement>;

struct MermaidScene {
    QSizeF size;
    std::optional<Color> backgroundColor;
    std::vector<MermaidElement> elements;

    // The scene as a bitmap at `scale` pixels a point (raised to at least 0.01): 8 bits a
    // channel, premultiplied ARGB in sRGB, ceil(size × scale) pixels, transparent where nothing
    // is drawn. When the size is not a whole number of pixels, the partly covered pixels lie
    // along the right and the top edge. Absent when either side has no pixel, when a number is not
    // finite, past 32,767 pixels on a side or 50 million pixels in all, or when no image can be
    // allocated.
    std::optional<QImage> cgImage(double scale) const;

    // The scene as a one-page PDF whose page is the scene's size in points (a fractional side
    // rounded up to a whole point, as PDF page layouts keep whole points), scene points at one
    // PDF unit each from the top left; empty when the size is not positive and finite, a side
    // passes 2,147,483,647 points, or no PDF can be made.
    QByteArray pdfData() const;

    // The scene as an SVG document, one element a line.
    QString svgString() const;
};

// The largest bitmap `cgImage` makes.
inline constexpr int maximumImageSide = 32767;
inline constexpr qint64 maximumImagePixels = 50'000'000;

} // namespace mermaid
