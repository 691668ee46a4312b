/*
 * Turns Mermaid source into a bitmap within fixed pixel limits, or into a sentence that says why
 * it can't. `draw` refuses overlong source, renders the scene, lets `bitmapScale` choose the
 * pixels a point, then makes the bitmap at that scale; a step that fails ends the path with a
 * DiagramError. The functions keep no state between calls.
 */
#include "Quorvel/Diagrams/DiagramImage.h"

#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/MermaidError.h"
#include "QuorvelCore/Diagrams/ArchitectureFile.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <cmath>
#include <exception>

namespace quorvel {

namespace {

constexpr qsizetype diagramImageKeywordLimit = 40;
constexpr qsizetype diagramImageMessageLimit = 200;

// Counts whole pixels, each side rounded up: 100.2 points at scale 2 take 201 pixels. The area
// needs its own test, since a square of the longest allowed side has about 268 million pixels, far
// over the 32 million cap.
bool diagramImageFits(QSizeF size, double scale)
{
    const double width = std::ceil(size.width() * scale);
    const double height = std::ceil(size.height() * scale);
    return width <= DiagramImage::maxBitmapSide && height <= DiagramImage::maxBitmapSide
        && width * height <= double(DiagramImage::maxBitmapPixels);
}

QString diagramImageCannotDraw()
{
    return QStringLiteral("This diagram couldn\u2019t be drawn.");
}

} // namespace

DiagramError::DiagramError(const mermaid::MermaidError &error)
{
    using Kind = mermaid::MermaidError::Kind;
    switch (error.kind()) {
    case Kind::unsupportedDiagramType:
        message = QStringLiteral("Quorvel can\u2019t draw \u201C")
            + graphemePrefix(error.text(), diagramImageKeywordLimit) + QStringLiteral("\u201D diagrams yet.");
        break;
    case Kind::parse:
        // The line is named only when it is 1 or more; otherwise the sentence goes straight to the
        // colon.
        message = QStringLiteral("This diagram has a mistake")
            + (error.line() >= 1 ? QStringLiteral(" on line %1").arg(error.line()) : QString()) + QStringLiteral(": ")
            + graphemePrefix(error.text(), diagramImageMessageLimit);
        break;
    case Kind::layout:
        message = QStringLiteral("This diagram couldn\u2019t be laid out: ")
            + graphemePrefix(error.text(), diagramImageMessageLimit);
        break;
    }
}

std::optional<double> DiagramImage::bitmapScale(QSizeF size)
{
    const double width = size.width();
    const double height = size.height();
    // Asks whether the size is good and negates that, so that NaN, which fails every comparison,
    // is refused too. The divisions below need both sides above zero.
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)))
        return std::nullopt;
    double scale = 2;
    if (!diagramImageFits(size, scale)) {
        // For 10000 by 5000 points the limits are 2, 1.6384, 3.2768 and, from the area, 0.8; the
        // least gives 8000 by 4000, exactly 32 million pixels.
        scale = std::min({scale, maxBitmapSide / width, maxBitmapSide / height,
            std::sqrt(double(maxBitmapPixels) / (width * height))});
        // Whole pixels round up: step down until the rounded bitmap fits too.
        for (int step = 0; step < 1000 && !diagramImageFits(size, scale); ++step)
            scale *= 0.9999;
    }
    // The loop may run out of steps, about a tenth below its start, so the fit is tested again. A
    // scene of 20000 by 20000 points would need about 0.28 and gets no scale.
    if (scale < minScale || !diagramImageFits(size, scale))
        return std::nullopt;
    return scale;
}

Expected<DiagramImage, DiagramError> DiagramImage::draw(const QString &source, mermaid::MermaidTheme theme)
{
    if (graphemePrefixWhenLonger(source, 0, ArchitectureFile::maxSourceLength))
        return unexpected(DiagramError(QStringLiteral("This diagram is too long to draw.")));
    mermaid::MermaidScene scene;
    // Clauses are tried in order: the package's own error must come first to keep its kind and
    // line.
    try {
        scene = mermaid::Mermaid::render(source, theme, mermaid::Mermaid::defaultLayoutBackend());
    } catch (const mermaid::MermaidError &error) {
        return unexpected(DiagramError(error));
    } catch (const std::exception &error) {
        return unexpected(
            DiagramError(diagramImageCannotDraw() + QLatin1Char(' ') + QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return unexpected(DiagramError(diagramImageCannotDraw()));
    }
    const QSizeF size = scene.size;
    // `bitmapScale` refuses such a size as well, but its empty result is reported below as a
    // diagram that is too big.
    if (!(size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height())))
        return unexpected(DiagramError(diagramImageCannotDraw()));
    const std::optional<double> scale = bitmapScale(size);
    if (!scale)
        return unexpected(DiagramError(QStringLiteral("This diagram is too big to draw.")));
    std::optional<QImage> image = scene.cgImage(*scale);
    if (!image)
        return unexpected(DiagramError(diagramImageCannotDraw()));
    image->setDevicePixelRatio(*scale);
    return DiagramImage {std::move(*image), size};
}

} // namespace quorvel
