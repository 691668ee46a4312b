#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/TextMeasure.h"

#include <QRectF>

#include <variant>

namespace mermaid::test {

// The extent of what an element draws, strokes left aside: a path with its curves' swings, a line
// of text from its advance and the font's ascent and descent.
inline QRectF drawnExtent(const MermaidElement &element)
{
    if (const auto *rect = std::get_if<RectElement>(&element))
        return rect->rect.normalized();
    if (const auto *text = std::get_if<TextElement>(&element)) {
        const TextMeasure::Line line = TextMeasure::measureLine(text->text, TextMeasure::font(text->font));
        double left = text->origin.x();
        if (text->anchor == TextAnchor::middle)
            left -= line.width / 2;
        else if (text->anchor == TextAnchor::end)
            left -= line.width;
        return QRectF(left, text->origin.y() - line.ascent, line.width, line.ascent + line.descent);
    }
    return std::get<PathElement>(element).path.bounds().value_or(QRectF());
}

} // namespace mermaid::test
